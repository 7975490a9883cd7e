// Drives the plotting component through all four layers and the canvas with arbitrary operations
// and arguments. What must hold: nothing crashes or misbehaves (run under AddressSanitizer and
// UndefinedBehaviorSanitizer), nothing is written outside the picture, the picture keeps its first
// size, every failure is one of the typed arithmetic errors, and no NaN or infinity is ever stored
// in the view or reaches the canvas.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/MathErrors.h"
#include "platform/headless/BitmapPaintSession.h"
#include "plot/TDruxImage.h"

namespace {

using zarn::TDruxImage;

// Aborts rather than returning an error, because the fuzzer counts a run as failed only when the
// process dies, and it then keeps the input that led there.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Mixes special values with ranges near the picture, since uniformly random bits would seldom give
// a zero, an infinity or a visible coordinate. Once the input is used up, the selector yields 0,
// so the remaining arguments become NaN.
double Value(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 13)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    // Finite, but near the top of the range: adding two of these gives 2e308, which overflows to
    // infinity. Sums inside the component are tested this way, not just its arguments.
    case 3: return 1e308;
    case 4: return -1e308;
    case 5: return std::numeric_limits<double>::denorm_min();
    case 6: return -0.0;
    case 7: return 0.0;
    case 8: return in.ConsumeFloatingPointInRange(-2e4, 2e4);
    case 9: return in.ConsumeIntegral<std::int32_t>();
    case 10: return in.ConsumeFloatingPointInRange(-1.0, 1.0);
    // Any bit pattern can come out here, including NaNs with odd payloads and subnormals, whereas
    // case 12 yields finite numbers only.
    case 11: return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
    case 12: return in.ConsumeFloatingPoint<double>();
    default: return 1e20;
  }
}

// Chooses raw canvas coordinates. For a size of 200, case 3 gives -2 to 202, just across both
// edges; the other cases reach the 32-bit limits, where careless differences overflow.
std::int32_t Pixel(FuzzedDataProvider& in, std::int32_t size) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: return std::numeric_limits<std::int32_t>::max();
    case 1: return std::numeric_limits<std::int32_t>::min();
    case 2: return -std::numeric_limits<std::int32_t>::max();
    case 3: return in.ConsumeIntegralInRange(-2, size + 2);
    default: return in.ConsumeIntegral<std::int32_t>();
  }
}

void CheckView(const TDruxImage& image) {
  for (const auto& row : image.Matrix())
    for (double v : row)
      if (!std::isfinite(v)) Fail("matrix");
  for (const auto& row : image.Projection())
    for (double v : row)
      if (!std::isfinite(v)) Fail("projection");
  const zarn::T3D d = image.Direction(), c = image.ViewPointCam();
  // A NaN or infinity in one component makes the sum non-finite too, so one test covers the whole
  // direction. Opposite infinities add up to NaN and are caught as well.
  if (!std::isfinite(d.X + d.Y + d.Z) || !std::isfinite(c.X) || !std::isfinite(c.Y) || !std::isfinite(c.Z)) {
    Fail("view vectors");
  }
}

}  // namespace

