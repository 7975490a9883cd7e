// Memory that this process shares with the X server (MIT-SHM), given to the server so that it
// cannot take another process's memory for it:
//
// - by descriptor (a memfd), wherever the server offers it (MIT-SHM 1.2) on a local connection;
//   where the server refuses the descriptor, nothing is shared;
// - as a System V segment only where the server cannot take descriptors. The server finds a
//   segment by its number in its own IPC namespace, which need not be this process's (a container
//   that shares the X socket but not IPC): the same number may name a segment of another process
//   there. A segment is trusted only once the server has read a value of ours from it (nothing is
//   written into a segment before that) and, where the server writes it, written one back.
//
// Over TCP nothing is shared.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/x11/XConnection.h"

namespace zarn {

class TXSharedMemory {
 public:
  enum class TWay : std::uint8_t { None, Descriptor, SystemV };
  // What the server offers: how memory is given to it, and whether it makes pixmaps of it.
  struct TOffer {
    TWay way = TWay::None;
    bool pixmaps = false;  // of the layout of its images (ZPixmap)
  };
  static TOffer OfferOf(xcb_connection_t* c);

  // Memory of at least `bytes`, zeroed, that the server has attached (read-only unless
  // `serverWrites`); null where the server refuses it or does not see it. `drawable` is one of the
  // screen the memory is for.
  static std::unique_ptr<TXSharedMemory> Create(const TXConnectionPtr& connection, TWay way, std::size_t bytes,
                                                bool serverWrites, xcb_drawable_t drawable);
  // The server lets go of the memory.
  ~TXSharedMemory();
  TXSharedMemory(const TXSharedMemory&) = delete;
  TXSharedMemory& operator=(const TXSharedMemory&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // The server's name for it.
  xcb_shm_seg_t Segment() const { return segment_; }

 private:
  TXSharedMemory(TXConnectionPtr connection, std::uint8_t* data, std::size_t size, bool systemV)
      : connection_(std::move(connection)), data_(data), size_(size), systemV_(systemV) {}
  // Whether the server reads and writes this memory and no other.
  bool Proven(bool serverWrites, xcb_drawable_t drawable) const;

  TXConnectionPtr connection_;
  std::uint8_t* data_;
  std::size_t size_;
  bool systemV_;
  xcb_shm_seg_t segment_ = 0;  // 0 until attached
};

}  // namespace zarn
