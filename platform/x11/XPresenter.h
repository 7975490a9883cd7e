// Shows a window's client area with X requests. Fills are the server's (a rectangle of one pixel);
// a picture is shown by the first route of this table that the window and the server allow:
//
// | route          | when                                                   | a picture's memory, handed out     |
// |----------------|--------------------------------------------------------|------------------------------------|
// | PutPicture     | shared memory; 32-bit pixels of 8-bit channels          | shared memory in the screen's      |
// |                |                                                        | order, put as it is (MIT-SHM)      |
// | ComposePicture | shared memory; true colour of 5-6-5 pixels (the usual  | shared memory the server knows as  |
// |                | depth 16); RENDER and shared pixmaps                   | a pixmap of 8-bit channels,        |
// |                |                                                        | composed onto the window           |
// | ConvertShared  | shared memory; any other layout (depth 15, 30, 8, a    | none                               |
// |                | direct-colour map)                                     |                                    |
// | ConvertPlain   | no shared memory (a remote server)                     | none                               |
//
// Shared memory is given to the server as TXSharedMemory says. What is not shown from memory
// handed out (every picture on the last two routes) is converted here: shared, into an image of
// the client area, each rectangle at its place; otherwise into an image the size of each rectangle,
// sent through the connection. When the server refuses what it offered, the route is chosen again
// without it.
//
// A session's rectangles shown from one image (a picture's memory, the converted image) go to the
// server as one put or composition of their bounding box, clipped to them: the server copies the
// rectangles' pixels and no others, in two requests (the clip list, the copy) for as many
// rectangles as a request can hold. Each frame is flushed when it is sent.
//
// Nothing waits for the server after a frame, and shared pixels change again (the next paint, the
// next drawing) only once the server has read them (TXServerReads): where the server has shared
// pixmaps and fills one when asked, a pixel of one (the fence) is filled with the frame's number
// after the frame, and read in memory, so that nothing comes on the connection to wake the
// sleeping program. Otherwise the last put asks for a completion event, which the backend passes
// on as it reads its events (Seen), or a request with a reply follows the last composition; and
// where the fence has not caught up when shared pixels are to change, a reply is waited for.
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
#include "platform/x11/XServerReads.h"
#include "platform/x11/XSharedMemory.h"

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
  // Requests of a frame that the server handles as one: consecutive fills of one pixel, or
  // consecutive shows of one image at one displacement (puts, compositions).
  struct TBatch {
    std::size_t first, end;
  };
  // Memory for converted pixels: a shared segment, or this process's own on the last route.
  struct TConverted {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::unique_ptr<TXSharedMemory> shared;
    std::vector<std::uint8_t> own;
    std::uint32_t Segment() const { return shared ? shared->Segment() : 0; }
  };

  xcb_connection_t* c() const { return connection_->get(); }
  // The server refused part of its offer: the route is chosen again without it.
  void Downgrade(const TOffer& refused);
  // Whether the server can compose 8-bit-channel pictures onto the window, given that it has shared
  // pixmaps; sets up for it if so.
  bool SetUpComposing(xcb_visualid_t visual);
  // Shared memory of `bytes` that the server has attached (read-only unless `serverWrites`), or
  // null.
  std::unique_ptr<TXSharedMemory> Share(std::size_t bytes, bool serverWrites);
  // A server picture of the shared `segment` holding width x height 8-bit-channel pixels; 0 when
  // the server refuses it.
  xcb_render_picture_t ComposablePicture(std::uint32_t segment, std::int32_t width, std::int32_t height);
  // Converts a rectangle's colours into the converted image: the put that shows them.
  TPut Convert(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch);
  void GrowConverted(std::size_t bytes);
  void ReleaseConverted();
  // Sends a session's requests, in as few as the server can handle them in, and flushes them.
  void Send(std::span<const TRequest> requests);
  // Sends requests of one kind that show one source: one request where they are fills or shared
  // (clipped to the requests' rectangles); `answers`: the batch answers for the frame with a
  // completion event.
  void SendBatch(std::span<const TRequest> batch, TXServerReads::TRequest kind, bool answers);
  // Sends converted pixels of this process's own memory through the connection, in requests no
  // longer than the server takes.
  void PutPlain(const TPut& put);

  TXConnectionPtr connection_;
  xcb_window_t window_;
  std::uint8_t depth_;
  TPixelLayout layout_;
  TOffer offer_;
  TXSharedMemory::TWay sharing_ = TXSharedMemory::TWay::None;
  TRoute route_ = TRoute::ConvertPlain;
  xcb_gcontext_t gc_ = 0;
  std::uint32_t gcPixel_ = 0;  // the context's foreground
  xcb_gcontext_t clipGc_ = 0;  // for puts, clipped to what they show
  // Where the server composes: the window as a RENDER picture, and the format and channel order of
  // the pictures composed onto it.
  xcb_render_picture_t windowPicture_ = 0;
  xcb_render_pictformat_t composedFormat_ = 0;
  TPixelOrder composedOrder_ = TPixelOrder::Color;

  TConverted converted_;
  std::size_t convertedUsed_ = 0;                      // by the session being painted
  std::int32_t sessionWidth_ = 0, sessionHeight_ = 0;  // its client area
  bool convertedWhole_ = false;                        // its converted pixels are an image of that area (shared)
  // What Send is sending, kept from frame to frame.
  std::vector<TBatch> batches_;
  std::vector<TXServerReads::TRequest> kinds_;
  std::vector<xcb_rectangle_t> rects_;
  // Whether the server has read the last frame that it read from shared memory.
  TXServerReads reads_;

  // A one-pixel pixmap in shared memory that the server fills with each frame's number after the
  // frame; none where the server has no shared pixmaps or did not write the pixel when asked.
  xcb_pixmap_t fencePixmap_ = 0;
  std::unique_ptr<TXSharedMemory> fence_;
  void SetUpFence();
  // Fills the fence's pixel (the connection's requests before it have been handled then).
  void FillFence(std::uint32_t number);
  // What the fence's pixel holds.
  std::uint32_t FencePixel() const;
};

}  // namespace zarn
