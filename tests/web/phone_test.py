#!/usr/bin/python3
"""The page on a phone: headless Chromium emulating a 390 x 844 touch screen at 3x
(CDP), played only by taps on the on-screen keys at their own places, in portrait and
in landscape and turned between the two; and the page kept for play without a network,
and replaced whole by a new build.

    phone_test.py WEB_BUILD NATIVE_BUILD [SHOTS_FOLDER]

NATIVE_BUILD gives quimble-web-reference (the native game's page after the same keys,
with the secret word forced through the time of day, as the puzzle tests force it;
the browser's clock is held at that time) and quimble-screenshot. SHOTS_FOLDER
(default WEB_BUILD/shots) receives phone-portrait.png and phone-landscape.png."""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page  # noqa: E402

WEB_BUILD, NATIVE_BUILD = (os.path.abspath(a) for a in sys.argv[1:3])
SHOTS = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(WEB_BUILD, "shots")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(NATIVE_BUILD, "tools", "quimble-screenshot")

TMP = tempfile.mkdtemp(prefix="quimble-phone-test-")
atexit.register(shutil.rmtree, TMP, True)

PORTRAIT = {"width": 390, "height": 844, "screenOrientation": {"type": "portraitPrimary", "angle": 0}}
LANDSCAPE = {"width": 844, "height": 390, "screenOrientation": {"type": "landscapePrimary", "angle": 90}}
# A guess with all three colours against the secret word, a slip taken back on the way.
SECRET, TAPS = "APPLE", ["x", "p", "a", "p", "e", "x", "Backspace", "r", "Enter"]
TYPED = "".join({"Backspace": "\b", "Enter": "\r"}.get(t, t) for t in TAPS)


def picture(path, hidden=False):
    out = os.path.join(TMP, "shot.png")
    subprocess.run([TOOL, path, out] + (["--hidden"] if hidden else []), check=True)
    return web_page.read_png(out)


def both_phases(path):
    return picture(path), picture(path, hidden=True)


def differing_cells(shown, *expected):
    return [(r, c) for r in range(1, 26) for c in range(1, 81)
            if all(shown.cell(r, c) != e.cell(r, c) for e in expected)]


def page_files(folder, into):
    """A copy of the built page's files (not its build folder's own)."""
    os.makedirs(into)
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not name.endswith((".txt", ".ninja", ".cmake", ".json")):
            shutil.copy(path, into)


class Host:
    """The page served on one fixed port (the service worker is kept per origin), to be
    stopped and started again there."""

    def __init__(self, folder):
        self.folder, self.httpd, self.port = folder, None, 0

    def start(self):
        self.httpd = web_page.static_host.server(self.folder, self.port, quiet=True)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        return "http://127.0.0.1:%d/" % self.port

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None


class PhoneTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        reference = os.path.join(TMP, "reference.scr")
        reading = subprocess.run(
            [os.path.join(NATIVE_BUILD, "tests", "quimble-web-reference"),
             os.path.join(NATIVE_BUILD, "share", "quimble"), SECRET, TYPED, reference],
            check=True, capture_output=True, text=True).stdout.split()
        cls.reading = [int(v) for v in reading]
        cls.after_guess = both_phases(reference)
        cls.title = both_phases(os.path.join(WEB_BUILD, "QUIMBLE.SC1"))

    def setUp(self):
        self.driver = web_page.chromium()
        self.addCleanup(self.driver.quit)

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def phone(self, orientation):
        self.cdp("Emulation.setDeviceMetricsOverride", deviceScaleFactor=3, mobile=True, **orientation)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def hold_clock(self):
        """The browser's clock stands at the reading that draws SECRET, in UTC."""
        h, m, s, c = self.reading
        self.cdp("Emulation.setTimezoneOverride", timezoneId="UTC")
        self.cdp("Page.addScriptToEvaluateOnNewDocument",
                 source="Date.now = () => Date.UTC(2026, 11, 24, %d, %d, %d, %d);" % (h, m, s, c * 10 + 5))

    def load(self, url):
        self.driver.get(url)
        web_page.wait_for(self.driver, "Module.page && Module.page.ready && Module.page.firstFrameAt !== null",
                          what="a first frame")
        self.settle()

    def settle(self, quiet=0.4, timeout=15.0):
        end = time.monotonic() + timeout
        frames = lambda: self.driver.execute_script("return Module.page.frames")  # noqa: E731
        last, since = frames(), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            now = frames()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
        self.fail("the page kept changing")

    def tap(self, key):
        """A finger on the key's middle and off again, as the phone sends it."""
        box = web_page.layout(self.driver)["key"][key]
        point = {"x": (box[0] + box[2]) / 2, "y": (box[1] + box[3]) / 2}
        self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
        self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def check_layout(self, orientation, insets=(0, 0, 0, 0)):
        """Page and keys wholly on screen (inside the safe-area insets: left, top, right,
        bottom) and apart, the page 4:3 in device pixels, keys big enough for a finger,
        and nothing scrolled or zoomed."""
        shape = web_page.layout(self.driver)
        width, height = orientation["width"], orientation["height"]
        self.assertEqual(shape["viewport"], [width, height])
        self.assertEqual((shape["zoom"], shape["scroll"]), (1, [0, 0, 0, 0]))
        canvas, keys, bar = shape["canvas"], shape["keys"], shape["bar"]
        self.assertIsNotNone(keys, "no keys on a touch screen")
        self.assertEqual(len(shape["key"]), 30)  # 26 letters, Backspace, Enter, Esc, F1
        left, top, right, bottom = insets
        for box in [canvas, keys, bar] + list(shape["key"].values()):
            moved = [box[0] - left, box[1] - top, box[2] - left, box[3] - top]
            self.assertTrue(web_page.inside(moved, width - left - right, height - top - bottom), box)
        clipped = self.driver.execute_script(
            "return [...document.querySelectorAll('#bar button')]"
            ".filter((b) => b.scrollWidth > b.clientWidth).map((b) => b.id)")
        self.assertEqual(clipped, [], "buttons too narrow for their names")
        self.assertFalse(web_page.overlap(canvas, keys))
        self.assertFalse(web_page.overlap(canvas, bar))
        self.assertAlmostEqual((canvas[2] - canvas[0]) * 3, (canvas[3] - canvas[1]) * 4, delta=2)
        self.assertEqual(shape["ratio"], 3)
        self.assertEqual(shape["backing"], web_page.device_pixels(shape))
        narrowest = 30 if width <= 390 else 28
        for key, box in shape["key"].items():
            self.assertGreaterEqual(box[3] - box[1], 40, key)
            self.assertGreaterEqual(box[2] - box[0], narrowest, key)
        if width < height:  # the page across the top, the keys below
            self.assertEqual((canvas[0], canvas[1], canvas[2]), (left, top, width - right))
            self.assertGreaterEqual(keys[1], canvas[3])
        else:  # the page as tall as the screen (but for a few pixels), the keys beside it
            if keys[2] - keys[0] > 320:  # unless the keys are at their narrowest
                self.assertGreater(canvas[3] - canvas[1], 0.95 * (height - top - bottom))
            self.assertGreaterEqual(keys[0], canvas[2])
        return shape

    def check_words_unseen(self):
        """A screen reader's live region and text view follow the taps here too, and take
        no room of the layout."""
        said, words, sizes = self.driver.execute_script(
            "const $ = (id) => document.getElementById(id);"
            "const size = (e) => { const r = e.getBoundingClientRect(); return [r.width, r.height]; };"
            "return [$('said').lastElementChild.textContent, $('words').textContent,"
            "        [size($('said')), size($('words'))]];")
        self.assertRegex(said, r"^Attempt 1: P .*, R wrong\.$")
        self.assertIn("QUIMBLE", words)
        for size in sizes:
            self.assertLessEqual(max(size), 1, "the words are seen")

    def check_page(self, expected, what):
        shown = web_page.read_canvas(self.driver)
        self.assertEqual(differing_cells(shown, *expected), [], what)
        wrong, checked = web_page.canvas_shows_frame(self.driver)
        self.assertEqual(wrong, 0, "%s: the canvas shows what the page is not (of %d)" % (what, checked))

    def test_played_by_taps(self):
        for name, first, turned in (("portrait", PORTRAIT, LANDSCAPE), ("landscape", LANDSCAPE, PORTRAIT)):
            with self.subTest(name):
                self.play_by_taps(name, first, turned)

    def play_by_taps(self, name, first, turned):
        d = self.driver
        self.phone(first)
        self.hold_clock()
        with web_page.served(WEB_BUILD) as url:
            self.load(url)
            self.check_page(self.title, "the title")
            self.check_layout(first)
            self.assertIsNone(d.execute_script("return Module.page.context"))

            # F1: the questions page over its picture; a key goes back to the title. The
            # first tap lets sound start.
            self.tap("F1")
            time.sleep(1.0)  # its hint blinks, so it never settles
            faq = web_page.read_canvas(d)
            self.assertLess(len(differing_cells(faq, picture(os.path.join(WEB_BUILD, "quimble.SC2")))), 1000)
            web_page.wait_for(d, "Module.page.soundAllowed", what="the AudioContext running")
            self.tap("x")
            self.settle()
            self.check_page(self.title, "the title again")

            # A tap starts the puzzle; the guess, with a slip taken back, scores as natively.
            for key in TAPS:
                self.tap(key)
                time.sleep(0.05)
            self.settle(quiet=1.5)
            self.check_page(self.after_guess, "the scored guess")
            web_page.check_tones(self, d)
            self.check_layout(first)
            self.check_words_unseen()
            d.save_screenshot(os.path.join(SHOTS, "phone-%s.png" % name))

            # Turned: the layout follows; Esc, tapped where it is now, ends the program.
            self.cdp("Emulation.setDeviceMetricsOverride", deviceScaleFactor=3, mobile=True, **turned)
            web_page.wait_for(d, "innerWidth === %d" % turned["width"], what="the turn")
            time.sleep(0.3)
            self.check_layout(turned)
            self.check_page(self.after_guess, "the guess, turned")
            self.tap("Escape")
            web_page.wait_for(d, "!document.getElementById('again').hidden", what="the end")
            self.settle()
            inked, rest = web_page.farewell_faults(web_page.read_canvas(d), 1, (170, 170, 170))
            self.assertEqual((inked, rest), (list(range(1, 9)), []))
            self.check_layout(turned)

    def test_notch_and_full_screen(self):
        # A notch and a home bar in landscape: everything stays inside the safe area,
        # also when Full screen (tapped) takes the whole page.
        insets = (47, 0, 47, 21)
        self.phone(LANDSCAPE)
        self.cdp("Emulation.setSafeAreaInsetsOverride",
                 insets={"left": insets[0], "top": insets[1], "right": insets[2], "bottom": insets[3]})
        with web_page.served(WEB_BUILD) as url:
            self.load(url)
            self.check_layout(LANDSCAPE, insets)
            box = self.driver.execute_script("return document.getElementById('full').getBoundingClientRect()")
            point = {"x": box["x"] + box["width"] / 2, "y": box["y"] + box["height"] / 2}
            self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
            self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            web_page.wait_for(self.driver, "document.fullscreenElement === document.documentElement",
                              what="full screen")
            self.check_layout(LANDSCAPE, insets)
            self.tap("F1")
            time.sleep(0.5)
            self.assertGreater(len(differing_cells(web_page.read_canvas(self.driver), *self.title)), 1000)

    def test_offline_and_a_new_build(self):
        d = self.driver
        self.phone(PORTRAIT)
        folder = os.path.join(TMP, "site")
        page_files(WEB_BUILD, folder)
        host = Host(folder)
        url = host.start()
        try:
            self.load(url)
            old = web_page.wait_for(d, "navigator.serviceWorker.controller && "
                                       "new URL(document.scripts[document.scripts.length - 1].src).search",
                                    what="the service worker")
            self.assertEqual(self.caches(), ["quimble-" + old[3:]])
            # The browser's own check that the page can be installed (manifest, icons, worker).
            self.assertEqual(self.cdp("Page.getInstallabilityErrors")["installabilityErrors"], [])
            # No network: the browser's emulation, and the host stopped too.
            self.cdp("Network.enable")
            self.cdp("Network.emulateNetworkConditions", offline=True, latency=0,
                     downloadThroughput=-1, uploadThroughput=-1)
            host.stop()
            self.load(url)
            self.check_page(self.title, "the title offline")
            self.tap("x")
            self.settle()
            self.assertNotEqual(differing_cells(web_page.read_canvas(d), *self.title), [], "no puzzle offline")

            # A new build: one picture changed (a letter in the title's first cell); the
            # build's files get a new name. Online again, a reload runs it, and only it.
            with open(os.path.join(folder, "QUIMBLE.SC1"), "r+b") as f:
                f.seek(7)
                f.write(b"Z")
            new = subprocess.run([sys.executable, os.path.join(ROOT, "frontend", "web", "package_page.py"),
                                  os.path.join(ROOT, "frontend", "web"), folder],
                                 check=True, capture_output=True, text=True).stdout.strip()
            self.assertNotEqual("?v=" + new, old)
            host.start()
            self.cdp("Network.emulateNetworkConditions", offline=False, latency=0,
                     downloadThroughput=-1, uploadThroughput=-1)
            self.load(url)
            self.check_page(both_phases(os.path.join(folder, "QUIMBLE.SC1")), "the new build's title")
            loaded = d.execute_script(
                "return performance.getEntriesByType('resource').map((e) => e.name)"
                ".filter((n) => n.includes('?v='))")
            self.assertTrue(any("quimble.wasm?v=" + new in n for n in loaded), loaded)
            self.assertEqual([n for n in loaded if "?v=" + new not in n], [])
            end = time.monotonic() + 10
            while self.caches() != ["quimble-" + new] and time.monotonic() < end:
                time.sleep(0.1)
            self.assertEqual(self.caches(), ["quimble-" + new], "the old build's files are still kept")
        finally:
            host.stop()

    def caches(self):
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; caches.keys().then(done, () => done(null));")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
