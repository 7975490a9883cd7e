// The program's one connection to the X server, shared by the backend, its presenters and the
// picture memory they hand out: whichever goes last closes it (a picture may outlive its window).
#pragma once

#include <xcb/xcb.h>

#include <memory>

namespace zarn {

class TXConnection {
 public:
  explicit TXConnection(xcb_connection_t* c) : c_(c) {}
  ~TXConnection() { xcb_disconnect(c_); }
  TXConnection(const TXConnection&) = delete;
  TXConnection& operator=(const TXConnection&) = delete;
  xcb_connection_t* get() const { return c_; }

 private:
  xcb_connection_t* c_;
};

using TXConnectionPtr = std::shared_ptr<TXConnection>;

}  // namespace zarn
