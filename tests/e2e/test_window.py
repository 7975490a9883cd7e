"""The real program in a real X server, driven and inspected from outside as a person would.

usage: test_window.py ZARN ZARN_FRAMES
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import LATE_TILE, Display, Picture, shift_between  # noqa: E402

ZARN = FRAMES = None

CAPTION = ("\u3000" * 10 + "Zarn\u3000\uff08\u753b\u9762\u3092\u30af\u30ea\u30c3\u30af\u3059\u308b\u3068"
           "\u56de\u8ee2\u65b9\u5411\u3092\u5909\u66f4\u3057\u307e\u3059\uff09")
BLACK, BLUE, OLIVE, NAVY, BTNFACE = (0, 0, 0), (0, 0, 255), (128, 128, 0), (0, 0, 128), (240, 240, 240)
# A band across the globe below its centre, in client coordinates: there turning moves the surface
# sideways and tumbling moves it down, whatever the pole above does.
CENTRAL = (219, 187, 459, 367)
RIM = ((519, 247), (159, 247), (339, 67), (339, 427))  # points of the outline circle


def globe_shown(picture):
    """The outline circle is there, centred on the client area: at least three of its four extreme
    points are blue (a coast line may cross one)."""
    cx, cy = picture.width // 2, picture.height // 2
    return sum(picture.pixel(x - 339 + cx, y - 247 + cy) == BLUE for x, y in RIM) >= 3


# The surface moves at most 3.2 pixels per 50 ms tick in the central band.
MOST_PER_TICK, TICK = 3.2, 0.05
# Frames exported for the depth test: more ticks than a window takes to show its globe.
FRAMES_EXPORTED = 200


def fills_the_client(picture):
    """No pixel of the form's colour: the picture covers the whole client area."""
    return not any(picture.rgb[k:k + 3] == bytes(BTNFACE) for k in range(0, len(picture.rgb), 3))


def exported_frames(directory, ticks):
    """Writes what the window shows before the first tick and after each of `ticks` into `directory`;
    returns a function of a tick number that reads that frame."""
    subprocess.run([FRAMES, "--save", os.path.join(directory, "000.png"), "--save-each",
                    os.path.join(directory, "%03d.png"), "--ticks", str(ticks)], check=True, timeout=300)
    frames = {}

    def frame(tick):
        if tick not in frames:
            frames[tick] = Picture.from_png(os.path.join(directory, "%03d.png" % tick))
        return frames[tick]
    return frame


def shown_tick(program, frame, launched, exported):
    """The tick whose exported frame the window shows exactly now, or None; no later tick than the
    time since the launch holds is looked at."""
    shot = program.client()
    last = min(exported, int((time.monotonic() - launched) / TICK) + 2)
    return next((t for t in range(last + 1) if frame(t).rgb == shot.rgb), None)


def new_display(test, **kwargs):
    """A display of its own for one test (closed at its end)."""
    display = Display(**kwargs)
    test.addCleanup(display.close)
    return display


def launched_with_globe(test, display):
    """The program on `display` (stopped at the test's end), once its window shows the globe."""
    p = display.launch(ZARN)
    test.addCleanup(p.stop)
    p.find_window()
    Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
    return p


def motion(program, seconds=0.2):
    """How the near-side coast moves between two screenshots `seconds` apart: (dx, dy) in pixels.
    The search reaches as far as the ticks between the start of the first screenshot and the end of
    the second could carry it, so a slow machine widens it rather than failing."""
    first, start, _ = program.timed_client()
    time.sleep(seconds)
    second, _, end = program.timed_client()
    reach = int(MOST_PER_TICK * ((end - start) / TICK + 1)) + 2
    return shift_between(first.mask(OLIVE, CENTRAL), second.mask(OLIVE, CENTRAL), max_shift=reach)




class OnDisplay(unittest.TestCase):
    """Tests that share one X server (with a window manager when WINDOW_MANAGER is set)."""
    WINDOW_MANAGER = False

    @classmethod
    def setUpClass(cls):
        cls.display = Display(window_manager=cls.WINDOW_MANAGER)

    @classmethod
    def tearDownClass(cls):
        cls.display.close()


