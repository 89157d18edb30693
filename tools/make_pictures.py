#!/usr/bin/env python3
"""Draws the first versions of the game's eight pictures and writes them as picture
sources (assets/*.txt). The sources are what we keep and edit; this script only saves
drawing by hand: run it again and it overwrites them.

    tools/make_pictures.py [ASSETS_FOLDER]
"""
import math
import os
import sys

ROWS, COLS = 25, 80

# Colour numbers.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, LIGHT_MAGENTA, YELLOW, WHITE = range(8, 16)

FORMAT_HELP = """
[glyphs]: 25 lines of code page 437 glyphs written as Unicode; a short line
  ends in blanks; \u2400 is byte 0.
[colours]: 25 lines of cells, two hex digits each: foreground 0-F, then
  background 0-7 (8-F: that background less 8, with the character blinking).
  A short line repeats its last cell to the end of the row.
Build: quimble-picture compile THIS-FILE IMAGE"""


class Screen:
    def __init__(self, fg=GREY, bg=BLACK):
        self.ch = [[" "] * COLS for _ in range(ROWS)]
        self.at = [[bg << 4 | fg] * COLS for _ in range(ROWS)]

    def put(self, row, col, text, fg, bg=BLACK, blink=False):
        """Text at a 1-based row and column; cells off the screen are dropped."""
        for i, c in enumerate(text):
            r, k = row - 1, col - 1 + i
            if 0 <= r < ROWS and 0 <= k < COLS:
                self.ch[r][k] = c
                self.at[r][k] = (bg | (8 if blink else 0)) << 4 | fg

    def centre(self, row, text, fg, bg=BLACK, blink=False):
        self.put(row, (COLS - len(text)) // 2 + 1, text, fg, bg, blink)

    def box(self, top, left, bottom, right, fg, bg=BLACK, double=False, fill=True):
        h, v, tl, tr, bl, br = ("═", "║", "╔", "╗", "╚", "╝") if double else ("─", "│", "┌", "┐", "└", "┘")
        self.put(top, left, tl + h * (right - left - 1) + tr, fg, bg)
        self.put(bottom, left, bl + h * (right - left - 1) + br, fg, bg)
        for r in range(top + 1, bottom):
            self.put(r, left, v, fg, bg)
            self.put(r, right, v, fg, bg)
            if fill:
                self.put(r, left + 1, " " * (right - left - 1), fg, bg)

    def tile(self, row, col, letter, bg):
        """A board tile as the game draws it: five columns, three rows, white on its colour."""
        self.put(row, col, "┌───┐", WHITE, bg)
        self.put(row + 1, col, "│ " + letter + " │", WHITE, bg)
        self.put(row + 2, col, "└───┘", WHITE, bg)

    def pixels(self, px):
        """Square pixels two to a cell (upper and lower half), drawn with half blocks.
        px maps (pixel_row, column), both 0-based, to a colour; the rest stays."""
        for r in range(ROWS):
            for c in range(COLS):
                top, bottom = px.get((2 * r, c)), px.get((2 * r + 1, c))
                if top is None and bottom is None:
                    continue
                if top == bottom and top < 8:
                    self.put(r + 1, c + 1, " ", WHITE, top)  # a plain background cell
                elif top == bottom:
                    self.put(r + 1, c + 1, "█", top)
                elif bottom is None:
                    self.put(r + 1, c + 1, "▀", top)
                elif top is None:
                    self.put(r + 1, c + 1, "▄", bottom)
                elif bottom < 8:
                    self.put(r + 1, c + 1, "▀", top, bottom)
                elif top < 8:
                    self.put(r + 1, c + 1, "▄", bottom, top)
                else:
                    self.put(r + 1, c + 1, "▀", top, bottom - 8)

    def source(self, comment):
        out = []
        for line in comment.split("\n"):
            out.append("# " + line if line else "#")
        out.append("[glyphs]")
        for r in range(ROWS):
            out.append("".join(self.ch[r]).rstrip(" "))
        out.append("[colours]")
        for r in range(ROWS):
            cells = self.at[r][:]
            while len(cells) > 1 and cells[-1] == cells[-2]:
                cells.pop()
            out.append("".join("%X%X" % (a & 15, a >> 4) for a in cells))
        return "\n".join(out) + "\n"


def bitmap(rows):
    return [[c == "#" for c in line] for line in rows]


LETTERS = {
    "Q": bitmap([".###.", "##.##", "##.##", "##.##", "##.##", "##.##", ".###.", "...##"]),
    "U": bitmap(["##.##", "##.##", "##.##", "##.##", "##.##", "##.##", "##.##", ".###."]),
    "I": bitmap(["#####", ".###.", ".###.", ".###.", ".###.", ".###.", ".###.", "#####"]),
    "M": bitmap(["##...##", "###.###", "#######", "##.#.##", "##...##", "##...##", "##...##", "##...##"]),
    "B": bitmap(["####.", "##.##", "##.##", "####.", "##.##", "##.##", "##.##", "####."]),
    "L": bitmap(["##...", "##...", "##...", "##...", "##...", "##...", "##...", "#####"]),
    "E": bitmap(["#####", "##...", "##...", "####.", "##...", "##...", "##...", "#####"]),
}


def big_tile(s, row, col, letter, bg):
    """A tile nine columns by seven rows with a block letter in it."""
    s.put(row, col, "┌" + "─" * 7 + "┐", WHITE, bg)
    for r in range(1, 6):
        s.put(row + r, col, "│" + " " * 7 + "│", WHITE, bg)
    s.put(row + 6, col, "└" + "─" * 7 + "┘", WHITE, bg)
    glyph = LETTERS[letter]
    width = len(glyph[0])
    left = col + 1 + (7 - width) // 2
    px = {}
    for y, line in enumerate(glyph):
        for x, on in enumerate(line):
            px[(2 * row + 1 + y, left - 1 + x)] = WHITE if on else bg
    # The half blocks take the tile's colour where the letter is not.
    for (y, x), colour in list(px.items()):
        other = (y + 1, x) if y % 2 == 0 else (y - 1, x)
        px.setdefault(other, bg)
    s.pixels(px)
    # A soft shadow to the right and below.
    for r in range(row + 1, row + 7):
        s.put(r, col + 9, "▌", DARK_GREY)
    s.put(row + 7, col + 1, "▀" * 9, DARK_GREY)


def title():
    s = Screen()
    s.box(1, 1, 25, 80, CYAN, double=True, fill=False)
    colours = [GREEN, BROWN, GREY, GREEN, BROWN, GREY, GREEN]
    for i, letter in enumerate("QUIMBLE"):
        big_tile(s, 3, 3 + 11 * i, letter, colours[i])
    s.centre(12, "───────────  the five-letter word game  ───────────", DARK_GREY)
    s.centre(12, "  the five-letter word game  ", YELLOW)
    s.centre(14, "Guess the secret word in six tries. Each try colours its tiles:", GREY)
    legend = [(GREEN, "R", "GREEN", "right letter,", "right place", LIGHT_GREEN),
              (BROWN, "E", "BROWN", "in the word,", "somewhere else", YELLOW),
              (GREY, "W", "GREY", "not in the word", "at all", WHITE)]
    for i, (bg, letter, name, line1, line2, shade) in enumerate(legend):
        col = 6 + 25 * i
        s.tile(16, col, letter, bg)
        s.put(16, col + 7, name, shade)
        s.put(17, col + 7, line1, GREY)
        s.put(18, col + 7, line2, GREY)
    s.box(20, 20, 24, 61, DARK_GREY)
    keys = [("any key", "play", YELLOW), ("F1", "questions and answers", WHITE),
            ("Esc", "quit", WHITE)]
    for i, (key, what, shade) in enumerate(keys):
        s.put(21 + i, 34 - len(key), key, LIGHT_CYAN)
        s.put(21 + i, 35, "►", DARK_GREY)
        s.put(21 + i, 37, what, shade)
    return s


def faq():
    s = Screen(bg=BLUE)
    s.box(1, 1, 25, 80, LIGHT_CYAN, BLUE, double=True)
    # Rules beside the heading, which the game writes into row 3, columns 27-52.
    s.put(3, 3, "─" * 21 + "►", CYAN, BLUE)
    s.put(3, 55, "◄" + "─" * 21, CYAN, BLUE)
    s.put(3, 24, "►", LIGHT_CYAN, BLUE)
    s.put(3, 55, "◄", LIGHT_CYAN, BLUE)
    # The tile colours in the bottom border.
    s.put(25, 33, "╡", LIGHT_CYAN, BLUE)
    s.put(25, 34, " Q ", WHITE, GREEN)
    s.put(25, 37, " ", LIGHT_CYAN, BLUE)
    s.put(25, 38, " & ", WHITE, BROWN)
    s.put(25, 41, " ", LIGHT_CYAN, BLUE)
    s.put(25, 42, " A ", WHITE, GREY)
    s.put(25, 45, "╞", LIGHT_CYAN, BLUE)
    s.put(1, 35, "╡ QUIMBLE ╞", LIGHT_CYAN, BLUE)
    s.put(1, 37, "QUIMBLE", WHITE, BLUE)
    return s


# The win pictures: a cup on a plinth in the middle, fireworks around it. The cup stays
# put from frame to frame; only the fireworks change.

def trophy(s, shine):
    px = {}
    cx = 40  # the cup's axis lies between columns 40 and 41 (0-based 39 and 40)

    def span(y, half, colour):
        for x in range(cx - half, cx + half):
            px[(y, x)] = colour

    top = 16  # pixel row of the rim (screen row 9)
    span(top, 11, YELLOW)
    span(top + 1, 11, BROWN)
    for k in range(12):
        half = round(10 * math.sqrt(max(0.0, 1 - (k / 12.5) ** 2)))
        span(top + 2 + k, half, YELLOW)
        if half > 5:
            px[(top + 2 + k, cx + half - 1)] = BROWN  # the shade on the right
        if k < 8:
            px[(top + 2 + k, cx - 6)] = WHITE  # the gleam on the left
    # Handles: rings on both sides of the bowl.
    for y, dx in [(top + 2, 12), (top + 3, 14), (top + 4, 15), (top + 5, 15), (top + 6, 14),
                  (top + 7, 13), (top + 8, 11)]:
        px[(y, cx - dx)] = YELLOW
        px[(y, cx - 1 + dx)] = YELLOW
    for y in (top + 2, top + 3):
        for x in range(cx - 14, cx - 11):
            px[(y, x)] = YELLOW
        for x in range(cx + 10, cx + 13):
            px[(y, x)] = YELLOW
    # Stem and plinth.
    for y in range(top + 14, top + 18):
        span(y, 2, YELLOW)
    span(top + 18, 5, YELLOW)
    span(top + 19, 6, YELLOW)
    for y in range(top + 20, top + 25):
        span(y, 9, BROWN)
    s.pixels(px)
    s.put(20, 35, "QUIMBLE", YELLOW, BROWN)
    s.put(21, 33, "═" * 15, YELLOW, BROWN)
    s.put(22, 31, "▀" * 19, DARK_GREY)
    # A star over the cup that shines brighter in the later frames.
    star = [("·", DARK_GREY), ("∙", YELLOW), ("☼", YELLOW), ("☼", WHITE)][shine]
    s.put(7, 40, star[0], star[1])


def burst(s, row, col, radius, colour, fade=False):
    """Rays from (row, col) in eight directions, two columns a row so they look square,
    sparks at the ends; a faded burst keeps only its sparks, dimmed."""
    s.put(row, col, "·" if fade else "☼", colour if fade else WHITE)
    for dr, dc, ray in [(0, 1, "─"), (0, -1, "─"), (1, 0, "│"), (-1, 0, "│"),
                        (1, 1, "\\"), (-1, -1, "\\"), (1, -1, "/"), (-1, 1, "/")]:
        for k in range(1, radius + 1):
            r, c = row + dr * k, col + 2 * dc * k
            last = k == radius
            if fade:
                if last:
                    s.put(r, c, "·", colour)
            elif last:
                s.put(r, c, "*", colour)
            else:
                s.put(r, c, ray, colour)
            if dr == 0 and not fade:
                s.put(r, c - dc, "─", colour)


def rocket(s, row, col, length, colour):
    s.put(row, col, "▲", WHITE)
    for k in range(1, length + 1):
        s.put(row + k, col, "│" if k < length // 2 + 1 else "·", colour if k < 3 else DARK_GREY)


STARS = [(2, 7), (4, 30), (3, 52), (5, 75), (9, 4), (12, 77), (15, 8), (2, 64), (6, 19),
         (18, 70), (11, 25), (13, 56)]


def ground(s):
    colours = [GREEN, BROWN, GREY]
    for i in range(0, 80, 2):
        s.put(25, i + 1, "■", colours[(i // 2) % 3])


def win(frame):
    s = Screen()
    for r, c in STARS:
        s.put(r, c, "·", DARK_GREY if (r + c + frame) % 3 else GREY)
    left, right = (5, 14), (5, 66)
    if frame == 1:
        rocket(s, 13, 14, 8, LIGHT_RED)
        rocket(s, 15, 66, 8, LIGHT_CYAN)
    elif frame == 2:
        rocket(s, 7, 14, 6, LIGHT_RED)
        rocket(s, 9, 66, 6, LIGHT_CYAN)
    elif frame == 3:
        burst(s, *left, 2, LIGHT_RED)
        rocket(s, 6, 66, 4, LIGHT_CYAN)
    elif frame == 4:
        burst(s, *left, 4, LIGHT_RED)
        burst(s, *right, 3, LIGHT_CYAN)
    elif frame == 5:
        burst(s, *left, 5, RED, fade=True)
        burst(s, *right, 4, LIGHT_CYAN)
        burst(s, 3, 27, 2, LIGHT_MAGENTA)
        burst(s, 4, 54, 2, LIGHT_GREEN)
    elif frame == 6:
        burst(s, *right, 5, CYAN, fade=True)
        burst(s, 3, 27, 3, LIGHT_MAGENTA)
        burst(s, 4, 54, 3, LIGHT_GREEN)
        burst(s, 12, 12, 3, YELLOW)
        burst(s, 13, 68, 3, LIGHT_RED)
    trophy(s, [0, 0, 1, 2, 3, 2, 3][frame])
    ground(s)
    return s


PICTURES = [
    ("title.txt", "QUIMBLE.SC1", title,
     "The title screen. The game writes nothing over it, so it tells the keys itself."),
    ("faq.txt", "quimble.SC2", faq,
     "The background of the questions page. The game writes its texts in white,\n"
     "yellow and light green on blue into rows 3 to 23, columns 4 to 77, so all of\n"
     "that stays plain blue; the frame and the ornaments keep clear of it."),
] + [
    ("win%d.txt" % n, "win%d.bsv" % n, (lambda n=n: win(n)),
     "Win celebration, frame %d of 6 (shown 1 2 3 4 3 2 1 4 5 6 5 4 1). Black stays\n"
     "black: the game flashes colour 0 while the frames run.%s" % (n, "\n"
     "After the last frame rows 7 to 24 scroll up to rows 1 to 18 behind the banner\n"
     "and the prompt, so the cup sits there and row 24 stays empty in the middle."
     if n == 1 else ""))
    for n in range(1, 7)
]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets")
    for source, image, draw, about in PICTURES:
        comment = "%s: %s\n%s" % (image, about, FORMAT_HELP)
        with open(os.path.join(folder, source), "w", encoding="utf-8") as out:
            out.write(draw().source(comment))


if __name__ == "__main__":
    main()
