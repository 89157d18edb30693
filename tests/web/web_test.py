#!/usr/bin/python3
"""The page played in headless Chromium: the title read back from the canvas cell by
cell against the picture, the questions page, a scored guess with its tones reaching
WebAudio, and Escape's farewell.

    web_test.py WEB_BUILD NATIVE_BUILD [SHOTS_FOLDER]

NATIVE_BUILD gives quimble-screenshot, which draws a picture through the same page
renderer; SHOTS_FOLDER (default WEB_BUILD/shots) receives screenshots of the page."""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

WEB_BUILD, NATIVE_BUILD = (os.path.abspath(a) for a in sys.argv[1:3])
SHOTS = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(WEB_BUILD, "shots")

TMP = tempfile.mkdtemp(prefix="quimble-web-test-")
atexit.register(shutil.rmtree, TMP, True)

GREEN, BROWN, LIGHT_GREY = (0, 170, 0), (170, 85, 0), (170, 170, 170)
TILE_COLUMNS = (28, 33, 38, 43, 48)


def picture(name, hidden=False):
    """The page the renderer draws for a picture file, as quimble-screenshot makes it."""
    out = os.path.join(TMP, "shot.png")
    args = [os.path.join(NATIVE_BUILD, "tools", "quimble-screenshot"), os.path.join(WEB_BUILD, name), out]
    subprocess.run(args + (["--hidden"] if hidden else []), check=True)
    return web_page.read_png(out)


def screen_image(lines):
    """A whole-screen image file: blanks in light grey on black, `lines` {row: text}."""
    cells = bytearray(b" \x07" * 2000)
    for row, text in lines.items():
        for i, ch in enumerate(text.encode("ascii")):
            cells[((row - 1) * 80 + i) * 2] = ch
    return bytes([0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F]) + bytes(cells)


