"""Shared by the page's test and its benchmark: serve a folder on 127.0.0.1, drive
Debian's Chromium through chromedriver, and read the page back from its canvas."""

import base64
import contextlib
import math
import os
import re
import struct
import sys
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "frontend", "web"))
import static_host  # noqa: E402


@contextlib.contextmanager
def served(folder):
    """`folder` served on a free port of 127.0.0.1 as a static host serves it (the gzip
    copies, the cache lifetimes); yields its address."""
    server = static_host.server(folder, quiet=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield "http://127.0.0.1:%d/" % server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()


def chromium(throttle_hidden=False, width=1024, height=860):
    """Headless Chromium. chromedriver turns background throttling off unless told."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    options.add_argument("--headless=new")
    options.add_argument("--window-size=%d,%d" % (width, height))
    options.add_argument("--autoplay-policy=user-gesture-required")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    if throttle_hidden:
        options.add_experimental_option("excludeSwitches", ["disable-background-timer-throttling"])
    service = Service("/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def wait_for(driver, script, timeout=10.0, what="the page"):
    """Polls `script` (a JS expression) until it is truthy; returns its value."""
    end = time.monotonic() + timeout
    while True:
        value = driver.execute_script("return " + script)
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for %s (%s)" % (what, script))
        time.sleep(0.05)


READ_PAGE = """
const page = Module.page;
const data = page.frame.getContext('2d').getImageData(0, 0, page.width, page.height).data;
const out = new Uint8Array(page.width * page.height * 3);
for (let i = 0, o = 0; i < data.length; i += 4, o += 3) {
  out[o] = data[i]; out[o + 1] = data[i + 1]; out[o + 2] = data[i + 2];
}
let s = '';
for (let i = 0; i < out.length; i += 8192) s += String.fromCharCode.apply(null, out.subarray(i, i + 8192));
return [page.width, page.height, btoa(s)];
"""


class Page:
    """Pixels of the page at its own size, RGB, with cells of cell_w x cell_h."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb
        self.cell_w, self.cell_h = width // 80, height // 25

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def cell(self, row, column):
        """The pixels of a cell (1-based), as bytes, row by row."""
        x0, y0 = (column - 1) * self.cell_w, (row - 1) * self.cell_h
        return b"".join(
            self.rgb[((y0 + y) * self.width + x0) * 3:((y0 + y) * self.width + x0 + self.cell_w) * 3]
            for y in range(self.cell_h))

    def colours(self, row, column):
        c = self.cell(row, column)
        return {tuple(c[i:i + 3]) for i in range(0, len(c), 3)}


def read_canvas(driver):
    """The page as the program last drew it, before it is scaled to the canvas."""
    width, height, data = driver.execute_script(READ_PAGE)
    return Page(width, height, base64.b64decode(data))


def read_png(path):
    """An 8-bit RGB PNG as a Page (the screenshot tool writes no other kind)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + ": not a PNG"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2), path + ": not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, cur = line[0], bytearray(line[1:])
        for i in range(stride):
            a = cur[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if kind == 1:
                cur[i] = (cur[i] + a) & 255
            elif kind == 2:
                cur[i] = (cur[i] + b) & 255
            elif kind == 3:
                cur[i] = (cur[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(cur))
        prev = cur
    return Page(width, height, b"".join(rows))


def words():
    """The game's word list, upper-cased, each once, from its source."""
    with open(os.path.join(ROOT, "game", "word_list.cpp")) as f:
        found = re.findall(r'"([A-Za-z]{5})"', f.read())
    return list(dict.fromkeys(w.upper() for w in found))


def consistent(word, guess, marks):
    """Whether `word` could give `marks` ('g', 'b', 'w' per letter) for `guess`. Only
    greens and the letters typed once are used, which every scoring rule agrees on."""
    for i, (letter, mark) in enumerate(zip(guess, marks)):
        if mark == "g":
            if word[i] != letter:
                return False
        elif guess.count(letter) == 1:
            if mark == "b" and (letter not in word or word[i] == letter):
                return False
            if mark == "w" and letter in word:
                return False
    return True
# Where the page's parts are, in CSS pixels of the layout viewport, and how it is zoomed.
LAYOUT = """
const box = (e) => { const r = e.getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom]; };
const canvas = document.getElementById('screen'), keys = document.getElementById('keys');
const shown = getComputedStyle(keys).display !== 'none';
return {
  viewport: [innerWidth, innerHeight], ratio: devicePixelRatio,
  zoom: visualViewport.scale, scroll: [scrollX, scrollY, visualViewport.offsetLeft,
                                       visualViewport.offsetTop],
  canvas: box(canvas), backing: [canvas.width, canvas.height],
  bar: box(document.getElementById('bar')), keys: shown ? box(keys) : null,
  key: shown ? Object.fromEntries([...keys.querySelectorAll('button')].map(
    (b) => [b.dataset.key, box(b)])) : {},
};
"""


def layout(driver):
    return driver.execute_script(LAYOUT)


def device_pixels(shape):
    """The canvas's CSS size in device pixels, rounded as the page rounds it."""
    box, ratio = shape["canvas"], shape["ratio"]
    return [math.floor((box[2] - box[0]) * ratio + 0.5), math.floor((box[3] - box[1]) * ratio + 0.5)]


def overlap(a, b):
    """Whether two boxes [left, top, right, bottom] share any area."""
    return min(a[2], b[2]) > max(a[0], b[0]) and min(a[3], b[3]) > max(a[1], b[1])


def inside(box, width, height):
    return box[0] >= 0 and box[1] >= 0 and box[2] <= width + 0.5 and box[3] <= height + 0.5


# Page pixels whose eight neighbours have their colour must be shown in it at the middle
# of their area on the canvas, whatever the scaling blends at edges: a count of those
# that are not, and of those checked.
CANVAS_SHOWS_FRAME = """
const page = Module.page, canvas = document.getElementById('screen');
const w = page.width, h = page.height, cw = canvas.width, ch = canvas.height;
const src = page.frame.getContext('2d').getImageData(0, 0, w, h).data;
const out = canvas.getContext('2d').getImageData(0, 0, cw, ch).data;
const at = (x, y) => (src[(y * w + x) * 4] << 16) | (src[(y * w + x) * 4 + 1] << 8) | src[(y * w + x) * 4 + 2];
let wrong = 0, checked = 0;
for (let y = 1; y < h - 1; y += 3)
  for (let x = 1; x < w - 1; x += 3) {
    const c = at(x, y);
    let even = true;
    for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) even = even && at(x + dx, y + dy) === c;
    if (!even) continue;
    const ox = Math.floor((x + 0.5) * cw / w), oy = Math.floor((y + 0.5) * ch / h), i = (oy * cw + ox) * 4;
    checked++;
    if (((out[i] << 16) | (out[i + 1] << 8) | out[i + 2]) !== c) wrong++;
  }
return [wrong, checked];
"""


def canvas_shows_frame(driver):
    """(wrong, checked): see CANVAS_SHOWS_FRAME."""
    return driver.execute_script(CANVAS_SHOWS_FRAME)


def farewell_faults(page, first_column, colour):
    """What is wrong with a page that should say "Bye-bye!" from `first_column` of row 1
    in `colour` on black, and nothing else: the columns inked, and other cells not black."""
    black = (0, 0, 0)
    inked = [c for c in range(1, 81) if page.colours(1, c) == {black, colour}]
    rest = [(r, c) for r in range(1, 26) for c in range(1, 81)
            if (r, c) > (1, first_column + 7) or c < first_column and r == 1]
    return inked, [rc for rc in rest if page.colours(*rc) != {black}]


def check_tones(test, driver):
    """The five tiles' tones went to the AudioContext, and its clock ran past them."""
    buffers, samples, peak, context_time, last_end = driver.execute_script(
        "const a = Module.page.audio, c = Module.page.context;"
        "return [a.buffers, a.samples, a.peak, c ? c.currentTime : -1, a.lastEnd];")
    test.assertGreater(buffers, 0)
    test.assertGreater(samples, 48000 * 0.2, "less than the five tiles' tones")
    test.assertGreater(peak, 0.05)
    test.assertGreaterEqual(context_time, last_end - 0.2)
