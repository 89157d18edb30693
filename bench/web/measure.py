#!/usr/bin/python3
"""Measures the web page in headless Chromium: download size, load to first frame,
the browser's CPU while the game waits (title, questions page, guess entry, win
prompt) against an empty page, key to screen, and the timing after a hidden spell;
on an emulated phone (390 x 844 at 3x, touch), the on-screen keys' size, tap to
drawn letter, the title's CPU with the keys shown, and the share of the screen the
page takes in portrait and in landscape.

    measure.py WEB_BUILD [SECONDS_PER_STATE]

Prints one line per figure. The CPU is that of every Chromium process, from /proc."""

import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import web_page  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

WEB_BUILD = os.path.abspath(sys.argv[1])
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 15.0
TICKS = os.sysconf("SC_CLK_TCK")
GREEN, BROWN = (0, 170, 0), (170, 85, 0)
TILE_COLUMNS = (28, 33, 38, 43, 48)


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def cpu_seconds(pids):
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / TICKS


def cpu_percent(driver, seconds):
    """Per cent of one core used by all of Chromium over `seconds`."""
    pids = descendants(driver.service.process.pid)
    before, start = cpu_seconds(pids), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pids) - before) / (time.monotonic() - start)


def press(driver, *keys):
    for key in keys:
        ActionChains(driver).send_keys(key).perform()


def settle(driver, quiet=0.5, timeout=30.0):
    end = time.monotonic() + timeout
    last, since = None, time.monotonic()
    while time.monotonic() < end:
        now = driver.execute_script("return Module.page.frames")
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return
        time.sleep(0.05)


def marks_of(driver, attempt):
    page = web_page.read_canvas(driver)
    row = 4 + 3 * (attempt - 1)
    out = ""
    for column in TILE_COLUMNS:
        colour = next(iter(page.colours(row, column + 1)))
        out += "g" if colour == GREEN else "b" if colour == BROWN else "w"
    return out


def win(driver):
    """Plays puzzles, guessing from the word list, until one is won; ends at the prompt."""
    while True:
        candidates, attempt = web_page.words(), 1
        press(driver, "x")
        settle(driver)
        while attempt <= 6:
            candidates.sort(key=lambda w: -len(set(w)))
            guess = candidates[0]
            press(driver, *guess.lower())
            press(driver, Keys.RETURN)
            settle(driver, quiet=1.0)
            marks = marks_of(driver, attempt)
            left = [w for w in candidates if w != guess and web_page.consistent(w, guess, marks)]
            # A won guess starts the celebration, which no longer shows the board.
            if marks == "ggggg" or not left:
                time.sleep(15)  # the celebration, to its prompt
                prompt = web_page.read_canvas(driver).colours(18, 28)
                if (0, 0, 170) in prompt:
                    return
                raise AssertionError("no win prompt after guessing " + guess)
            candidates = left
            attempt += 1
        time.sleep(8)  # the loss screen; a new puzzle follows by itself


def main():
    files = sorted(os.listdir(WEB_BUILD))
    page_files = [f for f in files if f.endswith((".html", ".js", ".wasm", ".SC1", ".SC2", ".bsv"))
                  and f not in ("keys.js", "sw.js")]
    raw = {f: os.path.getsize(os.path.join(WEB_BUILD, f)) for f in page_files}
    packed = {f: len(gzip.compress(open(os.path.join(WEB_BUILD, f), "rb").read(), 9))
              for f in page_files}
    print("size: quimble.wasm %d B (%d B gzipped); the %d files of the game %d B (%d B gzipped)"
          % (raw["quimble.wasm"], packed["quimble.wasm"], len(page_files),
             sum(raw.values()), sum(packed.values())))
    keys = [len(gzip.compress(open(os.path.join(WEB_BUILD, f), "rb").read(), 9))
            for f in ("keys.js", "keys.css")]
    print("size: the on-screen keys (keys.js, keys.css) %d B gzipped" % sum(keys))

    with web_page.served(WEB_BUILD) as url:
        driver = web_page.chromium()
        try:
            first = []
            for _ in range(5):
                driver.get(url)
                first.append(web_page.wait_for(driver, "Module.page && Module.page.firstFrameAt"))
            print("load to first frame: median %.0f ms, range %.0f-%.0f ms (5 loads, "
                  "from navigation start)" % (statistics.median(first), min(first), max(first)))

            driver.get("about:blank")
            time.sleep(2)
            empty = cpu_percent(driver, SECONDS)
            print("cpu: empty page %.2f %% of a core" % empty)

            driver.get(url)
            web_page.wait_for(driver, "Module.page && Module.page.firstFrameAt")
            # Chromium does some work of its own in the half minute after a load (the
            # wasm compiled again, optimised, and cached); it is not the page waiting.
            time.sleep(25)
            print("cpu: title %.2f %%" % (cpu_percent(driver, SECONDS) - empty))
            press(driver, Keys.F1)
            time.sleep(2)
            print("cpu: questions page %.2f %%" % (cpu_percent(driver, SECONDS) - empty))
            press(driver, "x")
            time.sleep(1)
            press(driver, "x")
            settle(driver)
            driver.execute_script("Module.page.keyToScreen = []")
            for key in "abcde\b\b\b\b\b" * 2:  # each shown before the next comes
                press(driver, Keys.BACKSPACE if key == "\b" else key)
                time.sleep(0.1)
            settle(driver)
            times = driver.execute_script("return Module.page.keyToScreen")
            print("key to screen: %d keys, median %.1f ms, at most %.1f ms"
                  % (len(times), statistics.median(times), max(times)))
            time.sleep(2)
            print("cpu: guess entry %.2f %%" % (cpu_percent(driver, SECONDS) - empty))
            press(driver, Keys.ESCAPE)
            time.sleep(0.5)
            driver.find_element("id", "again").click()
            settle(driver)
            win(driver)
            print("cpu: win prompt %.2f %%" % (cpu_percent(driver, SECONDS) - empty))
        finally:
            driver.quit()

        hidden_spell(url)
        phone(url)


