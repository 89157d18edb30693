#!/usr/bin/python3
"""The page as a screen reader meets it, in headless Chromium: the accessibility tree
(CDP Accessibility.getFullAXTree) and the live region's sentences over time on the
title, the questions page, a scored attempt, a loss and a win; axe-core's rules, best
practices included; the buttons reached and used by keys that the game never reads;
and the win celebration's black held still when reduced motion is asked for.

    a11y_test.py WEB_BUILD

axe-core comes from npm into tests/web/node_modules (scripts/ensure-axe)."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

WEB_BUILD = os.path.abspath(sys.argv[1])
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core", "axe.min.js")

GREEN, BROWN, LIGHT_GREY = (0, 170, 0), (170, 85, 0), (170, 170, 170)
TILE_COLUMNS = (28, 33, 38, 43, 48)
MARKS = {"right place": "g", "elsewhere": "b", "wrong": "w"}
SCORED = re.compile(r"Attempt (\d): ((?:[A-Z] (?:right place|elsewhere|wrong)[,.] ?){5})$")
DRAWING = re.compile("[\u2500-\u259f]")  # box drawing, blocks and shades

# Before the page's own scripts: every sentence as it reaches the live region, with
# the canvas's tiles as they stand at that moment (the first attempt's row).
RECORDER = """
window.__said = [];
document.addEventListener('DOMContentLoaded', () => {
  const tiles = () => {
    const page = Module.page;
    if (!page || !page.frame) return [];
    const cw = page.width / 80, ch = page.height / 25;
    return [28, 33, 38, 43, 48].map((column) => Array.from(page.frame.getContext('2d')
      .getImageData(Math.floor(column * cw + cw / 2), Math.floor(3 * ch + 2), 1, 1).data.slice(0, 3)));
  };
  new MutationObserver((records) => {
    for (const r of records) for (const node of r.addedNodes)
      window.__said.push({text: node.textContent, at: performance.now(), tiles: tiles()});
  }).observe(document.getElementById('said'), {childList: true});
});
"""


def ax_texts(driver):
    """Every name and value in the accessibility tree, and the nodes by role."""
    tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    texts, roles = [], {}
    for node in tree:
        if node.get("ignored"):
            continue
        role = node.get("role", {}).get("value", "")
        name = node.get("name", {}).get("value", "")
        roles.setdefault(role, []).append(name)
        if name:
            texts.append(name)
    return texts, roles


def marks_of(sentence):
    """'gbw..' from an attempt's sentence."""
    parts = SCORED.match(sentence).group(2).rstrip(".").split(", ")
    return "".join(MARKS[p[2:]] for p in parts)


