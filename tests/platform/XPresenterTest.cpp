// The presenter against a scripted X server on a socket pair: what reaches the server, and when.
#include "platform/x11/XPresenter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/bigreq.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace zarn {
namespace {

constexpr std::uint8_t kQueryExtension = 98, kPolyFillRectangle = 70;

// The server's end of a connection: one 24-bit true-colour screen without extensions, and the
// client's requests as they arrive.
class TScriptedServer {
 public:
  TScriptedServer() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    server_ = ends[0];
    client_ = ends[1];
  }
  ~TScriptedServer() { close(server_); }
  // A connection to this server (xcb reads the setup only once its own request has gone).
  xcb_connection_t* Connect() {
    std::thread setup([this] {
      std::uint8_t request[12];  // without authorisation
      ASSERT_EQ(read(server_, request, sizeof request), static_cast<ssize_t>(sizeof request));
      WriteSetup();
    });
    xcb_connection_t* c = xcb_connect_to_fd(client_, nullptr);
    setup.join();
    return c;
  }
  xcb_visualtype_t Visual() const {
    xcb_visualtype_t v{};
    v.visual_id = 0x21;
    v._class = XCB_VISUAL_CLASS_TRUE_COLOR;
    v.bits_per_rgb_value = 8;
    v.colormap_entries = 256;
    v.red_mask = 0xFF0000;
    v.green_mask = 0xFF00;
    v.blue_mask = 0xFF;
    return v;
  }

  // The opcodes of the requests that have arrived since the last call, without waiting; each
  // extension asked for is answered as absent.
  std::vector<std::uint8_t> Arrived() {
    for (;;) {
      pollfd fd{server_, POLLIN, 0};
      if (poll(&fd, 1, 0) <= 0) break;
      std::uint8_t buffer[4096];
      const ssize_t got = read(server_, buffer, sizeof buffer);
      if (got <= 0) break;
      pending_.insert(pending_.end(), buffer, buffer + got);
    }
    std::vector<std::uint8_t> opcodes;
    std::size_t at = 0;
    while (pending_.size() - at >= 4) {
      std::uint16_t units;
      std::memcpy(&units, &pending_[at + 2], 2);
      const std::size_t bytes = std::size_t{units} * 4;
      if (bytes == 0 || pending_.size() - at < bytes) break;
      opcodes.push_back(pending_[at]);
      ++sequence_;
      if (pending_[at] == kQueryExtension) Answer(xcb_query_extension_reply_t{});
      at += bytes;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return opcodes;
  }

 private:
  template <class T>
  void Write(const T& value) {
    ASSERT_EQ(write(server_, &value, sizeof value), static_cast<ssize_t>(sizeof value));
  }
  // A reply of 32 bytes (the shortest there is) to the request just read.
  template <class T>
  void Answer(T reply) {
    static_assert(sizeof reply <= 32);
    reply.response_type = 1;  // a reply
    reply.sequence = static_cast<std::uint16_t>(sequence_);
    std::uint8_t bytes[32] = {};
    std::memcpy(bytes, &reply, sizeof reply);
    Write(bytes);
  }
  void WriteSetup() {
    xcb_format_t format{};
    format.depth = 24;
    format.bits_per_pixel = 32;
    format.scanline_pad = 32;
    xcb_visualtype_t visual = Visual();
    xcb_depth_t depth{};
    depth.depth = 24;
    depth.visuals_len = 1;
    xcb_screen_t screen{};
    screen.root = 0x100;
    screen.default_colormap = 0x20;
    screen.width_in_pixels = 1024;
    screen.height_in_pixels = 768;
    screen.root_visual = visual.visual_id;
    screen.root_depth = 24;
    screen.allowed_depths_len = 1;
    const char vendor[4] = {'t', 'e', 's', 't'};
    xcb_setup_t setup{};
    setup.status = 1;
    setup.protocol_major_version = 11;
    setup.resource_id_base = 0x200000;
    setup.resource_id_mask = 0x1FFFFF;
    setup.vendor_len = sizeof vendor;
    setup.maximum_request_length = 0xFFFF;
    setup.roots_len = 1;
    setup.pixmap_formats_len = 1;
    setup.bitmap_format_scanline_unit = 32;
    setup.bitmap_format_scanline_pad = 32;
    setup.min_keycode = 8;
    setup.max_keycode = 255;
    setup.length =
        (sizeof setup + sizeof vendor + sizeof format + sizeof screen + sizeof depth + sizeof visual - 8) / 4;
    Write(setup);
    Write(vendor);
    Write(format);
    Write(screen);
    Write(depth);
    Write(visual);
  }

  int server_ = -1, client_ = -1;
  std::vector<std::uint8_t> pending_;
  std::uint32_t sequence_ = 0;
};

TEST(XPresenterTest, AFrameReachesTheServerWhenItIsSentWithoutWaitingForTheLoop) {
  TScriptedServer server;
  auto connection = std::make_shared<TXConnection>(server.Connect());
  xcb_connection_t* c = connection->get();
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  // The extensions the presenter looks at, asked for as the backend does and answered (absent)
  // before the presenter waits for them.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_big_requests_id);
  xcb_flush(c);
  ASSERT_EQ(server.Arrived(), (std::vector<std::uint8_t>{kQueryExtension, kQueryExtension}));
  const xcb_visualtype_t visual = server.Visual();
  TXPresenter presenter(connection, 0x200001, visual, 24, 0x20);
  server.Arrived();
  const TRect rect{2, 3, 40, 30};
  {
    std::unique_ptr<TPaintSession> session = presenter.Begin(64, 48, std::span(&rect, 1));
    ASSERT_TRUE(session);
    session->Fill(rect, clBlue);
    const auto before = server.Arrived();
    EXPECT_EQ(std::count(before.begin(), before.end(), kPolyFillRectangle), 0) << "painted, not yet shown";
  }
  // Nothing else has flushed the connection: a loop that is late does not wait.
  const auto sent = server.Arrived();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kPolyFillRectangle), 1);
}

}  // namespace
}  // namespace zarn
