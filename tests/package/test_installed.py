"""What a user of the installed package sees: the installed zarn in an X server, and the picture of
the example built against the installed library.

usage: ZARN=/usr/bin/zarn CUBE_PNG=cube.png python3 test_installed.py
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import Display, Picture  # noqa: E402

BACKGROUND, FRONT, BACK = (0x10, 0x20, 0x40), (255, 255, 0), (192, 192, 192)


class InstalledProgram(unittest.TestCase):

    def test_window_appears_and_a_key_closes_it(self):
        display = Display(window_manager=True)
        self.addCleanup(display.close)
        program = display.launch(os.environ["ZARN"])
        self.addCleanup(program.stop)
        program.find_window()
        name = display.run("xprop", "-id", program.window, "-notype", "_NET_WM_NAME")
        self.assertIn("Zarn", name)
        program.key("a")
        self.assertEqual(program.wait_exit(), 0)


class ExampleCube(unittest.TestCase):
    """The cube seen along its diagonal, 60 pixels per unit, in a 240 x 240 picture centred at
    (120, 120): its front and back corners both fall on the centre, the corners (-1, -1, 1) and
    (1, 1, -1) right above and below it at 60 * sqrt(8/3) = 98 pixels."""

    @classmethod
    def setUpClass(cls):
        cls.picture = Picture.from_png(os.environ["CUBE_PNG"])

    def colours_in_column(self, x, y0, y1):
        return [self.picture.pixel(x, y) for y in range(y0, y1)]

    def test_size_and_background(self):
        self.assertEqual((self.picture.width, self.picture.height), (240, 240))
        for x, y in ((0, 0), (239, 0), (0, 239), (239, 239), (120, 10), (120, 230), (10, 120)):
            self.assertEqual(self.picture.pixel(x, y), BACKGROUND, (x, y))

    def test_front_corner_at_the_centre_and_the_silhouette_top_and_bottom(self):
        self.assertEqual(self.picture.pixel(120, 120), FRONT)
        for y in (22, 218):
            self.assertIn(FRONT, [self.picture.pixel(x, y) for x in (119, 120, 121)], y)
        self.assertEqual(self.picture.pixel(120, 18), BACKGROUND)
        self.assertEqual(self.picture.pixel(120, 222), BACKGROUND)

    def test_front_edge_solid_below_the_centre_hidden_edge_dotted_above(self):
        below = self.colours_in_column(120, 125, 215)
        self.assertEqual(set(below), {FRONT})
        above = self.colours_in_column(120, 30, 115)
        self.assertEqual(set(above), {BACK, BACKGROUND})
        self.assertGreater(above.count(BACK), 30)  # one pixel on, one off
        self.assertGreater(above.count(BACKGROUND), 30)


if __name__ == "__main__":
    unittest.main(verbosity=2)
