// The program's one connection to the X server, shared by the backend, its presenters and the
// picture memory they hand out: whichever goes last closes it (a picture may outlive its window).
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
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

// Whether the server carried out a checked request: a refusal is an answer to whoever asked, never
// an error event for the backend.
inline bool Accepted(xcb_connection_t* c, xcb_void_cookie_t request) {
  xcb_generic_error_t* error = xcb_request_check(c, request);
  std::free(error);
  return error == nullptr;
}

}  // namespace zarn
