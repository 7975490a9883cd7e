// An X server scripted for tests, on the other end of a socket pair: one 24-bit true-colour screen,
// optionally MIT-SHM of a given version over System V segments, and a thread that answers the
// requests that have replies. Bitmaps (pixmaps of depth 1) keep the first 8 bytes put into them;
// nothing is drawn anywhere else. The test may send events of the server's own, and hold the
// replies back to put something before them.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarn {

// The MIT-SHM that the scripted server offers.
struct TScriptedShm {
  std::uint16_t minor = 0;  // of version 1.minor; no MIT-SHM when 0
  bool sharedPixmaps = false;
  // The segment that a number names in the server's namespace (its own by default).
  std::function<int(int)> resolve = [](int id) { return id; };
};

class TScriptedXServer {
 public:
  static constexpr std::uint8_t kShmOpcode = 130;
  using TShm = TScriptedShm;

  explicit TScriptedXServer(TShm shm = {}) : shm_(std::move(shm)) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
      server_ = ends[0];
      client_ = ends[1];
    }
  }
  ~TScriptedXServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& [segment, address] : attached_) shmdt(address);
    close(server_);
  }

  // A connection to this server, served from now on (the connection closes its end).
  xcb_connection_t* Connect() {
    thread_ = std::thread([this] {
      std::uint8_t request[12];  // the client's setup, without authorisation
      if (read(server_, request, sizeof request) == sizeof request) WriteSetup();
      Serve();
    });
    return xcb_connect_to_fd(client_, nullptr);
  }

  static xcb_visualtype_t Visual() {
    xcb_visualtype_t v{};
    v.visual_id = 0x21;
    v._class = XCB_VISUAL_CLASS_TRUE_COLOR;
    v.bits_per_rgb_value = 8;
    v.colormap_entries = 256;
    v.red_mask = 0xFF0000;
    v.green_mask = 0xFF00;
    v.blue_mask = 0xFF;
    return v;
  }
  static constexpr xcb_window_t kWindow = 0x200001;
  static constexpr xcb_colormap_t kColormap = 0x20;

  // The requests served so far (each as the client wrote it, the major opcode first), once
  // everything the client has written has been read; the list starts again.
  std::vector<std::vector<std::uint8_t>> Received() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        int unread = 0;
        ioctl(server_, FIONREAD, &unread);
        if (unread == 0 && pending_.empty()) return std::exchange(requests_, {});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // An event sent now, ahead of any reply not yet written (an event is 32 bytes).
  template <class T>
  void SendEvent(const T& event) {
    static_assert(sizeof event == 32);
    std::lock_guard lock(mutex_);
    Write(&event, sizeof event);
  }
  // The replies to the requests served from now on wait until SendHeldReplies writes them.
  void HoldReplies() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void SendHeldReplies() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    Write(held_.data(), held_.size());
    held_.clear();
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd fd{server_, POLLIN, 0};
      if (poll(&fd, 1, 10) <= 0) continue;
      std::lock_guard lock(mutex_);
      std::uint8_t buffer[65536];
      const ssize_t got = read(server_, buffer, sizeof buffer);
      if (got <= 0) return;
      pending_.insert(pending_.end(), buffer, buffer + got);
      std::size_t at = 0;
      for (;;) {
        if (pending_.size() - at < 4) break;
        std::uint16_t units;
        std::memcpy(&units, &pending_[at + 2], 2);
        const std::size_t bytes = std::size_t{units} * 4;
        if (bytes == 0 || pending_.size() - at < bytes) break;
        ++sequence_;
        requests_.emplace_back(pending_.begin() + static_cast<std::ptrdiff_t>(at),
                               pending_.begin() + static_cast<std::ptrdiff_t>(at + bytes));
        Handle(&pending_[at]);
        at += bytes;
      }
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }

  template <class T>
  T As(const std::uint8_t* request) {
    T r;
    std::memcpy(&r, request, sizeof r);
    return r;
  }

  void Handle(const std::uint8_t* request) {
    switch (request[0]) {
      case XCB_QUERY_EXTENSION: {
        const auto q = As<xcb_query_extension_request_t>(request);
        const std::string name(reinterpret_cast<const char*>(request) + sizeof q, q.name_len);
        xcb_query_extension_reply_t reply{};
        if (name == "MIT-SHM" && shm_.minor) {
          reply.present = 1;
          reply.major_opcode = kShmOpcode;
          reply.first_event = 90;
          reply.first_error = 150;
        }
        Reply(reply);
        return;
      }
      case XCB_GET_INPUT_FOCUS: Reply(xcb_get_input_focus_reply_t{}); return;
      case XCB_CREATE_PIXMAP: {
        const auto q = As<xcb_create_pixmap_request_t>(request);
        if (q.depth == 1) bitmaps_[q.pid] = {};
        return;
      }
      case XCB_GET_IMAGE: {
        const auto q = As<xcb_get_image_request_t>(request);
        xcb_get_image_reply_t reply{};
        reply.depth = 1;
        reply.length = 2;
        Reply(reply, bitmaps_[q.drawable]);
        return;
      }
      case kShmOpcode: HandleShm(request); return;
      default: return;
    }
  }

  void HandleShm(const std::uint8_t* request) {
    switch (request[1]) {
      case XCB_SHM_QUERY_VERSION: {
        xcb_shm_query_version_reply_t reply{};
        reply.shared_pixmaps = shm_.sharedPixmaps;
        reply.major_version = 1;
        reply.minor_version = shm_.minor;
        reply.pixmap_format = XCB_IMAGE_FORMAT_Z_PIXMAP;
        Reply(reply);
        return;
      }
      case XCB_SHM_ATTACH: {
        const auto q = As<xcb_shm_attach_request_t>(request);
        void* address = shmat(shm_.resolve(static_cast<int>(q.shmid)), nullptr, 0);
        if (address != reinterpret_cast<void*>(-1)) attached_[q.shmseg] = static_cast<std::uint8_t*>(address);
        return;
      }
      case XCB_SHM_DETACH: {
        const auto q = As<xcb_shm_detach_request_t>(request);
        if (attached_.count(q.shmseg)) shmdt(attached_[q.shmseg]);
        attached_.erase(q.shmseg);
        return;
      }
      case XCB_SHM_PUT_IMAGE: {
        const auto q = As<xcb_shm_put_image_request_t>(request);
        if (bitmaps_.count(q.drawable) && attached_.count(q.shmseg)) {
          std::memcpy(bitmaps_[q.drawable].data(), attached_[q.shmseg] + q.offset, 8);
        }
        return;
      }
      case XCB_SHM_GET_IMAGE: {
        const auto q = As<xcb_shm_get_image_request_t>(request);
        if (bitmaps_.count(q.drawable) && attached_.count(q.shmseg)) {
          std::memcpy(attached_[q.shmseg] + q.offset, bitmaps_[q.drawable].data(), 8);
        }
        xcb_shm_get_image_reply_t reply{};
        reply.depth = 1;
        reply.size = 8;
        Reply(reply);
        return;
      }
      default: return;
    }
  }

  // A reply to the request being handled: 32 bytes at least, then `data`.
  template <class T>
  void Reply(T reply, const std::array<std::uint8_t, 8>& data = {}) {
    static_assert(sizeof reply <= 32);
    std::uint8_t bytes[40] = {};
    reply.response_type = 1;
    reply.sequence = static_cast<std::uint16_t>(sequence_);
    std::memcpy(bytes, &reply, sizeof reply);
    std::uint32_t units;
    std::memcpy(&units, bytes + 4, 4);
    std::memcpy(bytes + 32, data.data(), data.size());
    if (holding_)
      held_.insert(held_.end(), bytes, bytes + 32 + units * 4);
    else
      Write(bytes, 32 + units * 4);
  }
  void Write(const void* data, std::size_t bytes) {
    for (std::size_t done = 0; done < bytes;) {
      const ssize_t n = write(server_, static_cast<const char*>(data) + done, bytes - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  void WriteSetup() {
    xcb_format_t format{};
    format.depth = 24;
    format.bits_per_pixel = 32;
    format.scanline_pad = 32;
    xcb_format_t bitmap{};
    bitmap.depth = 1;
    bitmap.bits_per_pixel = 1;
    bitmap.scanline_pad = 32;
    const xcb_visualtype_t visual = Visual();
    xcb_depth_t depth{};
    depth.depth = 24;
    depth.visuals_len = 1;
    xcb_screen_t screen{};
    screen.root = 0x100;
    screen.default_colormap = kColormap;
    screen.width_in_pixels = 1024;
    screen.height_in_pixels = 768;
    screen.root_visual = visual.visual_id;
    screen.root_depth = 24;
    screen.allowed_depths_len = 1;
    const char vendor[4] = {'t', 'e', 's', 't'};
    xcb_setup_t setup{};
    setup.status = 1;
    setup.protocol_major_version = 11;
    setup.resource_id_base = 0x200000;
    setup.resource_id_mask = 0x1FFFFF;
    setup.vendor_len = sizeof vendor;
    setup.maximum_request_length = 0xFFFF;
    setup.roots_len = 1;
    setup.pixmap_formats_len = 2;
    setup.bitmap_format_scanline_unit = 32;
    setup.bitmap_format_scanline_pad = 32;
    setup.min_keycode = 8;
    setup.max_keycode = 255;
    std::uint8_t bytes[256];
    std::size_t size = 0;
    const auto add = [&bytes, &size](const auto& part) {
      std::memcpy(bytes + size, &part, sizeof part);
      size += sizeof part;
    };
    add(setup);
    add(vendor);
    add(format);
    add(bitmap);
    add(screen);
    add(depth);
    add(visual);
    const auto units = static_cast<std::uint16_t>((size - 8) / 4);
    std::memcpy(bytes + 6, &units, 2);
    Write(bytes, size);
  }

  TShm shm_;
  int server_ = -1, client_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::vector<std::uint8_t> pending_;
  std::vector<std::vector<std::uint8_t>> requests_;
  bool holding_ = false;
  std::vector<std::uint8_t> held_;  // replies, in order
  std::uint32_t sequence_ = 0;
  std::map<xcb_pixmap_t, std::array<std::uint8_t, 8>> bitmaps_;
  std::map<xcb_shm_seg_t, std::uint8_t*> attached_;
};

}  // namespace zarn
