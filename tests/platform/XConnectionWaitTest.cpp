// The sleep on the X connection against a scripted server on a socket pair: whatever the server
// has sent when the program goes to sleep wakes it, also an event that libxcb reads while it sends
// the program's last requests, and the requests reach the server before the sleep.
#include "platform/x11/XConnectionWait.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace zarn {
namespace {

// The server's end of a connection that xcb holds the other end of, set up as far as xcb needs.
class TScriptedServer {
 public:
  TScriptedServer() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
    // The server answers the connection setup once it has read it (12 bytes, with no
    // authorisation); the program needs no screens here.
    std::thread answer([this] {
      std::uint8_t request[12];
      EXPECT_EQ(recv(fds_[0], request, sizeof request, MSG_WAITALL), static_cast<ssize_t>(sizeof request));
      xcb_setup_t setup{};
      setup.status = 1;
      setup.protocol_major_version = 11;
      setup.length = (sizeof setup - 8) / 4;
      setup.resource_id_mask = 0x1fffff;
      setup.maximum_request_length = 0xffff;
      Send(&setup, sizeof setup);
    });
    c_ = xcb_connect_to_fd(fds_[1], nullptr);
    answer.join();
    EXPECT_EQ(xcb_connection_has_error(c_), 0);
    EXPECT_EQ(pipe(other_), 0);
  }
  ~TScriptedServer() {
    xcb_disconnect(c_);  // closes the program's end
    close(fds_[0]);
    close(other_[0]);
    close(other_[1]);
  }

  xcb_connection_t* c() const { return c_; }
  int OtherFd() const { return other_[0]; }
  void WakeOther() { EXPECT_EQ(write(other_[1], "x", 1), 1); }

  // An event about the server's own progress (it has handled no request of this connection).
  void SendEvent() {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    Send(&event, sizeof event);
  }
  // The reply to the connection's first request.
  void SendFirstReply() {
    // A reply is 32 bytes at least: the struct is the part that holds values.
    std::uint8_t bytes[32] = {};
    xcb_get_input_focus_reply_t reply{};
    reply.response_type = 1;
    reply.sequence = 1;
    std::memcpy(bytes, &reply, sizeof reply);
    Send(bytes, sizeof bytes);
  }
  // The bytes the program has sent since the last call.
  std::vector<std::uint8_t> Received() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = recv(fds_[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
  }

 private:
  void Send(const void* data, std::size_t size) { EXPECT_EQ(write(fds_[0], data, size), static_cast<ssize_t>(size)); }

  int fds_[2] = {-1, -1};  // the server's end, the program's end
  int other_[2] = {-1, -1};
  xcb_connection_t* c_ = nullptr;
};

// Handles events as the backend does, counting them; true when it handled any.
struct TTaker {
  xcb_connection_t* c;
  int events = 0;
  bool operator()(bool read) {
    const int before = events;
    for (xcb_generic_event_t* e = read ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c); e;
         e = xcb_poll_for_queued_event(c)) {
      ++events;
      std::free(e);
    }
    return events > before;
  }
};

TEST(XConnectionWait, WakesForWhatTheServerSentWhateverReadItFirst) {
  enum class TBefore : std::uint8_t {
    Nothing,            // nothing comes
    EventOnSocket,      // an event waits on the socket, nothing to send
    EventWhileSending,  // an event waits on the socket while a request waits to go out
    EventWithReply,     // the event came before a reply the program waited for: xcb holds it
    OtherDescriptor,    // only the other descriptor
  };
  struct Case {
    const char* name;
    TBefore before;
    TWoken woken;
    int events;
  };
  const Case cases[] = {
      {"nothing", TBefore::Nothing, TWoken::Deadline, 0},
      {"event on the socket", TBefore::EventOnSocket, TWoken::Taken, 1},
      {"event read while sending", TBefore::EventWhileSending, TWoken::Taken, 1},
      {"event read with a reply", TBefore::EventWithReply, TWoken::Taken, 1},
      {"other descriptor", TBefore::OtherDescriptor, TWoken::Other, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TScriptedServer server;
    TTaker taker{server.c()};
    switch (k.before) {
      case TBefore::Nothing: break;
      case TBefore::EventOnSocket: server.SendEvent(); break;
      case TBefore::EventWhileSending:
        server.SendEvent();
        xcb_no_operation(server.c());  // held by xcb until the wait sends it
        break;
      case TBefore::EventWithReply: {
        const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(server.c());
        xcb_flush(server.c());
        server.Received();
        server.SendEvent();
        server.SendFirstReply();
        std::free(xcb_get_input_focus_reply(server.c(), cookie, nullptr));
        break;
      }
      case TBefore::OtherDescriptor: server.WakeOther(); break;
    }
    // A deadline well ahead: a wait that missed the event sleeps until it.
    const TWoken woken = WaitOnConnection(server.c(), server.OtherFd(), MonotonicMs() + 300, std::ref(taker));
    EXPECT_EQ(static_cast<int>(woken), static_cast<int>(k.woken));
    EXPECT_EQ(taker.events, k.events);
    if (k.before == TBefore::EventWhileSending) {
      // The request went out before the sleep: a no-operation is one 4-byte request, code 127.
      const std::vector<std::uint8_t> sent = server.Received();
      ASSERT_EQ(sent.size(), 4u);
      EXPECT_EQ(sent[0], XCB_NO_OPERATION);
    }
    EXPECT_EQ(xcb_connection_has_error(server.c()), 0);
  }
}

}  // namespace
}  // namespace zarn
