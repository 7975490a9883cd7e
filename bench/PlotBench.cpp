// The plotting component's per-point path and a whole frame against a bare clear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "app/Earthu.h"
#include "app/StartUp.h"
#include "earth/CoastLine.h"
#include "earth/DrawEarth.h"
#include "platform/Application.h"
#include "platform/headless/BitmapPaintSession.h"
#include "platform/headless/HeadlessBackend.h"
#include "plot/TDruxImage.h"

namespace zarn {
namespace {

// A component as the application sets it up for its first frame.
void FirstFrameView(TDruxImage& image) {
  image.SetBounds(0, 0, 678, 495);
  TBitmap client(678, 495);
  TBitmapPaintSession session(client);
  image.Paint(session);  // centres the origin
  image.SetScale(0.0009, 0.0009);
  const TView v = ViewOf(135, 37);
  image.SetUpVector(0, 0, 1);
  image.SetViewPoint(v.X, v.Y, v.Z);
  image.SetCenter(0, 0, 0);
  image.SetDirection(v.X, v.Y, v.Z);
}

void BM_ProjectPerPoint(benchmark::State& state) {
  TDruxImage image(nullptr);
  FirstFrameView(image);
  for (auto _ : state) {
    for (const TCoastPoint& p : CoastLine) {
      double u, v;
      image.Project(p.X, p.Y, p.Z, u, v);
      benchmark::DoNotOptimize(u);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCoastLineRecords);
}
BENCHMARK(BM_ProjectPerPoint);

void BM_943PointsThroughAllLayers(benchmark::State& state) {
  TDruxImage image(nullptr);
  FirstFrameView(image);
  image.Clear(clBlack);
  image.SetPenColor(clOlive);
  image.SetPenWidth(2);
  for (auto _ : state) {
    bool penUp = true;
    for (const TCoastPoint& p : CoastLine) {
      if (p.X == PenUpMark) {
        penUp = true;
      } else if (penUp) {
        image.MoveTo3D(p.X, p.Y, p.Z);
        penUp = false;
      } else {
        image.LineTo3D(p.X, p.Y, p.Z);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 943);
}
BENCHMARK(BM_943PointsThroughAllLayers);

// The CPU time of this thread: on a shared machine, time spent waiting for a core is not counted
// against either side of a comparison.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ThreadCpuClock, duration>;
  static time_point now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
};
using Clock = ThreadCpuClock;

// The globe's application on the headless backend after its first tick, drawing the frames of a
// turn one after another as the program does (one degree of longitude per frame).
class TTurningGlobe {
 public:
  TTurningGlobe() {
    StartUp(app_);
    app_.RunFor(50);
    for (int lon = 0; lon < 360; ++lon) views_.push_back(ViewOf(lon, 37));
  }
  ~TTurningGlobe() { Form1 = nullptr; }
  TDruxImage& Image() { return *Form1->DruxImage1; }
  void DrawNext() {
    const TView& v = views_[frame_++ % views_.size()];
    Image().SetUpVector(0, 0, v.UpZ);
    DrawEarth(v.X, v.Y, v.Z);
  }

 private:
  THeadlessBackend backend_;
  TApplication app_{backend_};
  std::vector<TView> views_;
  std::size_t frame_ = 0;
};

// Frames in a row, as the program draws them while it turns (one degree of longitude per frame),
// against two yardsticks over the same 678 x 495 pixels in the same run: a plain std::fill of every
// pixel, and the canvas's own clear of the whole picture (each clear changes the colour, so neither
// can skip pixels).
void BM_FrameAgainstClear(benchmark::State& state) {
  TTurningGlobe globe;
  TDruxImage& image = globe.Image();
  const auto f0 = Clock::now();
  for (auto _ : state) globe.DrawNext();
  const double frameUs =
      std::chrono::duration<double, std::micro>(Clock::now() - f0).count() / static_cast<double>(state.iterations());
  // The two yardsticks in alternating blocks, after a warm-up of each, so that both meet the same
  // state of the caches and the machine.
  std::vector<TColor> pixels(static_cast<std::size_t>(image.Picture()->Width()) * image.Picture()->Height());
  Clock::duration fillTime{}, clearTime{};
  const int blocks = 21, perBlock = 100;
  for (int block = 0; block < blocks; ++block) {
    const auto p0 = Clock::now();
    for (int i = 0; i < perBlock; ++i) {
      std::fill(pixels.begin(), pixels.end(), i % 2 ? clBlack : clBlue);
      benchmark::ClobberMemory();
    }
    const auto t0 = Clock::now();
    for (int i = 0; i < perBlock; ++i) image.Clear(i % 2 ? clBlack : clBlue);
    const auto t1 = Clock::now();
    if (block == 0) continue;  // warm-up
    fillTime += t0 - p0;
    clearTime += t1 - t0;
  }
  benchmark::DoNotOptimize(pixels.data());
  const double rounds = (blocks - 1) * perBlock;
  const double fillUs = std::chrono::duration<double, std::micro>(fillTime).count() / rounds;
  const double clearUs = std::chrono::duration<double, std::micro>(clearTime).count() / rounds;
  state.counters["fill_us"] = fillUs;
  state.counters["clear_us"] = clearUs;
  state.counters["frame_us"] = frameUs;
  state.counters["frame_per_fill"] = frameUs / fillUs;
  state.counters["clear_per_fill"] = clearUs / fillUs;
}
BENCHMARK(BM_FrameAgainstClear)->Unit(benchmark::kMicrosecond);

// Frames as the running program meets them: between two ticks it sleeps 50 ms while the X server
// and others run, so the picture and the tables are no longer in the caches. Other memory (16 MiB,
// more than the caches hold) is written between frames, outside the timing.
// Its yardstick, BM_ClearAfterOtherWork, is one clear of the whole picture met the same way (each
// clear changes the colour, so none can skip pixels).
template <class Work>
void AfterOtherWork(benchmark::State& state, Work&& work) {
  std::vector<std::uint64_t> other(std::size_t{2} << 20);
  std::uint64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(other.begin(), other.end(), ++round);
    benchmark::ClobberMemory();
    state.ResumeTiming();
    work(round);
  }
}

void BM_FrameAfterOtherWork(benchmark::State& state) {
  TTurningGlobe globe;
  AfterOtherWork(state, [&](std::uint64_t) { globe.DrawNext(); });
}
BENCHMARK(BM_FrameAfterOtherWork)->Unit(benchmark::kMicrosecond);

void BM_ClearAfterOtherWork(benchmark::State& state) {
  TTurningGlobe globe;
  AfterOtherWork(state, [&](std::uint64_t round) { globe.Image().Clear(round % 2 ? clBlack : clBlue); });
}
BENCHMARK(BM_ClearAfterOtherWork)->Unit(benchmark::kMicrosecond);

// The program's ticks on the headless backend: per tick, the pixels that differ from the picture
// the window showed before, the pixels of the tiles that the form hands to the backend to show, and
// their rectangles; also the largest ratio of any tick.
void BM_TickChanges(benchmark::State& state) {
  THeadlessBackend backend;
  TApplication app{backend};
  StartUp(app);
  app.RunFor(100);
  const THeadlessBackend::Window& window = backend.WindowAt(Form1->Window());
  TBitmap before = *window.shown;
  double changed = 0, shown = 0, rects = 0, worst = 0;
  for (auto _ : state) {
    const std::int64_t presented = window.presentedPixels;
    app.RunFor(50);
    state.PauseTiming();
    std::int64_t differing = 0;
    for (std::size_t i = 0; i < before.Pixels().size(); ++i)
      differing += before.Pixels()[i] != window.shown->Pixels()[i];
    before = *window.shown;
    changed += static_cast<double>(differing);
    shown += static_cast<double>(window.presentedPixels - presented);
    rects += static_cast<double>(window.lastPresented.size());
    if (differing > 0) worst = std::max(worst, static_cast<double>(window.presentedPixels - presented) / differing);
    state.ResumeTiming();
  }
  Form1 = nullptr;
  const double ticks = static_cast<double>(state.iterations());
  state.counters["changed_px"] = changed / ticks;
  state.counters["shown_px"] = shown / ticks;
  state.counters["rects"] = rects / ticks;
  state.counters["shown_per_changed"] = shown / changed;
  state.counters["worst_tick"] = worst;
}
BENCHMARK(BM_TickChanges)->Iterations(360)->Unit(benchmark::kMicrosecond);

// Taking a frame's changes from the canvas as tiles (what the form does before each repaint).
void BM_TakeChanges(benchmark::State& state) {
  TTurningGlobe globe;
  std::vector<TRect> rects;
  globe.Image().Canvas().TakeChanges(rects);
  for (auto _ : state) {
    state.PauseTiming();
    globe.DrawNext();
    state.ResumeTiming();
    globe.Image().Canvas().TakeChanges(rects);
  }
}
BENCHMARK(BM_TakeChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarn

BENCHMARK_MAIN();
