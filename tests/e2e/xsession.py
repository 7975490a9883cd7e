"""A virtual X display for testing the real window: Xvfb, an optional window manager, the
program under test, and what a person would do and see (clicks, keys, screenshots)."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

OPENBOX_CONFIG = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
"""
# openbox with windows of no frame (the client area keeps the size the program asked for).
OPENBOX_UNDECORATED_CONFIG = OPENBOX_CONFIG.replace(
    "</openbox_config>", "  <theme><keepBorder>no</keepBorder></theme>\n"
    "  <applications><application class=\"*\"><decor>no</decor></application></applications>\n</openbox_config>")

# i3 with its defaults, without a bar, as a minimal configuration file.
I3_CONFIG = """# i3 config file (v4)
font pango:monospace 8
default_border normal
"""

# The window managers a display can run, by name: openbox, and others that behave differently.
# late-tiler is a scripted one (late_tiler.py) that gives each window a tile's size after mapping it.
WINDOW_MANAGERS = ("openbox", "openbox-undecorated", "fluxbox", "i3", "openbox+picom", "late-tiler")
LATE_TILE = (1000, 800)


class Display:
    """An Xvfb server, started on a free display number, with an optional window manager (True:
    openbox; or a name of WINDOW_MANAGERS); one screen per entry of `screens` (width, height,
    depth); `server_args` go to Xvfb as they are."""

    def __init__(self, window_manager=False, screens=((1280, 1024, 24),), server_args=()):
        self.tmp = tempfile.mkdtemp(prefix="zarn-e2e-")
        self.log = open(os.path.join(self.tmp, "xvfb.log"), "w")
        read_fd, write_fd = os.pipe()
        layout = []
        for n, (w, h, depth) in enumerate(screens):
            layout += ["-screen", str(n), "%dx%dx%d" % (w, h, depth)]
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), *layout, "-nolisten", "tcp", "-noreset", *server_args],
            pass_fds=(write_fd,), stdout=self.log, stderr=self.log)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name)
        self.wm = self.compositor = None
        if window_manager:
            self.start_window_manager("openbox" if window_manager is True else window_manager)

    def start_window_manager(self, name):
        """Starts a window manager of WINDOW_MANAGERS (its files in this display's directory) and
        returns once it manages the screen."""
        # fluxbox writes its configuration into $HOME.
        env = dict(self.env, HOME=self.tmp)
        manager = name.split("+")[0]
        if manager.startswith("openbox"):
            config = os.path.join(self.tmp, "rc.xml")
            with open(config, "w") as f:
                f.write(OPENBOX_UNDECORATED_CONFIG if manager == "openbox-undecorated" else OPENBOX_CONFIG)
            command = ["openbox", "--config-file", config]
        elif manager == "i3":
            config = os.path.join(self.tmp, "i3.conf")
            with open(config, "w") as f:
                f.write(I3_CONFIG)
            command = ["i3", "-c", config]
        elif manager == "late-tiler":
            command = [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "late_tiler.py"),
                       *map(str, LATE_TILE), "50"]
        else:
            command = [manager]
        self.wm = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                      15, manager + " did not start")
        if name.endswith("+picom"):
            self.compositor = subprocess.Popen(["picom", "--backend", "xrender"], env=env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.wait_for(self.composited, 10, "picom did not start")

    def composited(self):
        """Whether a compositing manager holds the screen's _NET_WM_CM_S0 selection, as the EWMH has it."""
        code = ("import ctypes; x = ctypes.CDLL('libX11.so.6'); x.XOpenDisplay.restype = ctypes.c_void_p; "
                "x.XInternAtom.restype = ctypes.c_ulong; x.XGetSelectionOwner.restype = ctypes.c_ulong; "
                "d = ctypes.c_void_p(x.XOpenDisplay(None)); "
                "a = x.XInternAtom(d, b'_NET_WM_CM_S0', 0); print(x.XGetSelectionOwner(d, ctypes.c_ulong(a)))")
        return subprocess.run([sys.executable, "-c", code], env=self.env, capture_output=True, text=True,
                              timeout=30).stdout.strip() not in ("", "0")

    def end_window_manager(self, how):
        """Ends the window manager as a user or the system would ("exit": openbox --exit; "SIGTERM")
        and returns once it has ended."""
        if how == "exit":
            self.run("openbox", "--exit", check=True)
        else:
            self.wm.terminate()
        self.wm.wait(10)

    def close(self):
        for p in (self.compositor, self.wm, self.xvfb):
            if p:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        self.log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run(self, *args, check=False):
        r = subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise RuntimeError(f"{args} failed: {r.stderr}")
        return r.stdout

    @staticmethod
    def wait_for(predicate, seconds, message):
        end = time.time() + seconds
        while time.time() < end:
            if predicate():
                return
            time.sleep(0.05)
        raise AssertionError(message)

    def launch(self, program, *args, screen=None, extra_env=None, shell=None):
        """Starts the program on this display; `extra_env` is added to its environment, and `shell`,
        when given, is a sh command that starts it as "$0" (to change its descriptors)."""
        env = self.env if screen is None else dict(self.env, DISPLAY="%s.%d" % (self.name, screen))
        env = dict(env, **(extra_env or {}))
        command = ["sh", "-c", shell, program, *args] if shell else [program, *args]
        return Program(self, subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                              stderr=subprocess.PIPE), env)

    def destroy_window(self, window):
        """Destroys a window as another client can (xdotool and xkill cannot: they end the client)."""
        code = ("import ctypes, sys; x = ctypes.CDLL('libX11.so.6'); x.XOpenDisplay.restype = ctypes.c_void_p; "
                "d = ctypes.c_void_p(x.XOpenDisplay(None)); x.XDestroyWindow(d, ctypes.c_ulong(int(sys.argv[1]))); "
                "x.XCloseDisplay(d)")
        subprocess.run([sys.executable, "-c", code, str(window)], env=self.env, check=True, timeout=30)

    def ping(self, window, seconds=2.0):
        """Sends the window manager's _NET_WM_PING to a window as the EWMH has it, and tells whether
        its client sent it back to the root window within `seconds` (with the same time stamp and
        window)."""
        code = r"""
import ctypes, sys, time
c = ctypes
class ClientMessage(c.Structure):
    _fields_ = [("type", c.c_int), ("serial", c.c_ulong), ("send_event", c.c_int), ("display", c.c_void_p),
                ("window", c.c_ulong), ("message_type", c.c_ulong), ("format", c.c_int), ("data", c.c_long * 5)]
class Event(c.Union):
    _fields_ = [("type", c.c_int), ("xclient", ClientMessage), ("pad", c.c_long * 24)]
x = c.CDLL("libX11.so.6")
x.XOpenDisplay.restype = c.c_void_p
x.XInternAtom.restype = c.c_ulong
x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
x.XDefaultRootWindow.restype = c.c_ulong
x.XDefaultRootWindow.argtypes = [c.c_void_p]
x.XSelectInput.argtypes = [c.c_void_p, c.c_ulong, c.c_long]
x.XSendEvent.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_long, c.c_void_p]
x.XPending.argtypes = [c.c_void_p]
x.XNextEvent.argtypes = [c.c_void_p, c.c_void_p]
x.XFlush.argtypes = [c.c_void_p]
d = x.XOpenDisplay(None)
root, target = x.XDefaultRootWindow(d), int(sys.argv[1])
protocols, ping = x.XInternAtom(d, b"WM_PROTOCOLS", 0), x.XInternAtom(d, b"_NET_WM_PING", 0)
x.XSelectInput(d, root, 1 << 19)  # SubstructureNotify: where the answer goes
e = Event()
e.xclient.type, e.xclient.window, e.xclient.message_type, e.xclient.format = 33, target, protocols, 32
e.xclient.data[0], e.xclient.data[1], e.xclient.data[2] = ping, 4242, target
x.XSendEvent(d, target, 0, 0, c.byref(e))
x.XFlush(d)
end = time.time() + float(sys.argv[2])
while time.time() < end:
    while x.XPending(d):
        x.XNextEvent(d, c.byref(e))
        m = e.xclient
        if (e.type == 33 and m.window == root and m.message_type == protocols and m.data[0] == ping
                and m.data[1] == 4242 and m.data[2] == target):
            sys.exit(0)
    time.sleep(0.02)
sys.exit(1)
"""
        return subprocess.run([sys.executable, "-c", code, str(window), str(seconds)], env=self.env,
                              timeout=seconds + 30).returncode == 0

    def screenshot(self, window, env=None):
        """One window's area as a Picture, read in the window's own visual (any depth)."""
        return Picture.from_xwd(self.dump(window, env))

    def pixels(self, window, env=None):
        """One window's area as the server keeps it: ScreenPixels."""
        return ScreenPixels.from_xwd(self.dump(window, env))

    def dump(self, window, env=None):
        return subprocess.run(["xwd", "-silent", "-id", window], env=env or self.env, capture_output=True, timeout=30,
                              check=True).stdout


