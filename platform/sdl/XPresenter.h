// Shows a window's picture with Xlib: the window's pixels are kept here in the visual's own layout,
// colours are converted as they are painted, and the painted rectangles are put on the window.
//
// The pixels live in a shared memory segment when the server can read it (MIT-SHM on the same
// machine), so that a put sends no pixels through the connection. A picture that a control shows is
// itself moved into shared memory and shown straight from there, nothing copied or converted here:
// - where the screen keeps 32-bit pixels with 8-bit channels, in the screen's channel order, put as
//   it is;
// - on screens of 16-bit 5-6-5 pixels (the usual depth 16), as a pixmap of 8-bit channels that the
//   server composes onto the window (RENDER), converting each pixel as it copies it: the one pass
//   over the changed pixels is the server's copy, as at depth 24.
// Elsewhere (depth 15, 30, 8) the pixels are converted here as they are painted.
// Nothing waits for the server after a frame: its last request asks for an answer (the put's
// completion event, or a reply), and shared pixels change again (the next paint, the next drawing)
// only once the server has answered. Those requests go through a connection of the presenter's own,
// which the event loop does not watch: the answer waits there until the next frame reads it, instead
// of waking the sleeping program a moment after each frame. Elsewhere (a remote server) the pixels go
// with plain XPutImage through the window's connection.
#pragma once

#include <X11/Xlib.h>
#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/PaintSession.h"

namespace zarn {

class TXPresenter {
 public:
  // Throws std::runtime_error when the window's visual cannot be served.
  TXPresenter(Display* display, Window window);
  ~TXPresenter();
  TXPresenter(const TXPresenter&) = delete;
  TXPresenter& operator=(const TXPresenter&) = delete;

  // A session that paints the rectangles of a client area of the given size and puts them on the
  // window when it ends. The pixels outside them keep what they were, unless the size changed.
  // Null when no picture of that size can be kept.
  std::unique_ptr<TPaintSession> Begin(std::int32_t width, std::int32_t height, std::span<const TRect> rects);
  // Returns once the server has read everything put so far: until then, shared pixels must not
  // change.
  void WaitForServer();

  // Whether the pixels go through shared memory.
  bool Shared() const { return shared_; }

 private:
  friend class TXPaintSession;
  // How painted colours become the window's pixels, fastest first.
  enum class TRowKind : std::uint8_t { Same32, SwapRedBlue32, Table32, Table16, Table8 };
  // A put of part of a picture: from shared memory (`segment`, of sourceWidth x sourceHeight
  // pixels) or, with segment 0, from the client area's own pixels; composed by the server from
  // `composed` where that is not 0.
  struct TPut {
    std::uint32_t segment;
    xcb_render_picture_t composed;
    std::int32_t sourceWidth, sourceHeight, sourceX, sourceY;
    TRect to;
  };

  unsigned long PixelOf(TColor colour) const {
    return red_[colour & 0xFF] | green_[(colour >> 8) & 0xFF] | blue_[(colour >> 16) & 0xFF];
  }
  void BuildChannelTables(const XWindowAttributes& attributes);
  // Opens the presenter's connection where the server offers shared memory; stays without one
  // (and without sharing) otherwise.
  void Connect();
  // Where the server can compose pictures of 8-bit channels onto the window cheaply, sets up for it.
  void OfferServerConversion();
  bool ServerConverts() const { return windowPicture_ != 0; }
  // A server picture of the shared memory `segment` holding width x height 8-bit-channel pixels; 0
  // when the server refuses it.
  xcb_render_picture_t ComposablePicture(std::uint32_t segment, std::int32_t width, std::int32_t height);
  bool CreateImage(std::int32_t width, std::int32_t height);
  // A shared memory segment of `bytes`, attached by the server (read-only unless `serverWrites`); null
  // when it cannot be had.
  std::uint8_t* AttachSegment(std::size_t bytes, std::uint32_t& segment, bool serverWrites = false);
  void DestroyImage();
  std::uint8_t* Row(std::int32_t y) const { return data_ + static_cast<std::ptrdiff_t>(y) * pitch_; }
  void Fill(const TRect& rect, TColor colour);
  void Copy(const TRect& rect, const TColor* pixels, std::ptrdiff_t pitch);
  // Converts `count` colours into pixels of the visual.
  template <class Pixel>
  void ConvertRow(Pixel* __restrict dst, const TColor* __restrict src, std::size_t count) const;
  void Put(std::span<const TPut> puts);

  Display* display_;
  Window window_;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int bitsPerPixel_ = 0;
  TRowKind rowKind_ = TRowKind::Table32;
  GC gc_ = nullptr;  // for puts through the window's connection
  xcb_connection_t* connection_ = nullptr;  // for puts from shared memory
  xcb_gcontext_t sharedGc_ = 0;
  // Where the server converts: the window as a RENDER picture, and the format and channel order of
  // the pictures composed onto it.
  xcb_render_picture_t windowPicture_ = 0;
  xcb_render_pictformat_t composedFormat_ = 0;
  TPixelOrder composedOrder_ = TPixelOrder::Color;
  // For each 8-bit level of a channel, its bits in the pixel: a pixel is the sum of three entries.
  std::uint32_t red_[256] = {}, green_[256] = {}, blue_[256] = {};

  // The client area's pixels: width_ x height_, rows pitch_ bytes apart.
  std::uint8_t* data_ = nullptr;
  std::int32_t width_ = 0, height_ = 0;
  std::ptrdiff_t pitch_ = 0;
  XImage* image_ = nullptr;  // when not shared: the pixels in pixels_, as Xlib puts them
  std::vector<std::uint8_t> pixels_;
  bool shareable_ = false;  // the server offers shared memory and has not refused ours
  bool shared_ = false;
  std::uint32_t segment_ = 0;  // the server's name for the client area's shared memory
  // The request that answers for the last frame shown from shared memory: the last put, which sends
  // a completion event, or a request with a reply after the server composed the frame.
  std::uint32_t lastPut_ = 0;
  bool answerIsReply_ = false;
  bool putRead_ = true;  // whether the server has read the pixels of that frame
};

}  // namespace zarn
