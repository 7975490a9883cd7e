// Whether the X server has read the shared memory that the last frame was shown from, kept apart
// from the connection: the presenter tells it what it sends and what came back, and it says what
// the server is asked to send back and whether it must be waited for.
//
// The server handles a connection's requests in order, so any answer to a request after the
// frame's last one that reads shared memory tells that the frame has been read: the fence's pixel
// filled with the frame's number where there is a fence; otherwise a completion event of the last
// put, or a reply to a request after the last composition (which sends no completion).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zarn {

class TXServerReads {
 public:
  // What a request of a frame does with this process's memory.
  enum class TRequest : std::uint8_t {
    Fill,         // nothing: a rectangle of one pixel
    SharedPut,    // the server reads shared memory and can send a completion event
    Composition,  // the server reads shared memory and sends nothing
    PlainPut,     // the pixels come through the connection
  };
  // How the server is asked to tell that it has read a frame.
  enum class TAnswer : std::uint8_t {
    None,        // nothing to read: the frame reads no shared memory
    Fence,       // fill the fence's pixel with FenceNumber() after the frame
    Completion,  // a completion event of the request Last() names
    Reply,       // a reply to a request sent after the frame
  };

  // `fenceMask` holds the fence pixel's bits (0 where there is no fence), and `fencePixel` what
  // the pixel holds now.
  explicit TXServerReads(std::uint32_t fenceMask = 0, std::uint32_t fencePixel = 0)
      : fenceMask_(fenceMask), fenceNumber_(fencePixel & fenceMask) {}

  bool Fenced() const { return fenceMask_ != 0; }

  // A frame of these requests is being sent: how the server is to tell that it has read it. Where
  // that is the fence, the fence's number has moved on to the frame's.
  TAnswer Frame(std::span<const TRequest> requests);
  // The request of the frame that the answer names (Completion), the frame's last one that reads
  // shared memory.
  std::size_t Last() const { return last_; }
  std::uint32_t FenceNumber() const { return fenceNumber_; }
  // The number of the request that sends the answer (Completion, Reply).
  void Asked(std::uint32_t sequence) { asked_ = sequence; }

  // An event has come of the request of this number (the full 32 bits): the server has handled every request
  // before it.
  void Seen(std::uint32_t sequence);
  // The fence's pixel now holds `pixel`: true once the frame has been read.
  bool FenceShows(std::uint32_t pixel);
  // Whether the server has read the last frame.
  bool Read() const { return read_; }
  // Not read yet: a reply the presenter waits for. The reply asked with the frame (ReplyDue()), or
  // one to a request of its own.
  bool ReplyDue() const { return !read_ && answer_ == TAnswer::Reply; }
  std::uint32_t Asked() const { return asked_; }
  // A reply to a request after the frame has come.
  void Replied() { read_ = true; }

 private:
  std::uint32_t fenceMask_;
  std::uint32_t fenceNumber_;  // the last frame's
  TAnswer answer_ = TAnswer::None;
  std::size_t last_ = 0;
  std::uint32_t asked_ = 0;
  bool read_ = true;
};

}  // namespace zarn
