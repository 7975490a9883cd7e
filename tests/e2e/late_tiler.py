"""A scripted window manager that sizes a window only after mapping it, as a tiling compositor's
X server (sway's Xwayland) does: it maps each window it is asked to, and a moment later gives it
the size of a tile. It grants every other request, draws no frames, and says that it runs as the
EWMH has it (a check window naming itself on the root and on itself).

usage: late_tiler.py WIDTH HEIGHT DELAY_MS   (on the display DISPLAY names)
"""

import ctypes as c
import sys
import time


class AnyEvent(c.Structure):
    _fields_ = [("type", c.c_int), ("serial", c.c_ulong), ("send_event", c.c_int), ("display", c.c_void_p),
                ("parent", c.c_ulong), ("window", c.c_ulong)]


class ConfigureRequest(c.Structure):
    _fields_ = AnyEvent._fields_ + [("x", c.c_int), ("y", c.c_int), ("width", c.c_int), ("height", c.c_int),
                                    ("border_width", c.c_int), ("above", c.c_ulong), ("detail", c.c_int),
                                    ("value_mask", c.c_ulong)]


class WindowChanges(c.Structure):
    _fields_ = [("x", c.c_int), ("y", c.c_int), ("width", c.c_int), ("height", c.c_int), ("border_width", c.c_int),
                ("sibling", c.c_ulong), ("stack_mode", c.c_int)]


class Event(c.Union):
    _fields_ = [("type", c.c_int), ("any", AnyEvent), ("configure", ConfigureRequest), ("pad", c.c_long * 24)]


MAP_REQUEST, CONFIGURE_REQUEST = 20, 23
SUBSTRUCTURE_NOTIFY, SUBSTRUCTURE_REDIRECT = 1 << 19, 1 << 20


def main():
    width, height, delay = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]) / 1000
    x = c.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = c.c_void_p
    x.XDefaultRootWindow.restype = c.c_ulong
    x.XDefaultRootWindow.argtypes = [c.c_void_p]
    x.XInternAtom.restype = c.c_ulong
    x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
    x.XCreateSimpleWindow.restype = c.c_ulong
    x.XCreateSimpleWindow.argtypes = [c.c_void_p, c.c_ulong] + [c.c_int] * 2 + [c.c_uint] * 3 + [c.c_ulong] * 2
    x.XChangeProperty.argtypes = [c.c_void_p, c.c_ulong, c.c_ulong, c.c_ulong, c.c_int, c.c_int, c.c_void_p, c.c_int]
    x.XSelectInput.argtypes = [c.c_void_p, c.c_ulong, c.c_long]
    x.XNextEvent.argtypes = [c.c_void_p, c.c_void_p]
    x.XMapWindow.argtypes = [c.c_void_p, c.c_ulong]
    x.XMoveResizeWindow.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_int, c.c_uint, c.c_uint]
    x.XConfigureWindow.argtypes = [c.c_void_p, c.c_ulong, c.c_uint, c.c_void_p]
    x.XSync.argtypes = [c.c_void_p, c.c_int]
    d = x.XOpenDisplay(None)
    root = x.XDefaultRootWindow(d)
    x.XSelectInput(d, root, SUBSTRUCTURE_REDIRECT | SUBSTRUCTURE_NOTIFY)
    x.XSync(d, 0)
    check = x.XCreateSimpleWindow(d, root, -1, -1, 1, 1, 0, 0, 0)
    supporting, window_atom = x.XInternAtom(d, b"_NET_SUPPORTING_WM_CHECK", 0), x.XInternAtom(d, b"WINDOW", 0)
    value = c.c_ulong(check)
    for on in (check, root):
        x.XChangeProperty(d, on, supporting, window_atom, 32, 0, c.byref(value), 1)
    x.XSync(d, 0)
    e = Event()
    while True:
        x.XNextEvent(d, c.byref(e))
        if e.type == MAP_REQUEST:
            window = e.any.window
            x.XMapWindow(d, window)
            x.XSync(d, 0)
            time.sleep(delay)
            x.XMoveResizeWindow(d, window, 0, 0, width, height)
            x.XSync(d, 0)
        elif e.type == CONFIGURE_REQUEST:
            r = e.configure
            changes = WindowChanges(r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail)
            x.XConfigureWindow(d, r.window, r.value_mask, c.byref(changes))
            x.XSync(d, 0)


if __name__ == "__main__":
    main()