class A11yTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.url = cls.enterClassContext(web_page.served(WEB_BUILD))
        cls.driver = web_page.chromium()
        cls.addClassCleanup(cls.driver.quit)
        cls.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
        with open(AXE) as f:
            cls.axe = f.read()

    def setUp(self):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def load(self):
        d = self.driver
        d.get(self.url)
        web_page.wait_for(d, "Module.page && Module.page.firstFrameAt !== null", what="a first frame")

    def press(self, *keys):
        for key in keys:
            ActionChains(self.driver).send_keys(key).perform()

    def said(self):
        return self.driver.execute_script("return window.__said")

    def wait_said(self, pattern, after=0, timeout=20.0):
        """Waits for a sentence matching `pattern` (a regex) past the first `after`; its index."""
        end = time.monotonic() + timeout
        while True:
            said = self.said()
            for i in range(after, len(said)):
                if re.search(pattern, said[i]["text"]):
                    return i
            if time.monotonic() > end:
                self.fail("never said %r; said: %r" % (pattern, [s["text"] for s in said[after:]]))
            time.sleep(0.05)

    def assert_axe_clean(self, where):
        """axe on the page as it is, and with the on-screen keys shown (as on a phone)."""
        self.driver.execute_script(self.axe)
        for keys in ("off", "on"):
            violations = self.driver.execute_async_script("""
                const done = arguments[arguments.length - 1], root = document.documentElement;
                const was = root.dataset.keys;
                root.dataset.keys = arguments[0];
                axe.run(document).then((r) => {
                  root.dataset.keys = was;
                  done(r.violations.map((v) =>
                    v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', ')));
                });""", keys)
            self.assertEqual(violations, [], "axe on %s, keys %s" % (where, keys))

    def guess(self, word):
        """Types a guess and waits for its scored sentence; the sentence."""
        start = len(self.said())
        self.press(*word.lower())
        self.press(Keys.RETURN)
        at = self.wait_said(r"^Attempt \d: ", after=start)
        return self.said()[at]

    def test_a_game_in_words(self):
        d = self.driver
        self.load()
        title = self.wait_said(r"^QUIMBLE, a five-letter word-guessing game\. Press any key to play, "
                               r"F1 for the questions, Escape to leave\.$")
        texts, roles = ax_texts(d)
        self.assertIn(self.said()[title]["text"], texts)
        self.assertIn("QUIMBLE: Title", roles.get("image", []), "the canvas named by its screen")
        self.assertEqual(len(roles.get("main", [])), 1)
        self.assertIn("QUIMBLE", roles.get("heading", []))
        self.assertEqual(d.find_element("id", "said").get_attribute("aria-live"), "polite")
        self.assert_axe_clean("the title")

        # F1: the questions and their answers, in the live region and in the text view.
        start = len(self.said())
        self.press(Keys.F1)
        self.wait_said(r"^Q: Why are there ridiculous questions in this Q&A\? A: I don't know\.", start)
        time.sleep(0.5)
        texts, roles = ax_texts(d)
        self.assertIn("Q: What is the object of the game? A: To guess a five letter word.", texts)
        self.assertIn("Q: What is the object of the game?", texts, "the page's own row, as text")
        self.assertIn("QUIMBLE: Questions", roles.get("image", []))
        self.assert_axe_clean("the questions page")

        # A puzzle: each letter as echoed, then the attempt once its tiles are drawn.
        self.press("x")
        self.wait_said(r"^QUIMBLE, a five", start + 1)
        start = len(self.said())
        self.press("q")
        self.wait_said(r"^A new puzzle: six attempts", start)
        scored = self.guess("arose")
        texts = [s["text"] for s in self.said()[start:]]
        self.assertEqual(texts[1:6], ["A", "R", "O", "S", "E. Five letters: AROSE. Enter sends them."])
        self.assertTrue(SCORED.match(scored["text"]), scored["text"])
        if marks_of(scored["text"]) == "ggggg":
            self.skipTest("AROSE was the word: the celebration repaints its tiles")
        colour_marks = "".join({GREEN: "g", BROWN: "b", LIGHT_GREY: "w"}.get(tuple(c), "?")
                               for c in scored["tiles"])
        self.assertEqual(marks_of(scored["text"]), colour_marks,
                         "the sentence came before its tiles, or says other states")
        time.sleep(0.5)
        words = d.find_element("id", "words").get_attribute("textContent")
        self.assertIn("A R O S E", words)
        self.assertIn("PRESS ESC TO EXIT", words)
        self.assertIsNone(DRAWING.search(words), "no box or block characters in the text view")
        self.assertIn("QUIMBLE: Puzzle", ax_texts(d)[1].get("image", []))
        self.assert_axe_clean("a scored attempt")

        # Five more wrong attempts: the loss says the word the page shows.
        for _ in range(5):
            self.guess("qqqqq")
        at = self.wait_said(r"^SORRY, YOU DIDN'T GUESS THE WORD\. THE WORD WAS ")
        loss = self.said()[at]
        word = re.search(r"WAS ([A-Z]{5})\.", loss["text"]).group(1)
        time.sleep(0.3)
        shown = d.find_element("id", "words").get_attribute("textContent")
        self.assertIn("SORRY, YOU DIDN'T GUESS THE WORD. THE WORD WAS \"%s\"." % word, shown)

        # The next puzzle, solved from the sentences alone: the win says its word and attempt.
        start = self.wait_said(r"^A new puzzle", len(self.said()) - 1)
        candidates = web_page.words()
        for attempt in range(1, 7):
            candidates.sort(key=lambda w: -len(set(w)))
            guess = candidates[0]
            marks = marks_of(self.guess(guess)["text"])
            if marks == "ggggg":
                break
            candidates = [w for w in candidates if w != guess and web_page.consistent(w, guess, marks)]
        else:
            self.skipTest("the word list's solver needed more than six attempts")
        at = self.wait_said(r"^WINNER! ", start, timeout=30)
        win = self.said()[at]
        self.assertEqual(win["text"], "WINNER! You found the word %s in attempt %d. Press any key to "
                                      "go back: any key starts a new word." % (guess, attempt))

    def test_buttons_by_keys_the_game_never_reads(self):
        d = self.driver
        self.load()
        self.wait_said(r"^QUIMBLE, a five")

        # With the game's focus, only the page's own key is taken: a table of keys.
        cases = [
            # key, code, ctrl, alt, shift, taken by the page
            ("ArrowDown", "ArrowDown", True, False, False, True),
            ("ArrowDown", "ArrowDown", False, False, False, False),
            ("ArrowUp", "ArrowUp", True, False, False, False),
            ("ArrowLeft", "ArrowLeft", True, False, False, False),
            ("Tab", "Tab", False, False, False, False),
            ("Tab", "Tab", False, False, True, False),
            ("Enter", "Enter", False, False, False, False),
            ("Escape", "Escape", False, False, False, False),
            ("Backspace", "Backspace", False, False, False, False),
            ("F1", "F1", False, False, False, False),
            ("F6", "F6", False, False, False, False),
            (" ", "Space", False, False, False, False),
            ("m", "KeyM", False, False, False, False),
            ("s", "KeyS", False, True, False, False),
            ("a", "KeyA", True, False, False, False),
            ("1", "Digit1", False, False, False, False),
            ("PageDown", "PageDown", True, False, False, False),
        ]
        taken = d.execute_script("""
            return arguments[0].map(([key, code, ctrlKey, altKey, shiftKey]) => {
              const e = new KeyboardEvent('keydown', {key, code, ctrlKey, altKey, shiftKey,
                                                      cancelable: true});
              const t = Module.words.pageKey(e);
              document.activeElement.blur();
              return t;
            });""", [list(c[:5]) for c in cases])
        for case, got in zip(cases, taken):
            self.assertEqual(got, case[5], "key %r" % (case[:5],))

        # Played for real: Ctrl+Down reaches Sound, the arrows move, Enter presses; the
        # title never takes these keys as its "any key".
        start = len(self.said())
        ActionChains(d).key_down(Keys.CONTROL).send_keys(Keys.ARROW_DOWN).key_up(Keys.CONTROL).perform()
        self.assertEqual(d.switch_to.active_element.get_attribute("id"), "mute")
        self.press(Keys.ARROW_RIGHT)
        self.assertEqual(d.switch_to.active_element.get_attribute("id"), "full")
        self.press(Keys.ARROW_LEFT)
        self.press(Keys.ENTER)
        self.assertEqual(d.find_element("id", "mute").get_attribute("aria-pressed"), "true")
        self.wait_said(r"^Sound off$", start)
        ActionChains(d).key_down(Keys.CONTROL).send_keys(Keys.ARROW_DOWN).key_up(Keys.CONTROL).perform()
        self.press(Keys.SPACE)
        self.assertEqual(d.find_element("id", "mute").get_attribute("aria-pressed"), "false")
        ActionChains(d).key_down(Keys.CONTROL).send_keys(Keys.ARROW_DOWN).key_up(Keys.CONTROL).perform()
        self.press(Keys.TAB)
        self.assertEqual(d.switch_to.active_element.get_attribute("id"), "full")
        self.press(Keys.ENTER)
        web_page.wait_for(d, "document.fullscreenElement !== null", what="full screen")
        d.execute_script("document.exitFullscreen()")
        ActionChains(d).key_down(Keys.CONTROL).send_keys(Keys.ARROW_DOWN).key_up(Keys.CONTROL).perform()
        self.press(Keys.ESCAPE)
        self.assertNotIn(d.switch_to.active_element.get_attribute("id"), ("mute", "full"))
        time.sleep(0.5)
        self.assertEqual([s["text"] for s in self.said()[start:] if "puzzle" in s["text"]], [])
        # Back with the game, its keys are its own again.
        self.press("q")
        self.wait_said(r"^A new puzzle", start)
        self.assertIn("Ctrl+", d.find_element("id", "bar").text, "the keys are shown on the page")

    def test_the_keys_button_and_the_on_screen_keys_by_keys(self):
        d = self.driver
        self.load()
        self.wait_said(r"^QUIMBLE, a five")
        ctrl_down = lambda: ActionChains(d).key_down(Keys.CONTROL).send_keys(  # noqa: E731
            Keys.ARROW_DOWN).key_up(Keys.CONTROL).perform()
        focused = lambda: d.execute_script(  # noqa: E731
            "const e = document.activeElement; return e.dataset.key || e.id;")
        _, roles = ax_texts(d)
        self.assertIn("Keys", roles.get("button", []))

        # The Keys button on the buttons' route: it shows the keys and says so.
        start = len(self.said())
        ctrl_down()
        self.press(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)
        self.assertEqual(focused(), "keys-button")
        self.press(Keys.ENTER)
        self.wait_said(r"^Keys shown$", start)
        self.assertEqual(d.find_element("id", "keys-button").get_attribute("aria-expanded"), "true")
        self.assertNotEqual(focused(), "keys-button", "the keys went back to the game")
        _, roles = ax_texts(d)
        self.assertIn("PC keys", roles.get("region", []))
        for name in ["Q", "M", "Backspace", "Esc", "F1", "Enter"]:
            self.assertIn(name, roles.get("button", []))

        # The on-screen keys follow the buttons (Tab as the arrows); Enter or Space presses
        # the focused one once, as a tap does, and the focus stays there; Escape gives the
        # keyboard back to the game.
        ctrl_down()
        self.press(Keys.TAB, Keys.TAB, Keys.TAB)
        self.assertEqual(focused(), "q")
        self.press(Keys.ENTER)  # the title's any key
        self.wait_said(r"^A new puzzle", start)
        self.assertEqual(focused(), "q")
        puzzle = len(self.said())
        self.press(Keys.ARROW_RIGHT)
        self.assertEqual(focused(), "w")
        self.press(Keys.SPACE)
        self.wait_said(r"^W$", puzzle)
        self.press(Keys.ESCAPE)
        self.assertNotEqual(focused(), "w")
        self.press("e")
        self.wait_said(r"^E$", puzzle)
        time.sleep(0.3)
        self.assertEqual([s["text"] for s in self.said()[puzzle:]], ["W", "E"], "one letter a press")

        # Put away, the keys are off the route: Left from Sound comes round to Keys.
        ctrl_down()
        self.press(Keys.ARROW_LEFT)
        self.assertEqual(focused(), "Enter")
        self.press(Keys.ESCAPE)
        ctrl_down()
        self.press(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ENTER)
        self.wait_said(r"^Keys put away$", puzzle)
        ctrl_down()
        self.press(Keys.ARROW_LEFT)
        self.assertEqual(focused(), "keys-button")
        self.press(Keys.ESCAPE)

    def celebration_blacks(self, reduce):
        """Plays until a win before the sixth attempt; the colours a cell that shows
        colour 0 throughout (board, pictures, banner) took from the win to its prompt."""
        d = self.driver
        features = [{"name": "prefers-reduced-motion", "value": "reduce"}] if reduce else []
        d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": features})
        self.load()
        self.wait_said(r"^QUIMBLE, a five")
        row, column = colour_zero_cell()
        d.execute_script("""
            const page = Module.page, present = page.present, [row, column] = arguments;
            window.__blacks = [];
            page.present = function () {
              present.apply(page, arguments);
              const cw = page.width / 80, ch = page.height / 25;
              const c = Array.from(page.frame.getContext('2d').getImageData(
                Math.floor((column - 1) * cw + cw / 2), Math.floor((row - 1) * ch + ch / 2), 1, 1)
                .data.slice(0, 3));
              const last = window.__blacks[window.__blacks.length - 1];
              if (window.__recording && (!last || String(last) !== String(c))) window.__blacks.push(c);
            };""", row, column)
        while True:
            start = len(self.said())
            self.press("x")
            self.wait_said(r"^A new puzzle", start)
            candidates = web_page.words()
            for attempt in range(1, 6):
                candidates.sort(key=lambda w: -len(set(w)))
                guess = candidates[0]
                if attempt == 5:
                    d.execute_script("window.__recording = true")  # the win may come now
                marks = marks_of(self.guess(guess)["text"])
                if marks == "ggggg":
                    d.execute_script("window.__recording = true")
                    self.wait_said(r"^WINNER! ", start, timeout=30)
                    time.sleep(2)  # the prompt's flicker
                    return d.execute_script("return window.__blacks")
                candidates = [w for w in candidates if w != guess and web_page.consistent(w, guess, marks)]
            self.press(Keys.ESCAPE)  # no win in five: start over
            web_page.wait_for(d, "!document.getElementById('again').hidden", what="the end")
            d.find_element("id", "again").click()
            d.execute_script("window.__recording = false; window.__blacks = []")
            self.wait_said(r"^QUIMBLE, a five", len(self.said()))

    def test_reduced_motion_holds_the_black_still(self):
        self.assertEqual(self.celebration_blacks(reduce=True), [[0, 0, 0]])
        flicker = self.celebration_blacks(reduce=False)
        self.assertGreater(len(flicker), 8, "the pictures' colours and the prompt's red flicker")
        self.assertIn([170, 0, 0], flicker)


def colour_zero_cell():
    """A cell blank on colour 0 in every win picture (also one row down, which the
    banner scrolls up), on the banner's first line and inside the sixth row's tiles."""
    pictures = []
    for i in range(1, 7):
        with open(os.path.join(WEB_BUILD, "win%d.bsv" % i), "rb") as f:
            pictures.append(f.read()[7:])
    with open(os.path.join(web_page.ROOT, "game", "win.cpp")) as f:
        banner = re.search(r'banner_picture\[6\] = \{\s*"([^"]*)"', f.read()).group(1)

    def blank(page, row, column):
        n = ((row - 1) * 80 + column - 1) * 2
        return page[n] in (0, 32) and page[n + 1] >> 4 & 7 == 0

    row = 19
    for column in range(29, 52):
        if (column - 28) % 5 in (1, 2, 3) and banner[column - 1] == " " and \
                all(blank(p, row, column) and blank(p, row + 1, column) for p in pictures):
            return row, column
    raise AssertionError("no cell shows colour 0 throughout the celebration")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
