/*
 * Plays a window system in memory: paint sessions draw into each window's `shown` bitmap, input
 * comes from a queue, and Wait moves a clock instead of sleeping. A picture shown from handed-out
 * memory is copied at once and also noted as a pending show. The next paint that is not refused,
 * or the freeing of that memory, reads it again; pixels that changed in between reach the window
 * late and count as a torn show.
 */
#include "platform/headless/HeadlessBackend.h"

#include "platform/headless/BitmapPaintSession.h"

#include <algorithm>
#include <utility>

namespace zarn {

// The id is the window's position plus one. With any frame edge set, the client area is the outer
// size less the frame (800 wide with edges of 4 leaves 792); with none it is the design size.
TWindowId THeadlessBackend::OpenWindow(const TWindowSettings& settings, std::int32_t& clientWidth,
                                       std::int32_t& clientHeight) {
  windows_.emplace_back().settings = settings;
  const bool framed = frame_.left || frame_.right || frame_.top || frame_.bottom;
  clientWidth = framed ? settings.width - frame_.left - frame_.right : settings.designClientWidth;
  clientHeight = framed ? settings.height - frame_.top - frame_.bottom : settings.designClientHeight;
  return static_cast<TWindowId>(windows_.size());
}

// The entry stays in the list, so the ids of other windows keep their meaning.
void THeadlessBackend::DisposeWindow(TWindowId window) {
  Window& w = windows_.at(window - 1);
  w.visible = false;
  w.destroyed = true;
}

// Picture memory that the backend hands out; freed, it is read first if a show of it is pending.
class THeadlessMemory final : public TPictureMemory {
 public:
  THeadlessMemory(THeadlessBackend& backend, std::size_t pixels)
      : THeadlessMemory(backend, std::vector<TColor>(pixels)) {}
  // The body runs before pixels_ is destroyed, so a pending show still reads live memory.
  ~THeadlessMemory() override { backend_.ReadPendingShows(pixels_.data()); }

 private:
  // The base is initialised before pixels_, so it takes its pointer from the parameter. Moving the
  // vector keeps the buffer where it is, and the pointer stays valid.
  THeadlessMemory(THeadlessBackend& backend, std::vector<TColor> pixels)
      : TPictureMemory(pixels.data(), TPixelOrder::RedBlueSwapped), backend_(backend), pixels_(std::move(pixels)) {}
  THeadlessBackend& backend_;
  std::vector<TColor> pixels_;
};

// Shows still pending are dropped unread, so they are neither compared nor counted as torn.
THeadlessBackend::~THeadlessBackend() { pending_.clear(); }

// A null `memory` reads every pending show; otherwise only those from that memory are read and
// removed.
void THeadlessBackend::ReadPendingShows(const TColor* memory) {
  std::erase_if(pending_, [memory](TPendingShow& show) {
    if (memory && show.memory != memory) return false;
    const TRect& r = show.rect;
    bool changed = false;
    auto shown = show.shownPixels.begin();
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      // The row pointer is offset so that client coordinates index it. With left 10, top 5 and
      // pitch 100, client pixel (12, 7) is at 2 * 100 - 10 + 12 = 202, the picture's pixel (2, 2).
      const TColor* row = show.memory + static_cast<std::ptrdiff_t>(y - show.top) * show.pitch - show.left;
      for (std::int32_t x = r.Left; x < r.Right; ++x, ++shown) {
        // Both sides are in the memory's own order, so they compare without a swap; only a pixel
        // that goes to `shown` needs one.
        if (row[x] == *shown) continue;
        changed = true;
        show.window->shown->Row(y)[x] = TBitmap::SwapRedBlue(row[x]);
      }
    }
    // A show counts once, however many of its pixels changed.
    if (changed) ++show.window->tornShows;
    return true;
  });
}

// Keeps a copy of the pixels as they are now, row by row in the order ReadPendingShows walks them,
// beside a pointer to the live memory.
void THeadlessBackend::PendShow(Window& window, const TRect& r, const TBitmap& picture, std::int32_t left,
                                std::int32_t top) {
  TPendingShow show{&window, picture.Memory()->Pixels(), picture.Width(), r, left, top, {}};
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    const TColor* row = show.memory + static_cast<std::ptrdiff_t>(y - top) * show.pitch - left;
    show.shownPixels.insert(show.shownPixels.end(), row + r.Left, row + r.Right);
  }
  pending_.push_back(std::move(show));
}

// Paints the window's client area and records, when it ends, what it presented. What it shows
// from picture memory the window system reads later (ReadPendingShows).
class THeadlessPaintSession : public TBitmapPaintSession {
 public:
  // Dereferences `shown`, so PaintWindow must have created the bitmap first.
  THeadlessPaintSession(THeadlessBackend& backend, THeadlessBackend::Window& window, std::span<const TRect> rects)
      : TBitmapPaintSession(*window.shown, rects), backend_(backend), window_(window) {}
  ~THeadlessPaintSession() override {
    window_.lastPresented = Rects();
    // Widened before multiplying, so a large area does not overflow 32 bits.
    for (const TRect& r : Rects()) window_.presentedPixels += std::int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
    ++window_.presents;
  }

