// Frames of the globe, checked through their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "earth/CoastLine.h"
#include "earth/DrawEarth.h"
#include "tests/app/GlobeFixture.h"

namespace zarn {
namespace {

// Where a point of the globe lands in the first frame (centre 135 E, 37 N, north up), by the
// orthographic projection worked out independently of the plotting layers.
struct Projected {
  double px, py;
  bool nearSide;
};
Projected FirstFrame(const TCoastPoint& p) {
  const double k = std::numbers::pi / 180, lon = 135 * k, lat = 37 * k;
  const double e[3] = {-std::sin(lon), std::cos(lon), 0};
  const double n[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
  const double v[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  const double u = p.X * e[0] + p.Y * e[1], w = p.X * n[0] + p.Y * n[1] + p.Z * n[2];
  return {339 + 0.018 * u, 247 - 0.018 * w, p.X * v[0] + p.Y * v[1] + p.Z * v[2] >= 0};
}

TEST_F(GlobeTest, FirstFrame) {
  Tick();
  const TBitmap& shown = Shown();
  EXPECT_EQ(shown.Width(), 678);
  EXPECT_EQ(shown.Height(), 495);
  EXPECT_EQ(shown.Pixel(339, 247), clBlue);  // centre pixel
  // The outline, 1 pixel wide on the first frame: its rightmost point and nothing beside it.
  EXPECT_EQ(shown.Pixel(519, 247), clBlue);
  EXPECT_EQ(shown.Pixel(520, 247), clBlack);
  EXPECT_EQ(shown.Pixel(159, 247), clBlue);
  EXPECT_EQ(shown.Pixel(339, 67), clBlue);
  EXPECT_EQ(shown.Pixel(339, 427), clBlue);
  // Only the four colours, and black outside the globe.
  std::set<TColor> colours(shown.Pixels().begin(), shown.Pixels().end());
  EXPECT_EQ(colours, (std::set<TColor>{clBlack, clBlue, clOlive, clNavy}));
  for (int y = 0; y < shown.Height(); ++y) {
    for (int x = 0; x < shown.Width(); ++x) {
      if (std::hypot(x - 339, y - 247) > 183) {
        ASSERT_EQ(shown.Pixel(x, y), clBlack) << x << "," << y;
      }
    }
  }
}

// The pen and the end point of every line of one frame, in drawing order.
struct DrawnLine {
  TPen pen;
  TPoint end;
};

// The globe's plotting component with its drawing calls watched on their way to it: the pen and the
// canvas's position after each coast line, and how many calls of each kind there were.
class TWatchedImage {
 public:
  explicit TWatchedImage(TDruxImage& image) : image_(image) {}

  std::vector<DrawnLine> lines;
  int clears = 0, circles = 0, plots = 0, moves = 0;

  void Clear(TColor color) { ++clears, image_.Clear(color); }
  void SetViewPoint(double x, double y, double z) { image_.SetViewPoint(x, y, z); }
  void SetCenter(double x, double y, double z) { image_.SetCenter(x, y, z); }
  void SetDirection(double x, double y, double z) { image_.SetDirection(x, y, z); }
  void SetPenStyle(TPenStyle style) { image_.SetPenStyle(style); }
  void SetPenColor(TColor color) { image_.SetPenColor(color); }
  void SetPenWidth(std::int32_t width) { image_.SetPenWidth(width); }
  void SetBrushColor(TColor color) { image_.SetBrushColor(color); }
  void SetBrushStyle(TBrushStyle style) { image_.SetBrushStyle(style); }
  void Circle(double x, double y, double radius) { ++circles, image_.Circle(x, y, radius); }
  void PlotTransformed(double x, double y) { ++plots, image_.PlotTransformed(x, y); }
  void MoveTo3D(double x, double y, double z) { ++moves, image_.MoveTo3D(x, y, z); }
  void LineTo3D(double x, double y, double z) {
    image_.LineTo3D(x, y, z);
    lines.push_back({image_.Canvas().Pen, image_.Canvas().PenPos()});
  }

 private:
  TDruxImage& image_;
};

std::vector<DrawnLine> RecordLines(double X, double Y, double Z) {
  TWatchedImage watched(*Form1->DruxImage1);
  DrawEarthOn(watched, X, Y, Z);
  return watched.lines;
}

// The records that end a line: every point but the first of each outline.
std::vector<int> LineRecords() {
  std::vector<int> records;
  bool penUp = true;
  for (int i = 0; i < kCoastLineRecords; ++i) {
    if (CoastLine[i].X == PenUpMark)
      penUp = true;
    else if (penUp)
      penUp = false;
    else
      records.push_back(i);
  }
  return records;
}

TEST_F(GlobeTest, EachLineEndsAtItsPointWithThePenOfItsSide) {
  Tick();
  const TView view = ViewOf(135, 37);
  const std::vector<DrawnLine> lines = RecordLines(view.X, view.Y, view.Z);
  const std::vector<int> records = LineRecords();
  ASSERT_EQ(lines.size(), 910u);
  ASSERT_EQ(records.size(), 910u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Projected p = FirstFrame(CoastLine[records[k]]);
    const DrawnLine& line = lines[k];
    EXPECT_NEAR(line.end.X, p.px, 0.51) << records[k];
    EXPECT_NEAR(line.end.Y, p.py, 0.51) << records[k];
    if (p.nearSide) {
      EXPECT_EQ(line.pen.Color, clOlive) << records[k];
      EXPECT_EQ(line.pen.Style, TPenStyle::psSolid) << records[k];
      EXPECT_EQ(line.pen.Width, 2) << records[k];
    } else {
      EXPECT_EQ(line.pen.Color, clNavy) << records[k];
      EXPECT_EQ(line.pen.Style, TPenStyle::psDot) << records[k];
      EXPECT_EQ(line.pen.Width, 1) << records[k];
    }
  }
  EXPECT_EQ(Form1->DruxImage1->Canvas().Brush.Color, clBlue);
  EXPECT_EQ(Form1->DruxImage1->Canvas().Brush.Style, TBrushStyle::bsSolid);
}

TEST_F(GlobeTest, NearSideLinesAreTwoPixelsWideAndFarSideLinesAreDotted) {
  Tick();
  const TBitmap& b = Picture();
  // Record 830 and 831 lie on Honshu, near the centre: an olive band two pixels thick.
  int olive = 0, navy = 0, blueBetween = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x + 2 < b.Width(); ++x) {
      olive += b.Pixel(x, y) == clOlive;
      if (b.Pixel(x, y) == clNavy) {
        ++navy;
        blueBetween += b.Pixel(x + 1, y) == clBlue || (y + 1 < b.Height() && b.Pixel(x, y + 1) == clBlue);
      }
    }
  EXPECT_GT(navy, 300);
  EXPECT_GT(blueBetween, navy / 2);  // dots alternate with the brush's blue
  // A horizontal-ish olive line has two olive pixels in some column next to each other.
  int thick = 0;
  for (int y = 1; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) thick += b.Pixel(x, y) == clOlive && b.Pixel(x, y - 1) == clOlive;
  EXPECT_GT(thick, olive / 4);
}

TEST_F(GlobeTest, TheOutlineTakesThePenWidthThePreviousFrameLeft) {
  Tick();
  EXPECT_EQ(Picture().Pixel(520, 247), clBlack);
  EXPECT_EQ(Form1->DruxImage1->Canvas().Pen.Width, 2);  // record 974 was on the near side
  Tick();
  EXPECT_EQ(Picture().Pixel(519, 247), clBlue);
  EXPECT_EQ(Picture().Pixel(520, 247), clBlue);  // the second frame's outline is 2 pixels wide
}

TEST_F(GlobeTest, FrameMakesOneLinePerSegment) {
  Tick();
  TWatchedImage watched(*Form1->DruxImage1);
  DrawEarthOn(watched, 1, 0, 0);
  EXPECT_EQ(watched.clears, 1);
  EXPECT_EQ(watched.circles, 1);  // the outline
  EXPECT_EQ(watched.plots, 1);    // the centre
  EXPECT_EQ(watched.moves, 33);   // one for each outline of the coasts
  EXPECT_EQ(watched.lines.size(), 910u);
}

TEST_F(GlobeTest, APointOnTheLimbIsNearSide) {
  Tick();
  Form1->DruxImage1->SetUpVector(0, 0, 1);
  const std::vector<DrawnLine> lines = RecordLines(1, 0, 0);
  const std::vector<int> records = LineRecords();
  // Record 67 (0, -2756, 9613) is at right angles to the view (1, 0, 0): u = y, v = z.
  const std::size_t k = std::find(records.begin(), records.end(), 67) - records.begin();
  ASSERT_LT(k, lines.size());
  EXPECT_EQ(lines[k].pen.Color, clOlive);
  EXPECT_EQ(lines[k].pen.Style, TPenStyle::psSolid);
  EXPECT_EQ(lines[k].pen.Width, 2);
  EXPECT_EQ(lines[k].end, (TPoint{289, 74}));
}

TEST_F(GlobeTest, TasmaniaIsDrawnTwiceTheSameWay) {
  Tick();
  const TView view = ViewOf(135, 37);
  const std::vector<DrawnLine> lines = RecordLines(view.X, view.Y, view.Z);
  const std::vector<int> records = LineRecords();
  const std::size_t first = std::find(records.begin(), records.end(), 461) - records.begin();
  const std::size_t second = std::find(records.begin(), records.end(), 469) - records.begin();
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(lines[first + k].end, lines[second + k].end);
    EXPECT_EQ(lines[first + k].pen.Color, lines[second + k].pen.Color);
  }
  EXPECT_EQ(second, first + 6);  // the second copy's lines follow the first's at once
}

TEST_F(GlobeTest, AnErrorInTheFrameIsShownAndTheProgramGoesOn) {
  Tick();
  // A zero view vector makes the view raise; the tick's error reaches the loop's message box.
  Form1->Timer1->OnTimer = [](TObject*) { DrawEarth(0, 0, 0); };
  Tick();
  ASSERT_EQ(backend.ErrorMessages().size(), 1u);
  EXPECT_EQ(backend.ErrorMessages()[0], "Zarn: Invalid floating point operation.");
  for (TColor c : Picture().Pixels()) ASSERT_EQ(c, clBlack);  // cleared before the error
  EXPECT_FALSE(app.Terminated());
}

TEST_F(GlobeTest, ResizingKeepsThePictureAndRecentresTheOrigin) {
  Tick();
  backend.Resize(800, 600);
  Tick();
  EXPECT_EQ(Form1->DruxImage1->Origin(), (TPoint{400, 300}));
  EXPECT_EQ(Picture().Width(), 678);
  EXPECT_EQ(Shown().Width(), 800);
  EXPECT_EQ(Picture().Pixel(400, 300), clBlue);  // the next frame is centred on the new origin
  // Beside the picture and below it the form's colour shows, every pixel of it.
  std::int64_t wrong = 0;
  for (std::int32_t y = 0; y < 600; ++y) {
    for (std::int32_t x = y < 495 ? 678 : 0; x < 800; ++x) wrong += Shown().Pixel(x, y) != clBtnFace;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Shown().Pixel(677, 494), Picture().Pixel(677, 494));
}

}  // namespace
}  // namespace zarn
