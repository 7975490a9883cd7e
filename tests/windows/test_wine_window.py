"""zarn.exe under wine on a virtual X display, driven and inspected from outside as a person would:
without and with a window manager.

usage: test_wine_window.py ZARN_EXE ZARN_FRAMES

ZARN_FRAMES is the native frame exporter (the frames are the same on every platform). WINEPREFIX
names the wine prefix to run in; without it one is made in a temporary folder (about 20 s).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from xsession import Display, Picture  # noqa: E402
from test_window import CAPTION, BLACK, globe_shown, motion  # noqa: E402

ZARN = FRAMES = None
# The form's outer rectangle: Windows places the window there, frame included.
OUTER = (363, 107, 694, 533)
# The frames zarn-frames writes: the picture at the form's designed client size.
FRAME_SIZE = (678, 495)
FRAME_TICKS = 400


def wine_env():
    return dict(WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")


class WineDisplay(Display):
    """A display with the program run under wine; the prefix's wine server ends with the display,
    so that the next display starts its own."""

    def __init__(self, prefix, window_manager=False):
        super().__init__(window_manager=window_manager)
        self.env.update(wine_env(), WINEPREFIX=prefix)

    def launch_zarn(self):
        # wine needs the program's absolute path.
        return self.launch("wine", os.path.abspath(ZARN))

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL, timeout=30)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=30)
        super().close()


class Frames:
    """Every frame zarn-frames writes for ticks 1..FRAME_TICKS, by content: a picture's tick."""

    def __init__(self):
        self.by_content = {}
        with tempfile.TemporaryDirectory() as d:
            subprocess.run([FRAMES, "--save-each", os.path.join(d, "%03d.png"), "--ticks", str(FRAME_TICKS)],
                           check=True, timeout=300)
            # One conversion for all: the frames as PPM images end to end, in tick order.
            names = [os.path.join(d, "%03d.png" % n) for n in range(1, FRAME_TICKS + 1)]
            ppm = subprocess.run(["convert", *names, "-depth", "8", "ppm:-"], capture_output=True, timeout=300,
                                 check=True).stdout
        header = re.compile(rb"P6\s+(\d+)\s+(\d+)\s+255\s")
        offset = 0
        for n in range(1, FRAME_TICKS + 1):
            m = header.match(ppm, offset)
            w, h = int(m.group(1)), int(m.group(2))
            assert (w, h) == FRAME_SIZE
            self.by_content.setdefault(ppm[m.end():m.end() + 3 * w * h], n)
            offset = m.end() + 3 * w * h

    def tick_of(self, shot):
        """The tick whose frame the client area shows, with the globes' centres aligned and all the
        client beyond the frame black; None if it shows none."""
        fw, fh = FRAME_SIZE
        left, top = shot.width // 2 - fw // 2, shot.height // 2 - fh // 2
        if left < 0 or top < 0:
            return None
        inner = shot.crop(left, top, fw, fh)
        tick = self.by_content.get(inner.rgb)
        if tick is None:
            return None
        black = bytes(BLACK)
        for y in range(shot.height):
            row = shot.rgb[3 * y * shot.width:3 * (y + 1) * shot.width]
            if top <= y < top + fh:
                outside = row[:3 * left] + row[3 * (left + fw):]
            else:
                outside = row
            if outside != black * (len(outside) // 3):
                return None
        return tick


_frames = None


def frames():
    global _frames
    if _frames is None:
        _frames = Frames()
    return _frames


_prefix = None


def prefix():
    """The wine prefix: WINEPREFIX's (made if it is not there yet), or a new one for this run."""
    global _prefix
    if _prefix is None:
        _prefix = os.environ.get("WINEPREFIX") or tempfile.mkdtemp(prefix="zarn-wine-")
        if not os.path.exists(os.path.join(_prefix, "system.reg")):
            os.makedirs(_prefix, exist_ok=True)
            # Not captured: the server and services it starts would hold the pipes open.
            subprocess.run(["wineboot", "--init"], env=dict(os.environ, WINEPREFIX=_prefix, **wine_env()),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=300, check=True)
            subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=_prefix), timeout=60)
    return _prefix


class OnWineDisplay(unittest.TestCase):
    WINDOW_MANAGER = False

    @classmethod
    def setUpClass(cls):
        cls.display = WineDisplay(prefix(), window_manager=cls.WINDOW_MANAGER)

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def start(self):
        program = self.display.launch_zarn()
        self.addCleanup(program.stop)
        program.find_window(seconds=30)
        Display.wait_for(lambda: globe_shown(program.client()), 10, "no globe")
        return program

    def shown_tick(self, program):
        """The tick the client area shows. A screenshot can fall between the changed parts of one
        frame reaching the X server (wine sends each part as it is drawn), so up to three are taken."""
        for _ in range(3):
            shot = program.client()
            tick = frames().tick_of(shot)
            if tick is not None:
                return tick
            time.sleep(0.02)
        shot.save(os.path.join(tempfile.gettempdir(), "zarn-wine-screen.ppm"))
        self.fail("the client matches none of the exported frames (saved zarn-wine-screen.ppm)")

    def assert_client_placed_by_windows(self, program):
        """The X window is the client area, where Windows' frame leaves it in the outer rectangle:
        equal borders left, right and below, the caption bar above (a window manager's frame, if
        any, lies around the client, beyond Windows' own)."""
        x, y, w, h = program.geometry()
        left, top, width, height = OUTER
        border = x - left
        self.assertGreater(border, 0)
        self.assertEqual(left + width - (x + w), border, "right border")
        self.assertEqual(top + height - (y + h), border, "bottom border")
        self.assertGreater(y - top, border, "caption bar")
        self.assertNotEqual((w, h), FRAME_SIZE, "the frame's own size, not the designed client")

    def assert_closes_with(self, action, what):
        p = self.start()
        action(p)
        self.assertEqual(p.wait_exit(10), 0, what)


