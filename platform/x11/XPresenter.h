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
// here into an image the size of what is copied, put from a shared segment, or sent through the
// connection on the last route. When the server refuses what it offered, the route is chosen again
// without it.
//
// Nothing waits for the server after a frame, and shared pixels change again (the next paint, the
// next drawing) only once the server has read them. The server handles a connection's requests in
// order, so a request after the frame's last one that reads shared memory tells when it is done:
// where the server has shared pixmaps, that request fills a pixel of one (the fence) with the
// frame's number, and the pixel is read in memory, so that nothing comes on the connection to wake
// the sleeping program. Otherwise the last put asks for a completion event, which the backend
// passes on as it reads its events (Seen), or a request with a reply follows the last composition;
// and where the fence has not caught up when shared pixels are to change, a reply is waited for.
#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "platform/PaintSession.h"
#include "platform/PictureMemory.h"
#include "platform/PixelLayout.h"
#include "platform/x11/XConnection.h"

namespace zarn {

class TXPresenter final {
 public:
  enum class TRoute : std::uint8_t { PutPicture, ComposePicture, ConvertShared, ConvertPlain };
  // What the server offers this window beyond plain requests.
  struct TOffer {
    bool sharedMemory = false;  // MIT-SHM on memory of this process
    bool composing = false;     // RENDER composing from shared pixmaps of 8-bit channels
  };
  // The table above.
  static TRoute RouteFor(const TPixelLayout& layout, const TOffer& offer);

  // For a window of the given visual, depth and colour map. Throws std::runtime_error when the
  // visual cannot be served.
  TXPresenter(TXConnectionPtr connection, xcb_window_t window, const xcb_visualtype_t& visual, std::uint8_t depth,
              xcb_colormap_t colormap);
  ~TXPresenter();
  TXPresenter(const TXPresenter&) = delete;
  TXPresenter& operator=(const TXPresenter&) = delete;

  // A session that paints the rectangles of a client area of the given size and shows them when it
  // ends. Null when there is nothing to paint into.
  std::unique_ptr<TPaintSession> Begin(std::int32_t width, std::int32_t height, std::span<const TRect> rects);
  // Memory for a picture of width x height that this presenter's sessions show straight from; null
  // where there is none. It stays valid after the presenter is gone.
  std::unique_ptr<TPictureMemory> CreatePictureMemory(std::int32_t width, std::int32_t height);
  // An event the backend read, by its full sequence number: every event tells which request the
  // server has reached.
  void Seen(std::uint32_t sequence);
  // Returns once the server has read what sessions showed from shared memory.
  void WaitForServer();

  TRoute Route() const { return route_; }

 private:
  friend class TXPaintSession;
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

  xcb_connection_t* c() const { return connection_->get(); }
  // The server refused part of its offer: the route is chosen again without it.
  void Downgrade(const TOffer& refused);
  // Whether the server can compose 8-bit-channel pictures onto the window, given that it has shared
  // pixmaps; sets up for it if so.
  bool SetUpComposing(xcb_visualid_t visual);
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
  // Sends converted pixels of this process's own memory through the connection, in requests no
  // longer than the server takes.
  void PutPlain(const TPut& put);

  TXConnectionPtr connection_;
  xcb_window_t window_;
  std::uint8_t depth_;
  TPixelLayout layout_;
  TOffer offer_;
  TRoute route_ = TRoute::ConvertPlain;
  xcb_gcontext_t gc_ = 0;
  std::uint32_t gcPixel_ = 0;  // the context's foreground
  // Where the server composes: the window as a RENDER picture, and the format and channel order of
  // the pictures composed onto it.
  xcb_render_picture_t windowPicture_ = 0;
  xcb_render_pictformat_t composedFormat_ = 0;
  TPixelOrder composedOrder_ = TPixelOrder::Color;

  TConverted converted_;
  std::size_t convertedUsed_ = 0;  // by the session being painted
  // How the server tells that it has read the last frame that it read from shared memory.
  enum class TAnswer : std::uint8_t { Completion, Reply, Fence };
  TAnswer answer_ = TAnswer::Completion;
  // The request that answers for it: the put that sends a completion event, or the one with a reply.
  std::uint32_t lastRead_ = 0;
  bool frameRead_ = true;  // whether the server has read the shared pixels of that frame

  // A one-pixel pixmap in shared memory that the server fills with each frame's number (never 0)
  // after the frame; no memory where the server has no shared pixmaps.
  struct TFence {
    xcb_pixmap_t pixmap = 0;
    std::uint32_t segment = 0;
    std::uint8_t* memory = nullptr;
    std::uint32_t mask = 0;    // the pixel's bits
    std::uint32_t number = 0;  // the last frame's
  };
  TFence fence_;
  void SetUpFence();
  // Whether the fence holds the last frame's number.
  bool FenceReached() const;
};

}  // namespace zarn
