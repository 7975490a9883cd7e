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
from test_window import CAPTION, BLACK, BTNFACE, globe_shown, motion  # noqa: E402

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

    def later_tick(self, program, after, seconds=30):
        """Waits until the client shows a tick later than `after`, and returns it."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            tick = self.shown_tick(program)
            if tick > after:
                return tick
        self.fail("the client stayed at tick %d" % after)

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
        # Order, not rate: every screenshot shows an exported frame, and a tick no earlier than the
        # one before; six different ticks come.
        ticks = [self.shown_tick(p)]
        end = time.monotonic() + 60
        while len(set(ticks)) < 6 and time.monotonic() < end:
            ticks.append(self.shown_tick(p))
        self.assertEqual(ticks, sorted(ticks), "a screenshot showed an earlier tick than the one before")
        self.assertGreaterEqual(len(set(ticks)), 6, ticks)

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
        # Input is handled before the tick that follows it: once a later frame shows, Tab has been
        # handled, and the program still runs.
        self.later_tick(p, self.shown_tick(p))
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


class DraggedByWindowsOwnFrame(OnWineDisplay):
    """No window manager, and wine's X11 driver told not to leave the frame to one (Decorated N):
    wine draws Windows' own frame in the X window, which is the whole outer rectangle, and a drag
    of the caption or of the frame's edge runs Windows' modal move and size loop, as on Windows.
    xdotool drags it as a hand would: press, small moves, release. While the button is held the
    globe must keep turning (new frames keep coming) and what a resize uncovers must be painted in
    the form's colour. Nothing here waits a fixed time or counts a rate: each check waits for what
    it needs, up to a generous limit."""

    DECORATED = r"HKCU\Software\Wine\X11 Driver"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.display.run("wine", "reg", "add", cls.DECORATED, "/v", "Decorated", "/d", "N", "/f", check=True)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.display.run("wine", "reg", "delete", cls.DECORATED, "/v", "Decorated", "/f", check=True)
        finally:
            super().tearDownClass()

    def start_framed(self):
        program = self.display.launch_zarn()
        self.addCleanup(program.stop)
        program.find_window(seconds=30)
        x, y, w, h = program.geometry()
        self.assertEqual((x, y, w, h), OUTER, "the X window is the outer rectangle, Windows' frame in it")
        self.wait_for_new_frames(program, 2, "no turning globe")
        return program

    @staticmethod
    def globe_area(shot):
        """The middle of the client, where the globe turns, whatever the window's size."""
        return shot.crop(shot.width // 2 - 150, shot.height // 2 - 150, 300, 300).rgb

    def wait_for_new_frames(self, program, count, message, also=None, seconds=30):
        """Screenshots until `count` different globes have been seen (and `also`, given a
        screenshot, holds for the last one); returns the last screenshot."""
        seen = set()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            shot = program.client()
            seen.add(self.globe_area(shot))
            if len(seen) >= count and (also is None or also(shot)):
                return shot
        shot.save(os.path.join(tempfile.gettempdir(), "zarn-wine-drag.ppm"))
        self.fail(message + " (last screenshot saved as zarn-wine-drag.ppm)")

    def drag(self, program, start, steps, check_held):
        """Presses the left button at `start` (screen coordinates), moves it by each (dx, dy) of
        `steps` in turn, then runs `check_held` with the button still down, and lets go."""
        run = self.display.run
        run("xdotool", "mousemove", str(start[0]), str(start[1]), check=True)
        run("xdotool", "mousedown", "1", check=True)
        try:
            x, y = start
            for dx, dy in steps:
                x, y = x + dx, y + dy
                run("xdotool", "mousemove", str(x), str(y), check=True)
            check_held()
        finally:
            run("xdotool", "mouseup", "1", check=True)

    def test_dragging_the_caption_moves_it_while_the_globe_keeps_turning(self):
        p = self.start_framed()
        left, top, width, _ = OUTER
        moved = (left + 60, top + 40)

        def held():
            Display.wait_for(lambda: p.geometry()[:2] == moved, 20, "the window did not follow the drag")
            # The move loop is still running (the button is down): the globe must turn meanwhile.
            self.wait_for_new_frames(p, 4, "the globe stopped while the caption was dragged")

        self.drag(p, (left + width // 2, top + 10), [(6, 4)] * 10, held)
        Display.wait_for(lambda: p.geometry()[:2] == moved, 10, "the window is not where it was let go")
        self.wait_for_new_frames(p, 2, "the globe stopped after the drag")
        self.assertIsNone(p.process.poll())

    def test_sizing_by_the_frames_edge_paints_what_it_uncovers_while_the_globe_keeps_turning(self):
        p = self.start_framed()
        left, top, width, height = OUTER
        grown = 120

        # The client's right part that the resize uncovers: beyond the picture (made at the first
        # size), within the caption's and borders' client rows.
        def uncovered_is_form_colour(shot):
            if shot.width < width + grown:
                return False
            border = 4  # Windows' sizing border as wine draws it, also below the client
            picture_right = width - border  # the picture fills the first client, to the old border
            caption_bottom = 30  # below the caption bar
            xs = range(picture_right + 2, shot.width - border - 2, 7)
            ys = range(caption_bottom, shot.height - border - 2, 11)
            return all(shot.pixel(x, y) == BTNFACE for x in xs for y in ys)

        def held():
            Display.wait_for(lambda: p.geometry()[2] == width + grown, 20, "the window did not grow with the drag")
            # Still held: new frames come, and the uncovered part shows the form's colour.
            self.wait_for_new_frames(p, 4, "the globe stopped, or the uncovered part is not painted, while sizing",
                                     also=uncovered_is_form_colour)

        self.drag(p, (left + width - 2, top + height // 2), [(10, 0)] * (grown // 10), held)
        Display.wait_for(lambda: p.geometry()[2:] == (width + grown, height), 10, "not the size it was let go at")
        self.wait_for_new_frames(p, 2, "the globe stopped after the resize", also=uncovered_is_form_colour)
        self.assertIsNone(p.process.poll())

    def test_a_close_request_while_the_system_menu_is_open_ends_it_with_status_0(self):
        # The icon at the caption's left opens Windows' system menu, a window of its own; another
        # program then asks the program to close (taskkill without /F posts WM_CLOSE). The menu's
        # loop must not outlive the program: the process ends, not just its window.
        p = self.start_framed()
        left, top, _, _ = OUTER
        shown = lambda: self.display.run("xdotool", "search", "--onlyvisible", "--class", "zarn.exe").split()
        windows = len(shown())
        self.display.run("xdotool", "mousemove", str(left + 11), str(top + 11), "click", "1", check=True)
        Display.wait_for(lambda: len(shown()) > windows, 20, "the system menu did not open")
        self.display.run("wine", "taskkill", "/im", "zarn.exe", check=True)
        self.assertEqual(p.wait_exit(20), 0, "still running once its window was closed")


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
        Display.wait_for(lambda: self.display.run("xdotool", "getactivewindow").strip() == other.window, 10,
                         "the other window did not become active")
        stacking = self.display.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[1]
        order = [int(v, 16) for v in stacking.replace(" ", "").split(",")]
        self.assertGreater(order.index(int(p.window)), order.index(int(other.window)),
                           "zarn must stay above the active window")
        self.assertTrue(globe_shown(p.client()))

    def test_client_shows_the_exported_frames(self):
        frames()
        p = self.start()
        self.later_tick(p, self.shown_tick(p))

    def test_restored_after_being_minimised_it_shows_the_current_frame(self):
        # Minimised, the program paints nothing (a unit test checks that); restored, the client is
        # at once an exported frame, later than the one before, and the frames go on.
        frames()
        p = self.start()
        before = self.shown_tick(p)
        self.display.run("xdotool", "windowminimize", "--sync", p.window, check=True)
        Display.wait_for(lambda: "Iconic" in p.prop("WM_STATE"), 10, "not minimised")
        self.display.run("xdotool", "windowactivate", "--sync", p.window, check=True)
        Display.wait_for(lambda: "Normal" in p.prop("WM_STATE"), 10, "not restored")
        restored = self.later_tick(p, before)
        self.later_tick(p, restored)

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
