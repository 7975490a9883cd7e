"""System V shared memory segments of known bytes, made or checked in the IPC namespace this runs in.

usage: sysv_segments.py make COUNT BYTES   (prints their ids, which a fresh namespace numbers from 0)
       sysv_segments.py check ID...        (exits 1 unless each holds only the byte it was made with)
"""

import ctypes
import sys

FILL = 0x5A
IPC_PRIVATE, IPC_CREAT, IPC_STAT = 0, 0o1000, 2

libc = ctypes.CDLL(None, use_errno=True)
libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
libc.shmat.restype = ctypes.c_void_p
libc.shmdt.argtypes = [ctypes.c_void_p]


class ShmidDs(ctypes.Structure):
    # struct shmid_ds on x86-64: the permissions (48 bytes), then the segment's size.
    _fields_ = [("perm", ctypes.c_byte * 48), ("segsz", ctypes.c_size_t), ("rest", ctypes.c_byte * 64)]


libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ShmidDs)]


def attached(segment):
    address = libc.shmat(segment, None, 0)
    if address in (None, ctypes.c_void_p(-1).value):
        raise OSError(ctypes.get_errno(), "shmat %d" % segment)
    return address


def make(count, size):
    ids = []
    for _ in range(count):
        segment = libc.shmget(IPC_PRIVATE, size, IPC_CREAT | 0o600)
        if segment < 0:
            raise OSError(ctypes.get_errno(), "shmget")
        address = attached(segment)
        ctypes.memset(address, FILL, size)
        libc.shmdt(address)
        ids.append(segment)
    print(" ".join(map(str, ids)))


def check(ids):
    changed = []
    for segment in ids:
        info = ShmidDs()
        if libc.shmctl(segment, IPC_STAT, ctypes.byref(info)) != 0:
            raise OSError(ctypes.get_errno(), "shmctl %d" % segment)
        address = attached(segment)
        data = ctypes.string_at(address, info.segsz)
        libc.shmdt(address)
        if data.count(FILL) != len(data):
            changed.append("%d: %d bytes changed" % (segment, len(data) - data.count(FILL)))
    print("; ".join(changed) or "unchanged")
    sys.exit(1 if changed else 0)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(int(sys.argv[2]), int(sys.argv[3]))
    else:
        check([int(a) for a in sys.argv[2:]])
