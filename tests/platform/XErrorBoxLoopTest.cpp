// The X error box on a real server (an Xvfb of its own, started here): its modal loop runs the
// program's step as a desktop's modal loop does, so the window behind the box is repainted while
// the box is open. A second connection plays the user: it finds the box by its caption and closes
// it through the window manager's protocol once the step has run inside it three times, or after
// ten seconds when it never does.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/x11/X11Backend.h"

extern char** environ;

namespace zarn {
namespace {

// An Xvfb on a display number of its own choosing, DISPLAY naming it while it runs.
class TXvfb {
 public:
  TXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char number[16] = {};
    for (std::size_t got = 0; got < sizeof number - 1;) {
      const ssize_t n = read(fds[0], number + got, 1);
      if (n <= 0 || number[got] == '\n') break;
      got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    if (pid_ && number[0]) {
      display_ = std::string(":") + std::strtok(number, "\n");
      setenv("DISPLAY", display_.c_str(), 1);
    }
  }
  ~TXvfb() {
    if (pid_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// The top-level window whose WM_NAME is `caption`; 0 when there is none.
xcb_window_t FindByCaption(xcb_connection_t* c, const std::string& caption) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return 0;
  xcb_window_t found = 0;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    xcb_get_property_reply_t* name = xcb_get_property_reply(
        c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (name && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                            static_cast<std::size_t>(xcb_get_property_value_length(name))) == caption)
      found = children[i];
    std::free(name);
  }
  std::free(tree);
  return found;
}

// The window's pixel at (x, y) as the server has it.
std::uint32_t PixelOf(xcb_connection_t* c, xcb_window_t window, std::int16_t x, std::int16_t y) {
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~std::uint32_t{0}), nullptr);
  std::uint32_t pixel = 0;
  if (image && xcb_get_image_data_length(image) >= 4) std::memcpy(&pixel, xcb_get_image_data(image), 4);
  std::free(image);
  return pixel & 0xFFFFFF;
}

TEST(XErrorBoxLoop, TheBoxRunsTheStepAndTheWindowBehindItIsRepainted) {
  TXvfb xvfb;
  ASSERT_FALSE(xvfb.Display().empty()) << "cannot start Xvfb";
  TX11Backend backend;
  TWindowSettings settings;
  settings.width = settings.designClientWidth = 100;
  settings.height = settings.designClientHeight = 80;
  settings.caption = "behind";
  std::int32_t width = 0, height = 0;
  const TWindowId window = backend.OpenWindow(settings, width, height);
  backend.RevealWindow(window);

  std::atomic<int> inside{0};
  int depth = 0;
  bool opened = false;
  // A grey of its own for each step inside the box.
  const auto grey = [](int n) { return static_cast<TColor>(0x101010 * n); };
  const TBackend::TLoopStep step = [&]() -> std::int64_t {
    ++depth;
    struct TLeave {
      int& depth;
      ~TLeave() { --depth; }
    } leave{depth};
    TWindowEvent event;
    while (backend.PollEvent(event)) {
    }
    if (!opened) {
      opened = true;
      backend.ShowErrorBox("the box", "a handler failed");
      return -1;
    }
    if (depth == 2 && inside < 3) {
      const TRect all{0, 0, width, height};
      const auto session = backend.PaintWindow(window, width, height, {&all, 1});
      if (session) session->Fill(all, grey(inside + 1));
      ++inside;
    }
    return backend.NowMs() + 20;
  };

  std::thread user([&] {
    xcb_connection_t* c = xcb_connect(xvfb.Display().c_str(), nullptr);
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS"), deleteWindow = Atom(c, "WM_DELETE_WINDOW");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    xcb_window_t box = 0;
    while (std::chrono::steady_clock::now() < end && (!box || inside < 3)) {
      if (!box) box = FindByCaption(c, "the box");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = box;
    close.type = protocols;
    close.data.data32[0] = deleteWindow;
    // Checked: the server has taken it before the connection goes.
    std::free(xcb_request_check(
        c, xcb_send_event_checked(c, 0, box, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close))));
    xcb_disconnect(c);
  });
  backend.RunLoop(step, kForever);
  user.join();
  EXPECT_EQ(inside, 3);
  xcb_connection_t* c = xcb_connect(xvfb.Display().c_str(), nullptr);
  EXPECT_EQ(PixelOf(c, window, 50, 40), grey(3));
  xcb_disconnect(c);
}

}  // namespace
}  // namespace zarn