def scoring_time(driver, guess):
    press(driver, *guess)
    press(driver, Keys.RETURN)
    settle(driver, quiet=1.5)
    return driver.execute_script("return Module.page.lastFrameAt - Module.page.lastKeyAt")


def hidden_spell(url):
    """A guess scored while the tab is hidden, with the browser's throttling on; the
    next guess, in view again, must take as long as one that never was hidden."""
    driver = web_page.chromium(throttle_hidden=True)
    try:
        driver.get(url)
        web_page.wait_for(driver, "Module.page && Module.page.firstFrameAt")
        press(driver, "x")
        settle(driver)
        before = scoring_time(driver, "arose")
        game = driver.current_window_handle
        press(driver, *"unity")
        press(driver, Keys.RETURN)
        driver.switch_to.new_window("tab")
        time.sleep(8)
        driver.close()
        driver.switch_to.window(game)
        settle(driver, quiet=1.5)
        after = scoring_time(driver, "plumb")
        print("hidden tab: a guess scored in %.0f ms before, %.0f ms after a hidden spell of 8 s"
              % (before, after))
    finally:
        driver.quit()


PORTRAIT = {"width": 390, "height": 844, "screenOrientation": {"type": "portraitPrimary", "angle": 0}}
LANDSCAPE = {"width": 844, "height": 390, "screenOrientation": {"type": "landscapePrimary", "angle": 90}}


def emulate(driver, orientation):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           dict(deviceScaleFactor=3, mobile=True, **orientation))
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def share(driver, orientation):
    box = web_page.layout(driver)["canvas"]
    return 100.0 * (box[2] - box[0]) * (box[3] - box[1]) / (orientation["width"] * orientation["height"])


def tap(driver, key):
    box = web_page.layout(driver)["key"][key]
    point = {"x": (box[0] + box[2]) / 2, "y": (box[1] + box[3]) / 2}
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def phone(url):
    """The page on an emulated phone, played by taps on its keys."""
    driver = web_page.chromium()
    try:
        emulate(driver, PORTRAIT)
        driver.get("about:blank")
        time.sleep(2)
        empty = cpu_percent(driver, SECONDS)
        driver.get(url)
        web_page.wait_for(driver, "Module.page && Module.page.ready && Module.page.firstFrameAt")
        time.sleep(25)  # as above: the browser's own work after a load
        print("phone: cpu at the title with the keys shown %.2f %%" % (cpu_percent(driver, SECONDS) - empty))
        portrait = share(driver, PORTRAIT)
        emulate(driver, LANDSCAPE)
        time.sleep(0.5)
        landscape = share(driver, LANDSCAPE)
        print("phone: the page takes %.1f %% of the screen in portrait, %.1f %% in landscape"
              % (portrait, landscape))
        emulate(driver, PORTRAIT)
        time.sleep(0.5)
        tap(driver, "x")
        settle(driver)
        # From the touch's own time stamp (the keys' handler runs first and marks the key).
        driver.execute_script(
            "Module.page.keyToScreen = [];"
            "document.getElementById('keys').addEventListener('pointerdown',"
            " (e) => { Module.page.keyAt = e.timeStamp; });")
        for key in "abcde" + "\b" * 5 + "abcde" + "\b" * 5:
            tap(driver, "Backspace" if key == "\b" else key)
            time.sleep(0.1)
        settle(driver)
        times = driver.execute_script("return Module.page.keyToScreen")
        print("phone: tap to drawn letter: %d taps, median %.1f ms, at most %.1f ms"
              % (len(times), statistics.median(times), max(times)))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