def differing_cells(shown, *expected):
    """Cells (row, column) that match none of the expected pages."""
    return [(r, c) for r in range(1, 26) for c in range(1, 81)
            if all(shown.cell(r, c) != e.cell(r, c) for e in expected)]


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        # Class cleanups run even when Chromium fails to start; a server left to the
        # interpreter's exit would wait forever for its already stopped thread.
        cls.url = cls.enterClassContext(web_page.served(WEB_BUILD))
        cls.driver = web_page.chromium()
        cls.addClassCleanup(cls.driver.quit)

    def press(self, *keys):
        for key in keys:
            ActionChains(self.driver).send_keys(key).perform()

    def frames(self):
        return self.driver.execute_script("return Module.page.frames")

    def settle(self, quiet=0.4, timeout=15.0):
        """Waits until no frame has been drawn for `quiet` seconds."""
        end = time.monotonic() + timeout
        last, since = self.frames(), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            now = self.frames()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
        self.fail("the page kept changing")

    def test_a_whole_visit(self):
        d = self.driver
        d.get(self.url)
        web_page.wait_for(d, "Module.page && Module.page.firstFrameAt !== null", what="a first frame")
        self.settle()

        # The title, cell by cell, as the renderer draws the picture (in either blink phase).
        title = web_page.read_canvas(d)
        self.assertEqual((title.cell_w * 80, title.cell_h * 25), (title.width, title.height))
        expected = picture("QUIMBLE.SC1"), picture("QUIMBLE.SC1", hidden=True)
        self.assertEqual(differing_cells(title, *expected), [])
        d.save_screenshot(os.path.join(SHOTS, "title.png"))

        # The canvas shows that page, scaled in device pixels.
        wrong, checked = web_page.canvas_shows_frame(d)
        self.assertEqual(wrong, 0, "of %d page pixels" % checked)
        self.assertGreater(checked, 5000)
        shape = web_page.layout(d)
        self.assertEqual(shape["backing"], web_page.device_pixels(shape))

        # No on-screen keys where the pointer is fine, until the Keys button asks for them;
        # they then sit beside the page, which stays 4:3 and wholly in the window.
        self.assertIsNone(shape["keys"])
        d.find_element("id", "keys-button").click()
        shape = web_page.layout(d)
        width, height = shape["viewport"]
        self.assertIsNotNone(shape["keys"])
        for box in [shape["canvas"], shape["keys"], shape["bar"]] + list(shape["key"].values()):
            self.assertTrue(web_page.inside(box, width, height), box)
        self.assertFalse(web_page.overlap(shape["canvas"], shape["keys"]))
        css = shape["canvas"]
        self.assertAlmostEqual((css[2] - css[0]) * 3, (css[3] - css[1]) * 4, delta=2)
        d.find_element("id", "keys-button").click()
        self.assertIsNone(web_page.layout(d)["keys"])

        # F1: the questions over their own picture; any key goes back to the title.
        self.press(Keys.F1)
        time.sleep(1.0)  # its hint blinks, so it never settles
        faq = web_page.read_canvas(d)
        background = picture("quimble.SC2")
        kept = 2000 - len(differing_cells(faq, background))
        self.assertGreater(kept, 1000, "the questions page does not show its picture")
        self.assertGreater(len(differing_cells(faq, *expected)), 1000)
        self.press("x")
        self.settle()
        self.assertEqual(differing_cells(web_page.read_canvas(d), *expected), [])

        # A key starts a puzzle; a guess is typed, entered and scored in five tiles.
        self.press("q")
        self.settle()
        self.press("a", "r", "o", "s", "e")
        self.press(Keys.RETURN)  # the keypad's Enter (Keys.ENTER) is Enter too
        self.settle(quiet=1.5)
        board = web_page.read_canvas(d)
        tiles = [board.colours(4, column + 1) for column in TILE_COLUMNS]
        for column, colours in zip(TILE_COLUMNS, tiles):
            self.assertEqual(len(colours), 1, "tile at column %d is not filled" % column)
            self.assertIn(next(iter(colours)), (GREEN, BROWN, LIGHT_GREY))
        d.save_screenshot(os.path.join(SHOTS, "attempt.png"))

        # The tiles' tones went to the AudioContext, and its clock ran with them.
        web_page.check_tones(self, d)

        # Escape while a guess is typed: "Bye-bye!" in light grey, and a button to play again.
        won = all(colours == {GREEN} for colours in tiles)
        if not won:
            self.press(Keys.ESCAPE)
            self.assert_farewell(first_column=1, colour=LIGHT_GREY)
            d.find_element("id", "again").click()
        else:
            self.driver.refresh()

        # Playing again starts afresh at the title, where Escape says " Bye-bye!" in white.
        self.settle()
        self.assertEqual(differing_cells(web_page.read_canvas(d), *expected), [])
        self.press(Keys.ESCAPE)
        self.assert_farewell(first_column=2, colour=(255, 255, 255))

    def test_missing_picture_report(self):
        # The page's folder without the title picture: the report, as in the terminal.
        folder = tempfile.mkdtemp(dir=TMP)
        for name in os.listdir(WEB_BUILD):
            if not name.startswith("QUIMBLE.SC1"):  # nor its gzip copy
                os.symlink(os.path.join(WEB_BUILD, name), os.path.join(folder, name))
        with web_page.served(folder) as url:
            d = self.driver
            d.get(url)
            web_page.wait_for(d, "Module.page && Module.page.firstFrameAt !== null")
            self.settle()
            report = "File not found in module QUIMBLE3 at address "
            expected_file = os.path.join(folder, "report.scr")
            with open(expected_file, "wb") as f:
                f.write(screen_image({2: report + "0000:0000", 4: "Hit any key to return to system"}))
            shown = web_page.read_canvas(d)
            out = os.path.join(folder, "report.png")
            subprocess.run([os.path.join(NATIVE_BUILD, "tools", "quimble-screenshot"),
                            expected_file, out], check=True)
            address = [(2, c) for c in range(len(report) + 1, len(report) + 10)]
            self.assertEqual([rc for rc in differing_cells(shown, web_page.read_png(out))
                              if rc not in address], [])
            self.assertTrue(all((170, 170, 170) in shown.colours(*rc) for rc in address))
            self.assertTrue(d.find_element("id", "again").get_attribute("hidden"))
            self.assertIn("QUIMBLE.SC1: File not found", d.find_element("id", "note").text)
            self.press("x")  # the key the report waits for
            web_page.wait_for(d, "!document.getElementById('again').hidden", what="the end")

    def assert_farewell(self, first_column, colour):
        web_page.wait_for(self.driver, "!document.getElementById('again').hidden", what="the end")
        self.settle()
        inked, rest = web_page.farewell_faults(web_page.read_canvas(self.driver), first_column, colour)
        self.assertEqual(inked, list(range(first_column, first_column + 8)))  # B y e - b y e !
        self.assertEqual(rest, [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
