// Painting into SDL surfaces of every layout a window may have: each pixel as SDL itself maps the
// colour, only in the rectangles painted; and the surface presenter repainting all after SDL refused
// a presentation.
#include "platform/sdl/SdlPaintSession.h"
#include "platform/sdl/SurfacePresenter.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace zarn {
namespace {

// Rows start pitch bytes apart, which can be more than width times pixel size. Two- and three-byte
// pixels are put together low byte first, so bytes 1F 00 read as 0x001F, while four-byte pixels
// are copied in the machine's own order.
std::uint32_t ReadPixel(const SDL_Surface* s, int x, int y) {
  const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  switch (s->format->BytesPerPixel) {
    case 2: return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    case 3: return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    default: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

TEST(SdlPaintSession, ConvertsToEachLayoutOnlyWhereItPaints) {
  const SDL_PixelFormatEnum formats[] = {SDL_PIXELFORMAT_RGB888,   SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_BGR565,
                                         SDL_PIXELFORMAT_RGB555,   SDL_PIXELFORMAT_RGB24,  SDL_PIXELFORMAT_BGR24};
  // The constant seed gives the same picture on every run, so a failing pixel can be reproduced.
  std::mt19937 random(16);
  TBitmap picture(23, 9);
  for (std::int32_t y = 0; y < picture.Height(); ++y)
    for (std::int32_t x = 0; x < picture.Width(); ++x) picture.Row(y)[x] = random() & 0xFFFFFF;
  for (const SDL_PixelFormatEnum format : formats) {
    const char* name = SDL_GetPixelFormatName(format);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 40, 12, 0, format);
    ASSERT_NE(surface, nullptr) << name;
    // Filling by pitch times height covers row padding too and gives every pixel the same starting
    // value, so the one read at 0,0, outside all the painting, stands for any unpainted pixel.
    std::memset(surface->pixels, 0x5A, static_cast<std::size_t>(surface->pitch) * surface->h);
    const std::uint32_t untouched = ReadPixel(surface, 0, 0);
    const std::optional<TPixelLayout> layout = LayoutOf(*surface->format);
    ASSERT_TRUE(layout) << name;
    const TRect rects[] = {{3, 1, 30, 11}};
    {
      // The session's block ends before the surface is read, so the checks see the result of a
      // finished session.
      TSdlPaintSession session(surface, *layout, surface->w, surface->h, rects);
      session.Fill({3, 1, 30, 11}, clOlive);
      // Picture pixel 0,0 would land at 4,1, so the first one copied is 1,1, at 5,2. The picture's
      // 23 columns end at 4 + 23 = 27, short of the 38 asked for.
      session.Copy({5, 2, 38, 11}, picture, 4, 1);  // clipped to the picture: 5..27 x 2..10
    }
    for (int y = 0; y < surface->h; ++y)
      for (int x = 0; x < surface->w; ++x) {
        std::uint32_t expected = untouched;
        const bool inFill = x >= 3 && x < 30 && y >= 1 && y < 11;
        const bool inCopy = x >= 5 && x < 27 && y >= 2 && y < 10;
        // The picture is read only inside the copy, where x - 4 and y - 1 stay within its 23 x 9
        // pixels.
        const TColor c = inCopy ? picture.Pixel(x - 4, y - 1) : clOlive;
        // TColor keeps red in its low byte. SDL_MapRGB makes the pixel opaque where the format has
        // alpha, so those layouts must come out with full alpha.
        if (inFill || inCopy) expected = SDL_MapRGB(surface->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        ASSERT_EQ(ReadPixel(surface, x, y), expected) << name << " at " << x << "," << y;
      }
    SDL_FreeSurface(surface);
  }
}

TEST(SdlPaintSession, LayoutsThatCannotBeServedAreRefused) {
  for (const SDL_PixelFormatEnum format : {SDL_PIXELFORMAT_INDEX8, SDL_PIXELFORMAT_RGB332}) {
    SDL_PixelFormat* f = SDL_AllocFormat(format);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(LayoutOf(*f)) << SDL_GetPixelFormatName(format);
    SDL_FreeFormat(f);
  }
}

// After a presentation SDL refused, what the window shows is unknown: the next session paints all of
// it; after one it took, only the rectangles asked for.
TEST(SurfacePresenter, PaintsAllAfterARefusedPresentation) {
  // The dummy driver needs no display, and the hint has to be set before the video subsystem
  // starts.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("session", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  TSurfacePresenter presenter(window);
  const TRect rects[] = {{2, 3, 10, 12}};
  const std::vector<TRect> asked(std::begin(rects), std::end(rects));
  const std::vector<TRect> all = {{0, 0, 40, 30}};
  {
    const auto session = presenter.Begin(40, 30, rects);
    ASSERT_NE(session, nullptr) << SDL_GetError();
    EXPECT_EQ(session->Rects(), asked);
    session->Fill(rects[0], clNavy);
  }
  {
    const auto session = presenter.Begin(40, 30, rects);
    ASSERT_NE(session, nullptr) << SDL_GetError();
    EXPECT_EQ(session->Rects(), asked) << "a presentation SDL took counts as refused";
    // A resize while painting leaves SDL's surface out of date: it refuses the presentation.
    SDL_SetWindowSize(window, 50, 40);
  }
  {
    // The size passed is still 40 x 30 although the window is now 50 x 40, and the full repaint
    // expected is that of the size passed.
    const auto session = presenter.Begin(40, 30, rects);
    ASSERT_NE(session, nullptr) << SDL_GetError();
    EXPECT_EQ(session->Rects(), all) << "a refused presentation counts as taken";
  }
  {
    // One full repaint that SDL accepts is enough to return to partial ones.
    const auto session = presenter.Begin(40, 30, rects);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->Rects(), asked);
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace zarn
