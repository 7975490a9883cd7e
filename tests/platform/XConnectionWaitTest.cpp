// The sleep on the X connection against a scripted server on a socket pair: whatever the server
// has sent when the program goes to sleep wakes it, also an event that libxcb reads while it sends
// the program's last requests, and the requests reach the server before the sleep.
#include "platform/x11/XConnectionWait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/x11/XConnection.h"
#include "tests/support/ScriptedXServer.h"

namespace zarn {
namespace {

// A connection to a scripted server, and a pipe for the other descriptor that the wait watches.
struct TConnected {
  TScriptedXServer server;
  TXConnection connection{server.Connect()};
  int other[2] = {-1, -1};  // the end the wait watches, the end that wakes it

  TConnected() {
    EXPECT_EQ(xcb_connection_has_error(c()), 0);
    EXPECT_EQ(pipe(other), 0);
  }
  ~TConnected() {
    close(other[0]);
    close(other[1]);
  }
  xcb_connection_t* c() const { return connection.get(); }
  void SendEvent() {
    // An event about the server's own progress (it has handled no request of this connection).
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    server.SendEvent(event);
  }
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
    TConnected connected;
    xcb_connection_t* c = connected.c();
    TTaker taker{c};
    switch (k.before) {
      case TBefore::Nothing: break;
      case TBefore::EventOnSocket: connected.SendEvent(); break;
      case TBefore::EventWhileSending:
        connected.SendEvent();
        xcb_no_operation(c);  // held by xcb until the wait sends it
        break;
      case TBefore::EventWithReply: {
        connected.server.HoldReplies();
        const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
        xcb_flush(c);
        connected.server.Received();  // served, its reply held
        connected.SendEvent();
        connected.server.SendHeldReplies();
        std::free(xcb_get_input_focus_reply(c, cookie, nullptr));
        break;
      }
      case TBefore::OtherDescriptor: EXPECT_EQ(write(connected.other[1], "x", 1), 1); break;
    }
    // A deadline well ahead: a wait that missed the event sleeps until it.
    const TWoken woken = WaitOnConnection(c, connected.other[0], MonotonicMs() + 300, std::ref(taker));
    EXPECT_EQ(static_cast<int>(woken), static_cast<int>(k.woken));
    EXPECT_EQ(taker.events, k.events);
    if (k.before == TBefore::EventWhileSending) {
      // The request went out before the sleep: a no-operation is one 4-byte request.
      const auto sent = connected.server.Received();
      ASSERT_EQ(sent.size(), 1u);
      ASSERT_EQ(sent[0].size(), 4u);
      EXPECT_EQ(sent[0][0], XCB_NO_OPERATION);
    }
    EXPECT_EQ(xcb_connection_has_error(c), 0);
  }
}

}  // namespace
}  // namespace zarn
