// The presenter against a scripted X server on a socket pair: what reaches the server, and when,
// and whose memory it is given.
#include "platform/x11/XPresenter.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/bigreq.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "tests/support/ScriptedXServer.h"

namespace zarn {
namespace {

// A presenter of the scripted server's window, with the extensions it looks at asked for as the
// backend asks for them.
std::unique_ptr<TXPresenter> PresenterOn(TScriptedXServer& server, TXConnectionPtr& connection) {
  connection = std::make_shared<TXConnection>(server.Connect());
  xcb_connection_t* c = connection->get();
  EXPECT_EQ(xcb_connection_has_error(c), 0);
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_big_requests_id);
  return std::make_unique<TXPresenter>(connection, TScriptedXServer::kWindow, TScriptedXServer::Visual(), 24,
                                       TScriptedXServer::kColormap);
}

using TRequests = std::vector<std::vector<std::uint8_t>>;

std::size_t Count(const TRequests& requests, std::uint8_t opcode) {
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [opcode](const auto& r) { return r[0] == opcode; }));
}

TEST(XPresenterTest, AFrameReachesTheServerWhenItIsSentWithoutWaitingForTheLoop) {
  TScriptedXServer server;
  TXConnectionPtr connection;
  const auto presenter = PresenterOn(server, connection);
  server.Received();
  const TRect rect{2, 3, 40, 30};
  {
    std::unique_ptr<TPaintSession> session = presenter->Begin(64, 48, std::span(&rect, 1));
    ASSERT_TRUE(session);
    session->Fill(rect, clBlue);
    EXPECT_EQ(Count(server.Received(), XCB_POLY_FILL_RECTANGLE), 0u) << "painted, not yet shown";
  }
  // Nothing else flushes the connection: a loop that is late does not wait.
  EXPECT_EQ(Count(server.Received(), XCB_POLY_FILL_RECTANGLE), 1u);
}

// A System V segment of `bytes`, all `fill`, removed at the end.
class TSegment {
 public:
  TSegment(std::size_t bytes, std::uint8_t fill) : id_(shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600)), bytes_(bytes) {
    data_ = static_cast<std::uint8_t*>(shmat(id_, nullptr, 0));
    std::fill_n(data_, bytes, fill);
  }
  ~TSegment() {
    shmdt(data_);
    shmctl(id_, IPC_RMID, nullptr);
  }
  int Id() const { return id_; }
  bool AllOf(std::uint8_t value) const {
    return std::all_of(data_, data_ + bytes_, [value](std::uint8_t b) { return b == value; });
  }

 private:
  int id_;
  std::size_t bytes_;
  std::uint8_t* data_;
};

TEST(XPresenterTest, SystemVSegmentsAreUsedOnlyOnceTheServerShowsItSeesThem) {
  // A server without descriptor passing (MIT-SHM 1.1), with shared pixmaps: its fence pixel is
  // never filled here, so the fence is given up on its own.
  struct TCase {
    const char* server;
    bool foreign;  // every number names another process's segment in the server's namespace
  };
  for (const TCase& c : {TCase{"sees this process's segments", false}, TCase{"in another IPC namespace", true}}) {
    SCOPED_TRACE(c.server);
    TSegment other(1 << 20, 0x5A);
    TScriptedXServer::TShm shm;
    shm.minor = 1;
    shm.sharedPixmaps = true;
    if (c.foreign) shm.resolve = [&other](int) { return other.Id(); };
    TScriptedXServer server(shm);
    TXConnectionPtr connection;
    const auto presenter = PresenterOn(server, connection);
    const std::unique_ptr<TPictureMemory> memory = presenter->CreatePictureMemory(32, 16);
    EXPECT_EQ(memory != nullptr, !c.foreign);
    if (memory) {
      // Shown straight from the segment in one put, and the frame not fenced: the fence was not
      // filled when asked, and the put's completion event answers instead.
      TBitmap picture(32, 16);
      picture.UseMemory(presenter->CreatePictureMemory(32, 16));
      server.Received();
      const TRect rect{0, 0, 32, 16};
      presenter->Begin(32, 16, std::span(&rect, 1))->Copy(rect, picture, 0, 0);
      const auto sent = server.Received();
      EXPECT_EQ(Count(sent, TScriptedXServer::kShmOpcode), 1u);
      EXPECT_EQ(Count(sent, XCB_POLY_FILL_RECTANGLE), 0u);
    }
    EXPECT_TRUE(other.AllOf(0x5A)) << "the other process's segment was written";
  }
}

