// tick_probe.exe: the Windows backend's event loop with one 50 ms timer and nothing drawn, as the
// program's loop runs it: prints how far apart the ticks came (on the backend's clock and the
// performance counter) and the process's CPU per tick. For measuring under wine or on Windows:
//   wine /abs/path/tick_probe.exe [ticks]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Application.h"
#include "platform/Timer.h"
#include "platform/win32/Win32Backend.h"

namespace {

double Seconds(const FILETIME& t) {
  return static_cast<double>(static_cast<unsigned long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7;
}

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

double CounterMs() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarn;
  const int ticks = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
  TWin32Backend backend(GetModuleHandleW(nullptr));
  TApplication application(backend);
  std::vector<double> at;
  double cpuStart = 0;
  auto* timer = new TTimer(&application);
  timer->SetInterval(50);
  timer->OnTimer = [&](TObject*) {
    if (at.empty()) cpuStart = ProcessCpuSeconds();
    at.push_back(CounterMs());
    if (static_cast<int>(at.size()) > ticks) application.Terminate();
  };
  timer->SetEnabled(true);
  application.Run();
  const double cpu = ProcessCpuSeconds() - cpuStart;
  std::vector<double> gaps;
  for (std::size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);
  double mean = 0, square = 0;
  for (double g : gaps) mean += g;
  mean /= static_cast<double>(gaps.size());
  for (double g : gaps) square += (g - mean) * (g - mean);
  const auto [low, high] = std::minmax_element(gaps.begin(), gaps.end());
  std::printf("timer: %s\n", backend.HighResolutionTimer() ? "high-resolution waitable timer"
                                                           : "timeBeginPeriod(1) and message-wait timeouts");
  std::printf("%zu tick intervals: mean %.3f ms, standard deviation %.3f ms, min %.3f ms, max %.3f ms\n", gaps.size(),
              mean, std::sqrt(square / static_cast<double>(gaps.size())), *low, *high);
  std::printf("process CPU: %.1f us per tick (loop alone, nothing drawn)\n",
              cpu * 1e6 / static_cast<double>(gaps.size()));
  return 0;
}