 protected:
  bool ShowDirect(const TRect& r, const TBitmap& picture, std::int32_t left, std::int32_t top) override {
    // The cast also gives null for a picture without picture memory, so that is turned down too.
    if (!dynamic_cast<const THeadlessMemory*>(picture.Memory())) return false;
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      for (std::int32_t x = r.Left; x < r.Right; ++x) window_.shown->Row(y)[x] = picture.Pixel(x - left, y - top);
    }
    window_.directPixels += std::int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
    backend_.PendShow(window_, r, picture, left, top);
    return true;
  }

 private:
  THeadlessBackend& backend_;
  THeadlessBackend::Window& window_;
};

std::unique_ptr<TPaintSession> THeadlessBackend::PaintWindow(TWindowId window, std::int32_t width, std::int32_t height,
                                                             std::span<const TRect> rects) {
  Window& w = windows_.at(window - 1);
  // A refused paint returns before anything else happens: pending shows stay pending and the
  // bitmap is kept.
  if (refusals_ > 0) {
    --refusals_;
    ++refused_;
    return nullptr;
  }
  // Must come before the bitmap is replaced, because the pending rectangles were made for the old
  // size and are written into it.
  ReadPendingShows();
  // A client area of a new size starts white, as a new window's would.
  if (!w.shown || w.shown->Width() != width || w.shown->Height() != height) w.shown.emplace(width, height);
  return std::make_unique<THeadlessPaintSession>(*this, w, rects);
}

std::unique_ptr<TPictureMemory> THeadlessBackend::CreatePictureMemory(TWindowId window, std::int32_t width,
                                                                      std::int32_t height) {
  (void)windows_.at(window - 1);
  if (!handOut_) return nullptr;
  return std::make_unique<THeadlessMemory>(*this, static_cast<std::size_t>(width) * height);
}

bool THeadlessBackend::PollEvent(TWindowEvent& event) {
  if (queue_.empty()) return false;
  event = queue_.front();
  queue_.pop_front();
  return true;
}

// With an empty queue the clock jumps to the deadline: at 100, waiting until 250 sets it to 250
// and returns false. It never goes back, and kForever leaves it alone.
bool THeadlessBackend::Wait(std::int64_t deadlineMs) {
  if (!queue_.empty()) return true;
  if (deadlineMs != kForever && deadlineMs > now_) now_ = deadlineMs;
  return false;
}

void THeadlessBackend::ShowErrorBox(const std::string& title, const std::string& message) {
  errors_.push_back(title + ": " + message);
  // The error is recorded in any case; the modal loop needs both a duration and a program step to
  // run.
  if (errorBoxMs_ <= 0 || !LoopStep()) return;
  mostOpenBoxes_ = std::max(mostOpenBoxes_, ++openBoxes_);
  // Lowers the count even if the loop throws. A step may itself report an error and open a box
  // inside this one, which is how the count can pass 1.
  struct TClose {
    int& open;
    ~TClose() { --open; }
  } close{openBoxes_};
  // The box's modal loop: the window system runs the program's step until the user dismisses it.
  TBackend::RunLoop(*LoopStep(), now_ + errorBoxMs_);
}

TWindowEvent THeadlessBackend::Make(TWindowEvent::Kind kind) const {
  TWindowEvent e;
  e.kind = kind;
  e.window = LastWindow();
  return e;
}

void THeadlessBackend::Press(TMouseButton button, std::int32_t x, std::int32_t y, int clicks) {
  TWindowEvent e = Make(TWindowEvent::Kind::MouseDown);
  e.button = button;
  e.x = x;
  e.y = y;
  e.clicks = clicks;
  Post(e);
}

void THeadlessBackend::Release(TMouseButton button, std::int32_t x, std::int32_t y) {
  TWindowEvent e = Make(TWindowEvent::Kind::MouseUp);
  e.button = button;
  e.x = x;
  e.y = y;
  Post(e);
}

void THeadlessBackend::Click(std::int32_t x, std::int32_t y, TMouseButton button) {
  Press(button, x, y, 1);
  Release(button, x, y);
}

// Posts press, release, press, release, with only the second press carrying a count of 2.
void THeadlessBackend::DoubleClick(std::int32_t x, std::int32_t y) {
  Click(x, y);
  Press(TMouseButton::mbLeft, x, y, 2);
  Release(TMouseButton::mbLeft, x, y);
}

void THeadlessBackend::Key(std::uint16_t key, TShiftState shift) {
  TWindowEvent e = Make(TWindowEvent::Kind::KeyDown);
  e.key = key;
  e.shift = shift;
  Post(e);
}

// Only posts the new size, in x and y; the bitmap changes when PaintWindow is next called with
// other dimensions.
void THeadlessBackend::Resize(std::int32_t clientWidth, std::int32_t clientHeight) {
  TWindowEvent e = Make(TWindowEvent::Kind::Resized);
  e.x = clientWidth;
  e.y = clientHeight;
  Post(e);
}

// Asks only: the window stays until DisposeWindow is called.
void THeadlessBackend::RequestClose() { Post(Make(TWindowEvent::Kind::CloseRequested)); }

}  // namespace zarn