// What a run of requests of a frame asks the server to draw: each clip list or fill request's
// rectangles, and each put's destination box.
struct TDrawn {
  std::vector<std::size_t> clipLists, fills;  // rectangles in each request
  std::vector<xcb_rectangle_t> clips;         // of all clip lists
  std::vector<xcb_rectangle_t> putBoxes;
};

TDrawn DrawnBy(const TRequests& requests) {
  TDrawn drawn;
  const auto rectangles = [](const std::vector<std::uint8_t>& r, std::size_t from) {
    std::vector<xcb_rectangle_t> rects((r.size() - from) / sizeof(xcb_rectangle_t));
    std::memcpy(rects.data(), r.data() + from, rects.size() * sizeof(xcb_rectangle_t));
    return rects;
  };
  for (const auto& r : requests) {
    if (r[0] == XCB_SET_CLIP_RECTANGLES) {
      const auto rects = rectangles(r, sizeof(xcb_set_clip_rectangles_request_t));
      drawn.clipLists.push_back(rects.size());
      drawn.clips.insert(drawn.clips.end(), rects.begin(), rects.end());
    } else if (r[0] == XCB_POLY_FILL_RECTANGLE) {
      drawn.fills.push_back(rectangles(r, sizeof(xcb_poly_fill_rectangle_request_t)).size());
    } else if (r[0] == TScriptedXServer::kShmOpcode && r[1] == XCB_SHM_PUT_IMAGE) {
      xcb_shm_put_image_request_t put;
      std::memcpy(&put, r.data(), sizeof put);
      drawn.putBoxes.push_back({put.dst_x, put.dst_y, put.src_width, put.src_height});
    }
  }
  return drawn;
}

TEST(XPresenterTest, AFramesRectanglesGoInAsFewRequestsAsTheirLengthAllows) {
  // A picture shown through a change region of many small rectangles (a pixel every other one, as
  // a tight region of a line drawing may be), and the same rectangles filled. The server takes
  // requests of up to 2^16 - 1 units of 4 bytes (no BIG-REQUESTS): a list of 32,766 rectangles.
  constexpr std::size_t kMost = (0xFFFF * 4 - 12) / 8;
  for (const std::size_t count : {std::size_t{1}, std::size_t{3000}, std::size_t{40000}}) {
    SCOPED_TRACE(testing::Message() << count << " rectangles");
    TScriptedXServer::TShm shm;
    shm.minor = 1;
    TScriptedXServer server(shm);
    TXConnectionPtr connection;
    const auto presenter = PresenterOn(server, connection);
    constexpr std::int32_t kSide = 400;
    TBitmap picture(kSide, kSide);
    picture.UseMemory(presenter->CreatePictureMemory(kSide, kSide));
    ASSERT_TRUE(picture.Memory());
    std::vector<TRect> rects;
    for (std::size_t i = 0; i < count; ++i) {
      const auto x = static_cast<std::int32_t>(2 * (i % 200) + 1), y = static_cast<std::int32_t>(2 * (i / 200) + 1);
      rects.push_back({x, y, x + 1, y + 1});
    }
    const TRect all{0, 0, kSide, kSide};
    server.Received();
    presenter->Begin(kSide, kSide, rects)->Copy(all, picture, 0, 0);
    const std::size_t requests = (count + kMost - 1) / kMost;
    TDrawn drawn = DrawnBy(server.Received());
    EXPECT_EQ(drawn.clipLists.size(), requests);
    EXPECT_EQ(drawn.putBoxes.size(), requests);
    // Each rectangle clipped to once, and inside its put's box.
    ASSERT_EQ(drawn.clips.size(), count);
    std::size_t at = 0;
    for (std::size_t put = 0; put < drawn.putBoxes.size(); ++put) {
      const xcb_rectangle_t box = drawn.putBoxes[put];
      for (std::size_t k = 0; k < drawn.clipLists[put]; ++k, ++at) {
        const xcb_rectangle_t clip = drawn.clips[at];
        EXPECT_EQ(clip.x, rects[at].Left);
        EXPECT_EQ(clip.y, rects[at].Top);
        EXPECT_EQ(clip.width * clip.height, 1);
        EXPECT_TRUE(clip.x >= box.x && clip.y >= box.y && clip.x + clip.width <= box.x + box.width &&
                    clip.y + clip.height <= box.y + box.height);
      }
    }

    presenter->Begin(kSide, kSide, rects)->Fill(all, clBlue);
    drawn = DrawnBy(server.Received());
    EXPECT_EQ(drawn.fills.size(), requests);
    EXPECT_EQ(std::accumulate(drawn.fills.begin(), drawn.fills.end(), std::size_t{0}), count);
  }
}

}  // namespace
}  // namespace zarn