class Program:
    """A running program and its window."""

    def __init__(self, display, process, env=None):
        self.display = display
        self.process = process
        self.env = env
        self.window = None

    def find_window(self, seconds=10, window_class=None):
        """The program's visible window, found by its process (or, for programs that do not name
        their process on the window, by its class)."""
        end = time.time() + seconds
        by = ["--class", window_class] if window_class else ["--pid", str(self.process.pid)]
        while time.time() < end:
            out = self.display.run("xdotool", "search", "--onlyvisible", *by)
            ids = out.split()
            if ids:
                self.window = ids[-1]
                return self.window
            if self.process.poll() is not None:
                with open(self.display.log.name) as log:
                    xvfb = log.read()[-2000:]
                raise AssertionError(f"program ended with {self.process.returncode}: {self.process.stderr.read()}"
                                     f"\nXvfb alive: {self.display.xvfb.poll() is None}\nXvfb log: {xvfb}")
            time.sleep(0.05)
        raise AssertionError("no window appeared")

    def geometry(self):
        """(x, y, width, height) of the client area on the screen."""
        info = self.display.run("xwininfo", "-id", self.window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def prop(self, name):
        return self.display.run("xprop", "-id", self.window, name)

    def client(self):
        """The client area as the screen shows it."""
        return self.display.screenshot(self.window, self.env)

    def client_pixels(self):
        """The client area's pixels as the server keeps them."""
        return self.display.pixels(self.window, self.env)

    def timed_client(self):
        """The client area and the time (seconds) at which the screenshot began and ended."""
        start = time.monotonic()
        shot = self.client()
        return shot, start, time.monotonic()

    def click(self, x, y, button=1, repeat=1):
        self.display.run("xdotool", "mousemove", "--window", self.window, str(x), str(y), check=True)
        self.display.run("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button), check=True)

    def key(self, name):
        self.display.run("xdotool", "windowfocus", "--sync", self.window)
        self.display.run("xdotool", "key", name, check=True)

    def wait_exit(self, seconds=5):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for pipe in (self.process.stdout, self.process.stderr):
            pipe.close()


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        fields, i = [], 0
        while len(fields) < 4:
            while data[i:i + 1].isspace():
                i += 1
            if data[i:i + 1] == b"#":
                i = data.index(b"\n", i)
                continue
            j = i
            while not data[j:j + 1].isspace():
                j += 1
            fields.append(data[i:j])
            i = j
        i += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("unexpected PPM header %r" % fields)
        w, h = int(fields[1]), int(fields[2])
        return Picture(w, h, data[i:i + 3 * w * h])

    @staticmethod
    def from_xwd(data):
        """An X window dump in the window's visual: true and direct colour through the channel masks
        (scaled to 8 bits), other visuals through the colour map in the dump."""
        (header_size, _, pixmap_format, _, w, h, _, byte_order, _, _, _, bits, line, visual_class,
         red, green, blue, _, _, ncolors) = struct.unpack(">20I", data[:80])
        if pixmap_format != 2:
            raise ValueError("not a ZPixmap dump")
        colours = {}
        offset = header_size
        for _ in range(ncolors):
            pixel, r, g, b = struct.unpack(">IHHH", data[offset:offset + 10])
            colours[pixel] = (r >> 8, g >> 8, b >> 8)
            offset += 12
        image = data[offset:offset + line * h]
        step = bits // 8
        if bits == 32 and (red, green, blue) == (0xFF0000, 0xFF00, 0xFF) and byte_order == 0 and visual_class == 4:
            rgb = bytearray(3 * w * h)
            for y in range(h):
                row, base = image[y * line:y * line + 4 * w], 3 * w * y
                rgb[base:base + 3 * w:3] = row[2::4]
                rgb[base + 1:base + 3 * w:3] = row[1::4]
                rgb[base + 2:base + 3 * w:3] = row[0::4]
            return Picture(w, h, bytes(rgb))

        def channel(mask):
            shift = (mask & -mask).bit_length() - 1
            top = mask >> shift
            return lambda v: ((v & mask) >> shift) * 255 // top if top else 0

        if visual_class in (4, 5):  # TrueColor, DirectColor
            r_of, g_of, b_of = channel(red), channel(green), channel(blue)
            convert = lambda v: (r_of(v), g_of(v), b_of(v))  # noqa: E731
        else:
            convert = lambda v: colours.get(v, (0, 0, 0))  # noqa: E731
        order = "little" if byte_order == 0 else "big"
        cache = {}
        rgb = bytearray()
        for y in range(h):
            row = image[y * line:y * line + step * w]
            for x in range(w):
                v = int.from_bytes(row[step * x:step * (x + 1)], order)
                c = cache.get(v)
                if c is None:
                    c = cache[v] = bytes(convert(v))
                rgb += c
        return Picture(w, h, bytes(rgb))

    @staticmethod
    def from_png(path):
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, timeout=30, check=True).stdout
        return Picture.from_ppm(ppm)

    def pixel(self, x, y):
        k = 3 * (y * self.width + x)
        return tuple(self.rgb[k:k + 3])

    def crop(self, x, y, w, h):
        rows = [self.rgb[3 * ((y + r) * self.width + x):3 * ((y + r) * self.width + x + w)] for r in range(h)]
        return Picture(w, h, b"".join(rows))

    def mask(self, colour, box):
        x0, y0, x1, y1 = box
        return {(x, y) for y in range(y0, y1) for x in range(x0, x1) if self.pixel(x, y) == colour}

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.width, self.height) + self.rgb)


