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
#include <memory>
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

std::size_t Count(const std::vector<std::uint8_t>& opcodes, std::uint8_t opcode) {
  return static_cast<std::size_t>(std::count(opcodes.begin(), opcodes.end(), opcode));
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

}  // namespace
}  // namespace zarn
