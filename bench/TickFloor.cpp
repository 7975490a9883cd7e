// The running program with its frames taken out: the window, the 50 ms timer and the showing of
// what a tick changed are the program's own, but after the first frame a tick changes one pixel
// ("pixel", the default) or nothing ("nothing"). Measured as the program is (measure_window.py),
// it gives what a tick costs the program and the X server beyond the drawing of a frame: the floor
// under any cheaper frame.
#include <cstdio>
#include <cstring>

#include "app/Earthu.h"
#include "app/StartUp.h"
#include "platform/Application.h"
#include "platform/x11/X11Backend.h"

int main(int argc, char** argv) {
  using namespace zarn;
  const bool pixel = argc < 2 || std::strcmp(argv[1], "pixel") == 0;
  if (argc > 2 || (!pixel && std::strcmp(argv[1], "nothing") != 0)) {
    std::fputs("usage: zarn_tick_floor [pixel|nothing]\n", stderr);
    return 2;
  }
  TX11Backend backend;
  TApplication application(backend);
  StartUp(application);
  TTimer& timer = *Form1->Timer1;
  const TNotifyEvent frame = timer.OnTimer;
  int ticks = 0;
  timer.OnTimer = [&](TObject* sender) {
    if (ticks++ == 0) return frame(sender);  // one whole frame, for the measuring script to see
    if (pixel) Form1->DruxImage1->Canvas().SetPixel(0, 0, ticks % 2 ? clWhite : clBlack);
  };
  Application->Run();
  return 0;
}
