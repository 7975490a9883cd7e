#include "platform/x11/XServerReads.h"

namespace zarn {

TXServerReads::TAnswer TXServerReads::Frame(std::span<const TRequest> requests) {
  std::size_t last = requests.size();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i] == TRequest::SharedPut || requests[i] == TRequest::Composition) last = i;
  }
  // A frame that reads nothing of shared memory leaves the last one's answer due.
  if (last == requests.size()) return TAnswer::None;
  last_ = last;
  read_ = false;
  if (fenceMask_) {
    // Each frame's number differs from what the pixel holds: the last frame's (a frame is sent only
    // once the server has read the one before), or the pixel's first value.
    fenceNumber_ = (fenceNumber_ + 1) & fenceMask_;
    answer_ = TAnswer::Fence;
  } else {
    answer_ = requests[last] == TRequest::SharedPut ? TAnswer::Completion : TAnswer::Reply;
  }
  return answer_;
}

void TXServerReads::Seen(std::uint32_t sequence) {
  // Request numbers go round at 2^32.
  if (!read_ && answer_ == TAnswer::Completion && static_cast<std::int32_t>(sequence - asked_) >= 0) read_ = true;
}

bool TXServerReads::FenceShows(std::uint32_t pixel) {
  if (!read_ && answer_ == TAnswer::Fence && (pixel & fenceMask_) == fenceNumber_) read_ = true;
  return read_;
}

}  // namespace zarn
