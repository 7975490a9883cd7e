/*
 * Wraps a C stream opened for binary writing. The first failing write, flush or close leaves its
 * error code in error_, which makes later writes return false and is what Check and Close throw.
 */
#include "tools/frames/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zarn {

TOutputFile::TOutputFile(std::string path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) Throw(errno);
}

TOutputFile::~TOutputFile() {
  if (file_) std::fclose(file_);
}

bool TOutputFile::Write(const void* data, std::size_t size) noexcept {
  if (error_ != 0) return false;
  if (size == 0 || std::fwrite(data, 1, size, file_) == size) return true;
  // EIO stands in when errno is unset, because a zero error_ means no failure.
  error_ = errno != 0 ? errno : EIO;
  return false;
}

bool TOutputFile::Flush() noexcept {
  if (error_ == 0 && std::fflush(file_) != 0) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

void TOutputFile::Check() const {
  if (error_ != 0) Throw(error_);
}

void TOutputFile::Close() {
  if (!file_) return Check();
  Flush();
  std::FILE* file = file_;
  // Cleared before Check can throw, so the destructor never closes the stream twice.
  file_ = nullptr;
  if (std::fclose(file) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  Check();
}

void TOutputFile::Throw(int error) const {
  throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(error));
}

}  // namespace zarn