// Builds a new image for each input, so a failing input replays without state from earlier runs.
// Operations within one input share the image, so each starts from the view and pen the previous
// ones left.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  TDruxImage image(nullptr);
  const std::int32_t width = in.ConsumeIntegralInRange(0, 200), height = in.ConsumeIntegralInRange(0, 200);
  image.SetBounds(0, 0, width, height);
  // The picture must exist before its size is read below; an image creates it at first canvas use.
  image.Clear(0);
  const std::int32_t pictureWidth = image.Picture()->Width(), pictureHeight = image.Picture()->Height();
  // Stops when the bytes run out, as every further selector would be 0 and only repeat SetDots(0).
  for (int op = 0; op < 48 && in.remaining_bytes() > 0; ++op) {
    bool throughLayers = false;
    // Only EMathError is caught. Any other exception escapes and ends the run as a failure.
    try {
      switch (in.ConsumeIntegralInRange(0, 27)) {
        case 0: image.SetDots(in.ConsumeIntegral<std::uint16_t>()); break;
        case 1: image.SetOrigin(Pixel(in, width), Pixel(in, height)); break;
        case 2: image.SetScale(Value(in), Value(in)); break;
        case 3: image.SetRotation(Value(in)); break;
        case 4: image.SetOffset(Value(in), Value(in)); break;
        case 5: image.SetDirection(Value(in), Value(in), Value(in)); break;
        case 6: image.SetUpVector(Value(in), Value(in), Value(in)); break;
        case 7: image.SetCenter(Value(in), Value(in), Value(in)); break;
        case 8: image.SetViewPoint(Value(in), Value(in), Value(in)); break;
        case 9: image.SetPenWidth(in.ConsumeIntegralInRange(-1, 100)); break;
        case 10: image.SetPenStyle(in.ConsumeBool() ? zarn::TPenStyle::psSolid : zarn::TPenStyle::psDot); break;
        case 11: image.SetBrushStyle(in.ConsumeBool() ? zarn::TBrushStyle::bsSolid : zarn::TBrushStyle::bsClear); break;
        case 12: image.SetPenColor(in.ConsumeIntegral<std::uint32_t>()); break;
        case 13: image.SetBrushColor(in.ConsumeIntegral<std::uint32_t>()); break;
        case 14: image.Clear(in.ConsumeIntegral<std::uint32_t>()); break;
        case 15: image.Plot(Value(in), Value(in)); break;
        case 16:
          image.MoveTo(Value(in), Value(in));
          // Raised after the call returns, so a call that throws leaves the pen position
          // unchecked.
          throughLayers = true;
          break;
        case 17:
          image.LineTo(Value(in), Value(in));
          throughLayers = true;
          break;
        case 18: image.PlotTransformed(Value(in), Value(in)); break;
        case 19:
          image.MoveToTransformed(Value(in), Value(in));
          throughLayers = true;
          break;
        case 20:
          image.LineToTransformed(Value(in), Value(in));
          throughLayers = true;
          break;
        case 21:
          image.Circle(Value(in), Value(in), Value(in));
          throughLayers = true;
          break;
        case 22:
          image.MoveTo3D(Value(in), Value(in), Value(in));
          throughLayers = true;
          break;
        case 23:
          image.LineTo3D(Value(in), Value(in), Value(in));
          throughLayers = true;
          break;
        // Bypasses the layers, so the pen may rightly end at the 32-bit minimum; the flag stays
        // false here.
        case 24: image.Canvas().MoveTo(Pixel(in, width), Pixel(in, height)); break;
        case 25: image.Canvas().LineTo(Pixel(in, width), Pixel(in, height)); break;
        // Bounds may grow to 400 while the picture keeps its first size. The locals width and
        // height stay unchanged, so Pixel still aims around the picture's edges.
        case 26: image.SetBounds(0, 0, in.ConsumeIntegralInRange(0, 400), in.ConsumeIntegralInRange(0, 400)); break;
        default: {
          // A repaint of a client area as large as the control, with the picture at its corner.
          zarn::TBitmap client(image.Width(), image.Height());
          // Declared after the bitmap it paints into, so it is destroyed first.
          zarn::TBitmapPaintSession session(client);
          image.Paint(session);
          break;
        }
      }
    } catch (const zarn::EMathError&) {
      // One of the promised errors; the component must still be consistent.
      throughLayers = false;
    }
    // Runs after failed operations too: a setter that throws must not leave a non-finite value
    // behind.
    CheckView(image);
    if (image.Picture()->Width() != pictureWidth || image.Picture()->Height() != pictureHeight) Fail("picture resized");
    // A position reached through the layers is a clamped pixel, never -2147483648.
    if (throughLayers && (image.Canvas().PenPos().X == std::numeric_limits<std::int32_t>::min() ||
                          image.Canvas().PenPos().Y == std::numeric_limits<std::int32_t>::min())) {
      // On x86, converting a NaN or an out-of-range double to a 32-bit integer gives exactly this
      // minimum, so it reveals a coordinate that skipped the clamp.
      Fail("unclamped pixel");
    }
  }
  return 0;
}