class WithoutWindowManager(OnDisplay):

    def start(self):
        program = self.display.launch(ZARN)
        self.addCleanup(program.stop)
        program.find_window()
        return program

    def test_window_settings(self):
        p = self.start()
        self.assertEqual(p.geometry(), (363, 107, 678, 495))
        name = p.display.run("xprop", "-id", p.window, "-notype", "_NET_WM_NAME")
        self.assertEqual(name.split("=", 1)[1].strip(), '"' + CAPTION + '"')
        self.assertIn("_NET_WM_STATE_ABOVE", p.prop("_NET_WM_STATE"))

    def test_globe_appears_centred_and_turns_left_to_right(self):
        p = self.start()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        shot = p.client()
        for x, y in ((5, 5), (672, 5), (5, 489), (672, 489), (339, 30), (560, 247)):
            self.assertEqual(shot.pixel(x, y), BLACK, (x, y))
        self.assertTrue(shot.mask(OLIVE, (0, 0, 678, 495)))
        self.assertTrue(shot.mask(NAVY, (0, 0, 678, 495)))
        dx, dy = motion(p)
        self.assertGreater(dx, max(4, abs(dy)), "the surface moves left to right")

    def test_left_click_switches_to_tumbling_and_other_buttons_do_nothing(self):
        p = self.start()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        p.click(339, 300, button=3)
        p.click(339, 300, button=2)
        dx, dy = motion(p)
        self.assertGreater(dx, max(4, abs(dy)), "right and middle clicks change nothing")
        p.click(339, 300)
        dx, dy = motion(p)
        self.assertGreater(dy, max(4, abs(dx)), "a left click makes the surface move downwards")
        self.assertIsNone(p.process.poll())

    def test_double_click_switches_once(self):
        p = self.start()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        p.click(339, 300, repeat=2)
        dx, dy = motion(p)
        self.assertGreater(dy, max(4, abs(dx)), "one switch: tumbling, the surface moves downwards")

    def test_keys_close_the_window_and_tab_does_not(self):
        p = self.start()
        p.key("Tab")
        time.sleep(0.3)
        self.assertIsNone(p.process.poll(), "Tab must leave the window open")
        p.key("a")
        self.assertEqual(p.wait_exit(), 0)
        # Zenkaku_Hankaku, F13 and dead_acute have no keycode in the keymap: xdotool maps a spare
        # one, as keys of other keyboards and remapped keys do (a dead key there starts a compose
        # sequence in the input method).
        for key in ("Escape", "Return", "Up", "F10", "Shift_L", "Control_L", "Alt_L", "Zenkaku_Hankaku", "F13", "dead_acute", "Multi_key"):
            with self.subTest(key=key):
                q = self.start()
                q.key(key)
                self.assertEqual(q.wait_exit(), 0, key)

    def test_a_key_held_down_at_start_does_not_close_until_pressed_again(self):
        self.display.run("xdotool", "keydown", "a", check=True)
        self.addCleanup(self.display.run, "xdotool", "keyup", "a")
        p = self.start()
        self.display.run("xdotool", "windowfocus", "--sync", p.window)
        time.sleep(0.6)  # the focus came with the key down, and the key repeats meanwhile
        self.assertIsNone(p.process.poll(), "a key held since before the window must not close it")
        self.display.run("xdotool", "keyup", "a", check=True)
        time.sleep(0.2)
        self.assertIsNone(p.process.poll(), "nor its release")
        p.key("a")
        self.assertEqual(p.wait_exit(), 0, "its next press closes the window")

    def test_tab_with_a_modifier_held_since_before_the_window(self):
        # The modifier's own press came before the focus and does not count: Tab alone decides.
        for modifier, closes in (("Alt_L", True), ("Control_L", True), ("Shift_L", False)):
            with self.subTest(modifier=modifier):
                self.display.run("xdotool", "keydown", modifier, check=True)
                try:
                    p = self.start()
                    self.display.run("xdotool", "windowfocus", "--sync", p.window)
                    time.sleep(0.2)
                    self.assertIsNone(p.process.poll(), "the modifier alone must not close it")
                    self.display.run("xdotool", "key", "Tab", check=True)
                    self.assertEqual(p.wait_exit(1 if closes else 0.5), 0 if closes else None)
                finally:
                    self.display.run("xdotool", "keyup", modifier)

    def test_started_with_standard_descriptors_closed(self):
        p = self.display.launch(ZARN, shell='exec "$0" <&- >&- 2>&-')
        self.addCleanup(p.stop)
        p.find_window()
        for fd in (0, 1, 2):
            self.assertEqual(os.readlink("/proc/%d/fd/%d" % (p.process.pid, fd)), "/dev/null", fd)
        p.key("a")
        self.assertEqual(p.wait_exit(), 0)

    def test_x11_whatever_sdl_videodriver_says(self):
        for driver in ("wayland", "evdev", "offscreen", "dummy", "x11", ""):
            with self.subTest(driver=driver):
                p = self.display.launch(ZARN, extra_env={"SDL_VIDEODRIVER": driver, "WAYLAND_DISPLAY": "wayland-0"})
                self.addCleanup(p.stop)
                p.find_window()
                p.key("a")
                self.assertEqual(p.wait_exit(), 0, driver)

    def test_the_window_or_the_connection_taken_away_ends_with_one_line(self):
        for how, says in (("destroy", "the window was destroyed by another program"),
                          ("xkill", 'lost the connection to the X server "%s"' % self.display.name)):
            with self.subTest(how=how):
                p = self.start()
                Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
                if how == "destroy":
                    self.display.destroy_window(p.window)
                else:
                    self.display.run("xkill", "-id", p.window, check=True)
                self.assertEqual(p.wait_exit(2), 1)
                lines = p.process.stderr.read().decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("zarn: "), lines)
                self.assertIn(says, lines[0])

    def test_too_few_descriptors_said_as_such(self):
        r = subprocess.run(["sh", "-c", 'ulimit -n 5 && exec "$0"', ZARN], env=self.display.env, capture_output=True,
                           text=True, timeout=10)
        self.assertEqual(r.returncode, 1)
        lines = r.stderr.splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("too few file descriptors", lines[0])
        self.assertIn("ulimit -n", lines[0])

    def test_quit_signals_close_the_window_with_status_0(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                p = self.start()
                Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
                p.process.send_signal(sig)
                self.assertEqual(p.wait_exit(1), 0, sig.name)
                self.assertEqual(p.process.stderr.read(), b"")

    def test_the_window_managers_ping_is_answered(self):
        p = self.start()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        self.assertIn("_NET_WM_PING", p.prop("WM_PROTOCOLS"))
        self.assertTrue(self.display.ping(p.window), "no answer to _NET_WM_PING")
        self.assertIsNone(p.process.poll())

    def test_window_colour_beyond_the_picture(self):
        p = self.start()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        p.display.run("xdotool", "windowsize", "--sync", p.window, "800", "600", check=True)
        time.sleep(0.3)
        shot = p.client()
        self.assertEqual((shot.width, shot.height), (800, 600))
        self.assertEqual(shot.pixel(700, 550), BTNFACE)  # the picture keeps its first size
        self.assertTrue(globe_shown(shot))  # the globe follows the centre
        self.assertIsNone(p.process.poll())

    def test_screen_shows_exactly_the_exported_frame(self):
        p = self.start()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        shot = p.client()
        elapsed_ticks = 80
        with tempfile.TemporaryDirectory() as d:
            subprocess.run([FRAMES, "--save-each", os.path.join(d, "%03d.png"), "--ticks", str(elapsed_ticks)],
                           check=True, timeout=120)
            for n in range(1, elapsed_ticks + 1):
                frame = Picture.from_png(os.path.join(d, "%03d.png" % n))
                if frame.rgb == shot.rgb:
                    return
            shot.save(os.path.join(tempfile.gettempdir(), "zarn-e2e-screen.ppm"))
        self.fail("the screen matches none of the exported frames (saved zarn-e2e-screen.ppm)")


class Robustness(OnDisplay):

    def test_sixty_launches_and_closes(self):
        statuses = []
        for _ in range(60):
            p = self.display.launch(ZARN)
            self.addCleanup(p.stop)
            p.find_window()
            p.key("Escape")
            statuses.append(p.wait_exit(10))
        self.assertEqual(statuses, [0] * 60)

    def test_burst_of_clicks_and_resizes_while_ticking(self):
        p = self.display.launch(ZARN)
        self.addCleanup(p.stop)
        p.find_window()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        self.display.run("xdotool", "mousemove", "--window", p.window, "300", "200", check=True)
        self.display.run("xdotool", "click", "--repeat", "200", "--delay", "5", "1", check=True)
        for i in range(20):
            size = (300 + 37 * i, 200 + 23 * i) if i % 2 else (678, 495)
            self.display.run("xdotool", "windowsize", p.window, str(size[0]), str(size[1]), check=True)
        self.display.run("xdotool", "windowsize", "--sync", p.window, "678", "495", check=True)
        time.sleep(0.5)
        self.assertIsNone(p.process.poll(), "still running")
        before = p.client()
        time.sleep(0.3)
        self.assertNotEqual(before.rgb, p.client().rgb, "still ticking")
        self.assertTrue(globe_shown(p.client()))
        p.key("a")
        self.assertEqual(p.wait_exit(), 0)


class KeyboardLayouts(OnDisplay):
    """Real layouts' dead keys and Compose, pressed by key code as a keyboard sends them (by name,
    xdotool would press AltGr first on some layouts, and AltGr alone closes the window)."""

    def tearDown(self):
        self.display.run("setxkbmap", "-layout", "us", "-option", "", check=True)

    def press_by_code(self, layout, option, keycode, extra_env=None):
        self.display.run("setxkbmap", "-layout", layout, "-option", "", *(["-option", option] if option else []),
                         check=True)
        p = self.display.launch(ZARN, extra_env=extra_env)
        self.addCleanup(p.stop)
        p.find_window()
        self.display.run("xdotool", "windowfocus", "--sync", p.window)
        self.display.run("xdotool", "keydown", str(keycode), check=True)
        self.display.run("xdotool", "keyup", str(keycode), check=True)
        return p

    def test_dead_keys_and_compose_close_the_window(self):
        # What each key is, so that a changed layout cannot make the test press something else.
        for layout, option, keycode, keysym in (("de", "", 49, "dead_circumflex"), ("de", "", 21, "dead_acute"),
                                                 ("fr", "", 34, "dead_circumflex"),
                                                 ("fr", "compose:ralt", 108, "Multi_key")):
            for extra_env in ({}, {"XMODIFIERS": "@im=none"}, {"LC_ALL": "C"}, {"LC_ALL": "en_US.UTF-8"}):
                with self.subTest(layout=layout, option=option, keycode=keycode, env=extra_env):
                    p = self.press_by_code(layout, option, keycode, extra_env)
                    self.assertIn("keycode %3d = %s " % (keycode, keysym), self.display.run("xmodmap", "-pke"))
                    self.assertEqual(p.wait_exit(), 0)

    def test_keymap_switched_while_running(self):
        # The window reads the new map when the server changes it: a key made Tab after the window
        # opened is focus navigation, and the new layout's dead key closes the window.
        p = self.display.launch(ZARN)
        self.addCleanup(p.stop)
        p.find_window()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        self.display.run("setxkbmap", "-layout", "de", check=True)
        self.display.run("xmodmap", "-e", "keycode 38 = Tab", check=True)
        keys = self.display.run("xmodmap", "-pke")
        self.assertIn("keycode  21 = dead_acute ", keys)
        self.assertIn("keycode  38 = Tab", keys)
        time.sleep(0.3)
        self.display.run("xdotool", "windowfocus", "--sync", p.window)
        for keycode in ("38", "21"):
            self.display.run("xdotool", "keydown", keycode, check=True)
            self.display.run("xdotool", "keyup", keycode, check=True)
            if keycode == "38":
                time.sleep(0.3)
                self.assertIsNone(p.process.poll(), "the key made Tab must leave the window open")
        self.assertEqual(p.wait_exit(), 0)

    def test_dead_key_with_an_input_method_running(self):
        # An X input method (uim's) runs, and the program is told to use it: the program reads
        # the keys from the server itself, so the dead key still closes the window.
        im = subprocess.Popen(["uim-xim"], env=dict(self.display.env, LC_ALL="C.UTF-8"),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(im.wait)
        self.addCleanup(im.terminate)
        Display.wait_for(lambda: "@server=uim" in self.display.run("xprop", "-root", "XIM_SERVERS"), 10,
                         "uim-xim did not start")
        for extra_env in ({"XMODIFIERS": "@im=uim", "LC_ALL": "C.UTF-8"}, {"XMODIFIERS": "@im=uim"}):
            with self.subTest(env=extra_env):
                p = self.press_by_code("de", "", 21, extra_env)
                self.assertEqual(p.wait_exit(), 0)
                self.assertIsNone(im.poll(), "the input method still runs")

    def test_tab_by_code_keeps_it_open_on_another_layout(self):
        p = self.press_by_code("de", "", 23)
        time.sleep(0.3)
        self.assertIsNone(p.process.poll(), "Tab must leave the window open")
        self.display.run("xdotool", "key", "a")
        self.assertEqual(p.wait_exit(), 0)


class WithWindowManager(OnDisplay):
    WINDOW_MANAGER = True

    def test_frame_position_size_and_staying_on_top(self):
        p = self.display.launch(ZARN)
        self.addCleanup(p.stop)
        p.find_window()
        Display.wait_for(lambda: "_NET_FRAME_EXTENTS(CARDINAL)" in p.prop("_NET_FRAME_EXTENTS"), 5, "no frame")
        left, right, top, bottom = [int(v) for v in p.prop("_NET_FRAME_EXTENTS").split("=")[1].split(",")]
        Display.wait_for(lambda: p.geometry()[2:] == (694 - left - right, 533 - top - bottom), 5,
                         f"client size {p.geometry()} for extents {(left, right, top, bottom)}")
        x, y, w, h = p.geometry()
        self.assertEqual((x - left, y - top, w + left + right, h + top + bottom), (363, 107, 694, 533))

        other = self.display.launch("xlogo", "-geometry", "600x500+380+120")
        self.addCleanup(other.stop)
        other.find_window(window_class="xlogo")
        self.display.run("xdotool", "windowactivate", "--sync", other.window)
        time.sleep(0.5)
        active = self.display.run("xdotool", "getactivewindow").strip()
        self.assertEqual(active, other.window)
        stacking = self.display.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[1]
        order = [int(v, 16) for v in stacking.replace(" ", "").split(",")]
        self.assertGreater(order.index(int(p.window)), order.index(int(other.window)),
                           "zarn must stay above the active window")
        self.assertTrue(globe_shown(p.client()))

    def test_keys_close_with_a_window_manager(self):
        for key in ("a", "F10", "Alt_L"):
            with self.subTest(key=key):
                p = self.display.launch(ZARN)
                self.addCleanup(p.stop)
                p.find_window()
                Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
                p.key(key)
                self.assertEqual(p.wait_exit(), 0, key)


    def test_close_button_ends_with_status_0(self):
        p = self.display.launch(ZARN)
        self.addCleanup(p.stop)
        p.find_window()
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        # What the frame's close button does: ask the window manager to close the window.
        self.display.run("wmctrl", "-i", "-c", p.window, check=True)
        self.assertEqual(p.wait_exit(1), 0)


class Hidden(unittest.TestCase):
    """While it cannot be seen (unmapped, or iconic as WM_STATE says) the window is sent nothing;
    seen again, it shows the whole of the frame that the ticks have reached meanwhile. Under openbox
    its windows are undecorated, so that the picture keeps the exported frames' size."""

    def test_hidden_then_shown_again_shows_the_frame_of_now(self):
        def minimise(display, p):
            display.run("xdotool", "windowminimize", "--sync", p.window, check=True)
            Display.wait_for(lambda: "Iconic" in p.prop("WM_STATE"), 5, "not minimised")

        def restore(display, p):
            display.run("xdotool", "windowactivate", "--sync", p.window, check=True)
            Display.wait_for(lambda: "Normal" in p.prop("WM_STATE"), 5, "not restored")

        def end_manager(display, p):
            # openbox maps the windows it minimised as it ends, and leaves their WM_STATE Iconic.
            display.end_window_manager("exit")

        def unmap(display, p):
            display.run("xdotool", "windowunmap", "--sync", p.window, check=True)

        def map_again(display, p):
            display.run("xdotool", "windowmap", "--sync", p.window, check=True)

        def set_state(display, p, state):
            display.run("xprop", "-id", p.window, "-f", "WM_STATE", "32cc", "-set", "WM_STATE", "%d,0" % state,
                        check=True)

        def mark_iconic(display, p):
            # Iconic yet still mapped and on the screen, as a manager that keeps minimised windows
            # mapped (for their thumbnails) leaves them: what the screen shows stays as it was.
            set_state(display, p, 3)
            time.sleep(0.2)
            frozen = p.client()
            time.sleep(0.5)
            self.assertTrue(frozen.rgb == p.client().rgb, "the window was sent frames while iconic")

        def mark_normal(display, p):
            set_state(display, p, 1)

        with tempfile.TemporaryDirectory() as d:
            exported = 300
            frame = exported_frames(d, exported)
            for manager, hide, show in ((False, unmap, map_again), (False, mark_iconic, mark_normal),
                                        ("openbox-undecorated", minimise, restore),
                                        ("openbox-undecorated", minimise, end_manager)):
                with self.subTest(manager=manager, hide=hide.__name__, show=show.__name__):
                    display = new_display(self, window_manager=manager)
                    launched = time.monotonic()
                    p = display.launch(ZARN)
                    self.addCleanup(p.stop)
                    p.find_window()
                    before = []
                    Display.wait_for(lambda: before.append(shown_tick(p, frame, launched, exported)) or
                                     before[-1] is not None, 10, "the window shows none of the exported frames")
                    hide(display, p)
                    time.sleep(1)
                    self.assertIsNone(p.process.poll())
                    show(display, p)
                    after = []
                    Display.wait_for(lambda: after.append(shown_tick(p, frame, launched, exported)) or
                                     after[-1] is not None, 10,
                                     "the window shown again shows none of the exported frames")
                    self.assertGreater(after[-1], before[-1] + 1, "the ticks went on while it was hidden")


class OtherWindowManagers(unittest.TestCase):
    """Managers that behave unlike openbox: fluxbox frames the window only once it is mapped (the
    extents come after), i3 tiles it (its size is the tile's), picom composites beside openbox, and
    a scripted one sizes it just after mapping it. The picture is made at the size the manager gives
    the window: the globe whole and centred."""

    def test_picture_keys_and_close_button(self):
        for manager in ("fluxbox", "i3", "openbox+picom"):
            with self.subTest(manager=manager):
                display = new_display(self, window_manager=manager)
                p = launched_with_globe(self, display)
                shot = p.client()
                self.assertTrue(fills_the_client(shot), "a band of the form's colour: the picture is smaller "
                                "than the client area %dx%d" % (shot.width, shot.height))
                if manager != "i3":
                    left, right, top, bottom = [int(v) for v in p.prop("_NET_FRAME_EXTENTS").split("=")[1].split(",")]
                    self.assertEqual((shot.width + left + right, shot.height + top + bottom), (694, 533))
                    self.assertIn("_NET_WM_STATE_ABOVE", p.prop("_NET_WM_STATE"))
                # The keys come through the manager's own activation.
                display.run("xdotool", "windowactivate", "--sync", p.window, check=True)
                display.run("xdotool", "key", "a", check=True)
                self.assertEqual(p.wait_exit(), 0)

                q = launched_with_globe(self, display)
                display.run("wmctrl", "-i", "-c", q.window, check=True)
                self.assertEqual(q.wait_exit(), 0)


    def test_picture_takes_a_size_given_just_after_mapping(self):
        # As sway does: the tile's size comes a moment after the window is mapped.
        p = launched_with_globe(self, new_display(self, window_manager="late-tiler"))
        shot = p.client()
        self.assertEqual((shot.width, shot.height), LATE_TILE)
        self.assertTrue(fills_the_client(shot), "a band of the form's colour: the picture is smaller than the client")


class WindowManagerGone(unittest.TestCase):
    """A window manager that ended leaves its _NET_SUPPORTING_WM_CHECK on the root window: the
    program then behaves as without one, taking the keyboard itself."""

    def keys_reach_it_after_a_click(self, display, p):
        other = display.launch("xlogo", "-geometry", "200x100+1050+880")
        self.addCleanup(other.stop)
        other.find_window(window_class="xlogo")
        display.run("xdotool", "windowfocus", "--sync", other.window, check=True)
        p.click(339, 300)
        display.run("xdotool", "mousemove", "5", "5", check=True)  # the pointer away from the window
        display.run("xdotool", "key", "a", check=True)
        self.assertEqual(p.wait_exit(), 0, "the key did not reach the window after a click on it")

    def test_ended_before_the_start(self):
        for how in ("exit", "SIGTERM"):
            with self.subTest(how=how):
                display = new_display(self, window_manager=True)
                display.end_window_manager(how)
                # What it leaves behind: the root's property names its check window, now gone.
                self.assertIn("_NET_SUPPORTING_WM_CHECK(WINDOW)",
                              display.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
                p = display.launch(ZARN)
                self.addCleanup(p.stop)
                p.find_window()
                Display.wait_for(lambda: display.run("xdotool", "getwindowfocus").strip() == p.window, 5,
                                 "the window did not take the keyboard when it appeared")
                Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
                self.keys_reach_it_after_a_click(display, p)

    def test_ended_while_running(self):
        display = new_display(self, window_manager=True)
        p = launched_with_globe(self, display)
        display.end_window_manager("exit")
        self.keys_reach_it_after_a_click(display, p)


class OtherScreens(unittest.TestCase):
    """Servers that are not one plain 24-bit screen: each test has its own."""

    def on(self, **kwargs):
        display = Display(**kwargs)
        self.addCleanup(display.close)
        return display

    def launch(self, display, **kwargs):
        p = display.launch(ZARN, **kwargs)
        self.addCleanup(p.stop)
        p.find_window()
        return p

    @classmethod
    def setUpClass(cls):
        # What the window shows before the first tick and after each of the next ones.
        cls.frame_dir = tempfile.TemporaryDirectory()
        cls.frame = staticmethod(exported_frames(cls.frame_dir.name, FRAMES_EXPORTED))

    @classmethod
    def tearDownClass(cls):
        cls.frame_dir.cleanup()

    def test_every_depth_shows_exactly_the_exported_frame(self):
        # Each pixel as the program's layout makes the frame's colour at that depth, whether the
        # program converts (depth 8, 15, 30, and 15 and 16 without RENDER), the server composes
        # (depth 16) or the picture is put as it is (depth 24, also through the connection when the
        # server offers no shared memory).
        without = lambda extension: ("-extension", extension)  # noqa: E731
        for depth, args in ((8, ()), (15, ()), (15, without("RENDER")), (16, ()), (16, without("RENDER")),
                            (24, ()), (24, without("MIT-SHM")), (30, ())):
            with self.subTest(depth=depth, server_args=args):
                display = self.on(screens=((1280, 1024, depth),), server_args=args)
                launched = time.monotonic()
                p = self.launch(display)
                Display.wait_for(lambda: globe_shown(p.client()) or p.process.poll() is not None, 5, "no globe")
                if p.process.poll() is not None:
                    self.fail("ended with %s: %s" % (p.process.returncode, p.process.stderr.read()))
                pixels = p.client_pixels()
                # The window ticks from its start: no more ticks than the time since the launch holds.
                last = min(FRAMES_EXPORTED, int((time.monotonic() - launched) / TICK) + 2)
                palette = {BLACK, BLUE, OLIVE, NAVY, BTNFACE}
                shown = pixels.as_colours(palette)
                if not any(self.frame(t).rgb == shown for t in range(last + 1)):
                    wrong = min((sum(1 for k in range(0, len(shown), 3) if shown[k:k + 3] != self.frame(t).rgb[k:k + 3]),
                                 t) for t in range(last + 1))
                    self.fail("the screen matches none of the frames of ticks 0-%d: %d pixels wrong against tick %d"
                              % (last, *wrong))
                p.key("a")
                self.assertEqual(p.wait_exit(), 0)

    def test_starts_on_a_server_without_randr_monitors(self):
        display = self.on()
        display.run("xrandr", "--fb", "1280x1024", "--output", "screen", "--off", check=True)
        self.assertEqual(display.run("xrandr", "--listactivemonitors").split()[:2], ["Monitors:", "0"])
        p = self.launch(display)
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        self.assertEqual(p.geometry(), (363, 107, 678, 495))

    def test_opens_on_the_screen_that_display_names(self):
        display = self.on(screens=((1280, 1024, 24), (1280, 1024, 24)))
        p = self.launch(display, screen=1)

        def root_id(screen, *args):
            env = dict(display.env, DISPLAY="%s.%d" % (display.name, screen))
            info = subprocess.run(["xwininfo", *args], env=env, capture_output=True, text=True, timeout=30).stdout
            return [line.split()[3] for line in info.splitlines() if "oot window id:" in line or
                    "(the root window)" in line][0]

        parent = root_id(1, "-tree", "-id", p.window)
        self.assertEqual(parent, root_id(1, "-root"))
        self.assertNotEqual(parent, root_id(0, "-root"))
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        # A screen the server does not have is a display that cannot be used, as any other.
        r = subprocess.run([ZARN], env=dict(display.env, DISPLAY=display.name + ".5"), capture_output=True,
                           text=True, timeout=10)
        self.assertEqual(r.returncode, 2, r.stderr)
        lines = r.stderr.splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn('cannot use the X display "%s.5": it has no such screen' % display.name, lines[0])

    def test_losing_the_server_ends_at_once_with_one_line(self):
        display = self.on()
        p = self.launch(display)
        Display.wait_for(lambda: globe_shown(p.client()), 5, "no globe")
        display.xvfb.kill()
        status = p.wait_exit(1)
        self.assertIsNotNone(status, "still running a second after the server went")
        self.assertNotEqual(status, 0)
        self.assertNotIn(status, (-signal.SIGSEGV, -signal.SIGABRT))
        lines = p.process.stderr.read().decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("lost the connection to the X server \"%s\"" % display.name, lines[0])


class WithoutDisplay(unittest.TestCase):
    def test_refuses_to_run_unseen_in_one_line_of_its_own(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        wayland = {"WAYLAND_DISPLAY": "wayland-0", "SDL_VIDEODRIVER": "wayland"}
        for display, extra, says in ((None, {}, "DISPLAY is not set"),
                                     (":9731", {}, 'cannot open the X display ":9731"'),
                                     (None, wayland, "Xwayland")):
            with self.subTest(display=display, env=extra):
                r = subprocess.run([ZARN], env=dict(env, **extra, **({"DISPLAY": display} if display else {})),
                                   capture_output=True, text=True, timeout=10)
                self.assertEqual(r.returncode, 2)
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("zarn"), lines)
                self.assertIn(says, lines[0])
                self.assertIn("X11", lines[0])
                self.assertIn("xvfb-run", lines[0])

    def test_an_answer_that_cannot_be_written_fails_in_one_line(self):
        with open("/dev/full", "w") as full:
            r = subprocess.run([ZARN, "--help"], stdout=full, stderr=subprocess.PIPE, text=True, timeout=10)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "zarn: cannot write to standard output: No space left on device\n")
        # Standard output closed by the caller: the answer is lost, and said to be.
        r = subprocess.run(["sh", "-c", 'exec "$0" --version >&-', ZARN], stderr=subprocess.PIPE, text=True,
                           timeout=10)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "zarn: cannot write to standard output: Bad file descriptor\n")


if __name__ == "__main__":
    ZARN, FRAMES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
