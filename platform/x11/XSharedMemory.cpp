#include "platform/x11/XSharedMemory.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace zarn {
namespace {

// Whether the connection is a local socket: descriptors pass only there, and a server reached
// otherwise may be on another machine.
bool Local(xcb_connection_t* c) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

// The proof's pixels: a row of a 64-pixel bitmap, each bit of it a pixel.
constexpr std::uint16_t kProofBits = 64;
constexpr std::size_t kProofBytes = kProofBits / 8;

}  // namespace

TXSharedMemory::TOffer TXSharedMemory::OfferOf(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (!shm || !shm->present) return {};
  xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  if (!version) return {};
  TOffer offer;
  const bool descriptors = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
  // A server that takes descriptors is never given a segment's number; over TCP it is given nothing.
  if (Local(c)) offer.way = descriptors ? TWay::Descriptor : TWay::SystemV;
  offer.pixmaps =
      offer.way != TWay::None && version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
  std::free(version);
  return offer;
}

std::unique_ptr<TXSharedMemory> TXSharedMemory::Create(const TXConnectionPtr& connection, TWay way, std::size_t bytes,
                                                       bool serverWrites, xcb_drawable_t drawable) {
  xcb_connection_t* c = connection->get();
  // Room for the proof, whatever the memory is for.
  bytes = std::max(bytes, kProofBytes * 2);
  std::unique_ptr<TXSharedMemory> memory;
  if (way == TWay::Descriptor) {
    const int fd = memfd_create("zarn-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    void* data = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
      data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (data == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    // The server maps it too: its size stays.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    memory.reset(new TXSharedMemory(connection, static_cast<std::uint8_t*>(data), bytes, false));
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    // xcb closes the descriptor once it is sent.
    if (!Accepted(c, xcb_shm_attach_fd_checked(c, segment, fd, serverWrites ? 0 : 1))) return nullptr;
    memory->segment_ = segment;
    return memory;
  }
  if (way != TWay::SystemV) return nullptr;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* data = shmat(id, nullptr, 0);
  // Marked for removal at once: it goes when both sides have let it go, whenever and however this
  // process ends. (Linux lets the server attach a segment so marked.)
  shmctl(id, IPC_RMID, nullptr);
  if (data == reinterpret_cast<void*>(-1)) return nullptr;
  memory.reset(new TXSharedMemory(connection, static_cast<std::uint8_t*>(data), bytes, true));
  const xcb_shm_seg_t segment = xcb_generate_id(c);
  // A server on another machine, or one that may not read this process's memory, refuses it.
  if (!Accepted(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), serverWrites ? 0 : 1))) {
    return nullptr;
  }
  memory->segment_ = segment;
  if (!memory->Proven(serverWrites, drawable)) return nullptr;
  return memory;
}

bool TXSharedMemory::Proven(bool serverWrites, xcb_drawable_t drawable) const {
  xcb_connection_t* c = connection_->get();
  // Random bits of ours, put by the server from the segment into a bitmap and read back through
  // the connection: the segment the server found is this one. Only then does the server write
  // into it: the bits put back, over their complement.
  std::uint8_t bits[kProofBytes];
  std::random_device random;
  for (std::uint8_t& b : bits) b = static_cast<std::uint8_t>(random());
  std::memcpy(data_, bits, kProofBytes);
  const xcb_pixmap_t bitmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, bitmap, drawable, kProofBits, 1);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, bitmap, 0, nullptr);
  // Checked: a segment found that is smaller than the proof is refused, and that error is no event
  // for the backend.
  bool proven = Accepted(c, xcb_shm_put_image_checked(c, bitmap, gc, kProofBits, 1, 0, 0, kProofBits, 1, 0, 0, 1,
                                                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0));
  if (proven) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, bitmap, 0, 0, kProofBits, 1, ~std::uint32_t{0}), nullptr);
    proven = image && static_cast<std::size_t>(xcb_get_image_data_length(image)) >= kProofBytes &&
             std::memcmp(xcb_get_image_data(image), bits, kProofBytes) == 0;
    std::free(image);
  }
  if (proven && serverWrites) {
    for (std::size_t i = 0; i < kProofBytes; ++i) data_[kProofBytes + i] = static_cast<std::uint8_t>(~bits[i]);
    xcb_generic_error_t* error = nullptr;
    xcb_shm_get_image_reply_t* written =
        xcb_shm_get_image_reply(c,
                                xcb_shm_get_image(c, bitmap, 0, 0, kProofBits, 1, ~std::uint32_t{0},
                                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, kProofBytes),
                                &error);
    proven = written && std::memcmp(data_ + kProofBytes, bits, kProofBytes) == 0;
    std::free(written);
    std::free(error);
  }
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, bitmap);
  std::memset(data_, 0, kProofBytes * 2);
  return proven;
}

TXSharedMemory::~TXSharedMemory() {
  xcb_connection_t* c = connection_->get();
  if (segment_) {
    xcb_shm_detach(c, segment_);
    xcb_flush(c);
  }
  if (systemV_) {
    shmdt(data_);
  } else {
    munmap(data_, size_);
  }
}

}  // namespace zarn