class ScreenPixels:
    """A true-colour window's pixels as values in its visual's layout, and the value the program's
    pixel layout makes of a colour there: each 8-bit channel keeps its top bits where the pixel has
    fewer, and is repeated into the low bits where it has more."""

    def __init__(self, width, height, values, masks):
        self.width, self.height, self.values, self.masks = width, height, values, masks

    @staticmethod
    def from_xwd(data):
        (header_size, _, pixmap_format, _, w, h, _, byte_order, _, _, _, bits, line, visual_class,
         red, green, blue, _, _, ncolors) = struct.unpack(">20I", data[:80])
        if pixmap_format != 2 or visual_class != 4:
            raise ValueError("not a true-colour ZPixmap dump")
        image = data[header_size + 12 * ncolors:]
        step, order = bits // 8, "little" if byte_order == 0 else "big"
        values = [int.from_bytes(image[y * line + step * x:y * line + step * (x + 1)], order)
                  for y in range(h) for x in range(w)]
        return ScreenPixels(w, h, values, (red, green, blue))

    def value_of(self, rgb):
        value = 0
        for level, mask in zip(rgb, self.masks):
            shift, bits = (mask & -mask).bit_length() - 1, bin(mask).count("1")
            if bits <= 8:
                channel = level >> (8 - bits)
            else:
                channel, at = 0, bits - 8
                while at > 0:
                    channel |= level << at
                    at -= 8
                channel |= level >> -at
            value |= channel << shift
        return value

    def as_colours(self, palette, unknown=(1, 2, 3)):
        """The pixels as RGB bytes, each value read back as the colour of `palette` that makes it
        (`unknown` where none does): comparable with a picture of those colours. The palette's
        colours must make distinct values."""
        colour_of = {self.value_of(c): c for c in palette}
        if len(colour_of) != len(palette):
            raise ValueError("colours of the palette share a value on this screen")
        return b"".join(bytes(colour_of.get(v, unknown)) for v in self.values)


def shift_between(before, after, max_shift=50):
    """The (dx, dy) that best carries the set of points `before` onto `after`."""
    best, best_score = (0, 0), -1
    for dy in range(-max_shift, max_shift + 1, 2):
        for dx in range(-max_shift, max_shift + 1, 2):
            score = sum(1 for (x, y) in before if (x + dx, y + dy) in after)
            if score > best_score:
                best, best_score = (dx, dy), score
    return best
