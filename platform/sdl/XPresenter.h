// Shows a window's client area with X requests. Fills are the server's (a rectangle of one pixel);
// a picture is shown by the first route of this table that the window and the server allow:
//
// | route          | when                                                   | a picture's memory, handed out     |
// |----------------|--------------------------------------------------------|------------------------------------|
// | PutPicture     | shared memory; 32-bit pixels of 8-bit channels          | a segment in the screen's order,   |
// |                |                                                        | put as it is (MIT-SHM)             |
// | ComposePicture | shared memory; true colour of 5-6-5 pixels (the usual  | a segment the server knows as a    |
// |                | depth 16); RENDER and shared pixmaps                   | pixmap of 8-bit channels, composed |
// |                |                                                        | onto the window (converting)       |
// | ConvertShared  | shared memory; any other layout (depth 15, 30, 8, a    | none                               |
// |                | direct-colour map)                                     |                                    |
// | ConvertPlain   | no shared memory (a remote server)                     | none                               |
//
// What is not shown from memory handed out (every picture on the last two routes) is converted
// here into an image the size of what is copied, put from a shared segment, or with XPutImage on
// the last route. When the server refuses what it offered, the route is chosen again without it.
//
// Nothing waits for the server after a frame: its last request that reads shared memory asks for
// an answer (the put's completion event, or a reply), and shared pixels change again (the next
// paint, the next drawing) only once the server has answered. Those requests go through a
// connection of the presenter's own, which the event loop does not watch: the answer waits there
// until the next frame reads it, instead of waking the sleeping program a moment after each frame.
#pragma once

#include <X11/Xlib.h>
#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "platform/PixelLayout.h"
#include "platform/sdl/Presenter.h"

namespace zarn {

class TXPresenter final : public TPresenter {
 public:
  enum class TRoute : std::uint8_t { PutPicture, ComposePicture, ConvertShared, ConvertPlain };
  // What the server offers this window beyond plain requests.
  struct TOffer {
    bool sharedMemory = false;  // MIT-SHM on memory of this process
    bool composing = false;     // RENDER composing from shared pixmaps of 8-bit channels
  };
  // The table above.
  static TRoute RouteFor(const TPixelLayout& layout, const TOffer& offer);

  // Throws std::runtime_error when the window's visual cannot be served.
  TXPresenter(Display* display, Window window);
  ~TXPresenter() override;
  TXPresenter(const TXPresenter&) = delete;
  TXPresenter& operator=(const TXPresenter&) = delete;

  std::unique_ptr<TPaintSession> Begin(std::int32_t width, std::int32_t height, std::span<const TRect> rects) override;
  std::unique_ptr<TPictureMemory> CreatePictureMemory(std::int32_t width, std::int32_t height) override;
  void WaitForServer() override;

  TRoute Route() const { return route_; }

 private:
  friend class TXPaintSession;
  class TConnection;
  class TMemory;
  // What a session asks of the server, in the order it painted.
  struct TFill {
    TRect to;
    std::uint32_t pixel;
  };
  // Part of an image of sourceWidth x sourceHeight pixels at `offset` in shared memory `segment`
  // (0: the converted image).
  struct TPut {
    std::uint32_t segment;
    std::uint32_t offset;
    std::int32_t sourceWidth, sourceHeight, sourceX, sourceY;
    TRect to;
  };
  struct TCompose {
    xcb_render_picture_t picture;
    std::int32_t sourceX, sourceY;
    TRect to;
  };
  using TRequest = std::variant<TFill, TPut, TCompose>;
  // Memory for converted pixels: a shared segment, or this process's own on the last route.
  struct TConverted {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint32_t segment = 0;
    std::vector<std::uint8_t> own;
  };

  TXPresenter(Display* display, Window window, const XWindowAttributes& attributes);
  // The server refused part of its offer: the route is chosen again without it.
  void Downgrade(const TOffer& refused);
  // Whether the server can compose 8-bit-channel pictures onto the window; sets up for it if so.
  bool SetUpComposing();
  // A shared memory segment of `bytes`, attached by the server (read-only unless `serverWrites`),
  // or null: then the server has refused shared memory.
  std::uint8_t* AttachSegment(std::size_t bytes, bool serverWrites, std::uint32_t& segment);
  // A server picture of the shared `segment` holding width x height 8-bit-channel pixels; 0 when
  // the server refuses it.
  xcb_render_picture_t ComposablePicture(std::uint32_t segment, std::int32_t width, std::int32_t height);
  // Converts a rectangle's colours into the converted image: the put that shows them.
  TPut Convert(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch);
  void GrowConverted(std::size_t bytes);
  void ReleaseConverted();
  void Send(std::span<const TRequest> requests);
  void PutPlain(const TPut& put);

  Display* display_;
  Window window_;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  TPixelLayout layout_;
  TOffer offer_;
  TRoute route_ = TRoute::ConvertPlain;
  GC gc_ = nullptr;  // for requests through the window's connection
  // The presenter's own connection where the server offers shared memory, shared with the memory
  // handed out: whichever goes last closes it.
  std::shared_ptr<TConnection> connection_;
  xcb_gcontext_t sharedGc_ = 0;
  std::uint32_t sharedGcPixel_ = 0;  // the shared context's foreground
  // Where the server composes: the window as a RENDER picture, and the format and channel order of
  // the pictures composed onto it.
  xcb_render_picture_t windowPicture_ = 0;
  xcb_render_pictformat_t composedFormat_ = 0;
  TPixelOrder composedOrder_ = TPixelOrder::Color;

  TConverted converted_;
  std::size_t convertedUsed_ = 0;  // by the session being painted
  // The request that answers for the last frame that the server read from shared memory: the last
  // put, which sends a completion event, or a request with a reply.
  std::uint32_t lastRead_ = 0;
  bool answerIsReply_ = false;
  bool frameRead_ = true;  // whether the server has read the shared pixels of that frame
};

}  // namespace zarn