class WithoutWindowManager(OnWineDisplay):

    def test_window_placed_in_the_outer_rectangle_with_caption_and_on_top(self):
        p = self.start()
        self.assert_client_placed_by_windows(p)
        name = p.display.run("xprop", "-id", p.window, "-notype", "_NET_WM_NAME")
        self.assertEqual(name.split("=", 1)[1].strip(), '"' + CAPTION + '"')
        self.assertIn("_NET_WM_STATE_ABOVE", p.prop("_NET_WM_STATE"))

    def test_client_shows_the_exported_frames_at_increasing_ticks(self):
        frames()
        p = self.start()
        ticks = []
        for _ in range(6):
            ticks.append(self.shown_tick(p))
            time.sleep(0.4)
        self.assertEqual(ticks, sorted(set(ticks)), "each screenshot a later tick")
        # 0.4 s apart and more: at least 8 ticks between screenshots at 50 ms a tick.
        self.assertTrue(all(b - a >= 7 for a, b in zip(ticks, ticks[1:])), ticks)

    def test_left_click_tumbles_and_other_buttons_do_nothing(self):
        p = self.start()
        cx, cy = p.geometry()[2] // 2, p.geometry()[3] // 2
        p.click(cx, cy + 53, button=3)
        p.click(cx, cy + 53, button=2)
        dx, dy = motion(p)
        self.assertGreater(dx, max(4, abs(dy)), "right and middle clicks change nothing")
        p.click(cx, cy + 53)
        dx, dy = motion(p)
        self.assertGreater(dy, max(4, abs(dx)), "a left click makes the surface move downwards")
        # The system counts the second press of a double-click: one switch, back to turning.
        p.click(cx, cy + 53, repeat=2)
        dx, dy = motion(p)
        self.assertGreater(dx, max(4, abs(dy)), "a double-click switches once")
        self.assertIsNone(p.process.poll())

    def test_tab_keeps_it_open_and_keys_close_it_with_status_0(self):
        p = self.start()
        p.key("Tab")
        time.sleep(0.5)
        self.assertIsNone(p.process.poll(), "Tab must leave the window open")
        p.key("a")
        self.assertEqual(p.wait_exit(10), 0)
        # F10 and Alt come as system keys; Alt+F4 is a key press like the others.
        for key in ("F10", "Alt_L", "alt+F4", "Escape"):
            with self.subTest(key=key):
                self.assert_closes_with(lambda q: q.key(key), key)


    def test_the_session_ending_closes_it_with_status_0(self):
        # wineboot --end-session asks every window WM_QUERYENDSESSION, then sends WM_ENDSESSION.
        self.assert_closes_with(lambda p: self.display.run("wineboot", "--end-session", check=True), "end of session")


class WithWindowManager(OnWineDisplay):
    WINDOW_MANAGER = True

    def test_frame_in_the_outer_rectangle_and_staying_on_top(self):
        p = self.start()
        Display.wait_for(lambda: "_NET_FRAME_EXTENTS(CARDINAL)" in p.prop("_NET_FRAME_EXTENTS"), 5, "no frame")
        self.assert_client_placed_by_windows(p)
        self.assertIn("_NET_WM_STATE_ABOVE", p.prop("_NET_WM_STATE"))
        name = p.display.run("xprop", "-id", p.window, "-notype", "_NET_WM_NAME")
        self.assertEqual(name.split("=", 1)[1].strip(), '"' + CAPTION + '"')

        other = self.display.launch("xlogo", "-geometry", "600x500+380+120")
        self.addCleanup(other.stop)
        other.find_window(window_class="xlogo")
        self.display.run("xdotool", "windowactivate", "--sync", other.window)
        time.sleep(0.5)
        self.assertEqual(self.display.run("xdotool", "getactivewindow").strip(), other.window)
        stacking = self.display.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[1]
        order = [int(v, 16) for v in stacking.replace(" ", "").split(",")]
        self.assertGreater(order.index(int(p.window)), order.index(int(other.window)),
                           "zarn must stay above the active window")
        self.assertTrue(globe_shown(p.client()))

    def test_client_shows_the_exported_frames(self):
        frames()
        p = self.start()
        first = self.shown_tick(p)
        time.sleep(0.5)
        self.assertGreater(self.shown_tick(p), first)

    def test_close_requests_and_keys_end_it_with_status_0(self):
        # What the frame's close button does: ask the window manager to close the window.
        self.assert_closes_with(lambda p: self.display.run("wmctrl", "-i", "-c", p.window, check=True), "wmctrl -c")
        for key in ("a", "alt+F4", "F10"):
            with self.subTest(key=key):
                self.assert_closes_with(lambda p: p.key(key), key)


if __name__ == "__main__":
    ZARN, FRAMES = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    try:
        unittest.main()
    finally:
        if _prefix and not os.environ.get("WINEPREFIX"):
            shutil.rmtree(_prefix, ignore_errors=True)
