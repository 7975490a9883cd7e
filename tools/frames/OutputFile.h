// A file being written, whose failures say which file and why ("cannot write x.png: No space left
// on device"). Writes record the first error instead of throwing, so that they can be called
// from C libraries' callbacks; Check and Close throw it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace zarn {

class TOutputFile {
 public:
  // Throws std::runtime_error when the file cannot be created.
  explicit TOutputFile(std::string path);
  // Closes a file that Close did not, ignoring errors (the write already failed).
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // False once any write has failed; the first failure is kept.
  bool Write(const void* data, std::size_t size) noexcept;
  bool Flush() noexcept;
  // Throws the first failure, if any.
  void Check() const;
  // Flushes and closes; throws if that or any earlier write failed.
  void Close();

  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Throw(int error) const;
  std::string path_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

}  // namespace zarn
