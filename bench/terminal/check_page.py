#!/usr/bin/env python3
"""Compares what a tmux pane shows with a screen-image file, cell by cell.

usage: check_page.py PICTURE TMUX_TARGET [--socket NAME]
The pane must run the game in 24-bit colour (COLORTERM=truecolor) with the
standard palette; the page is looked for centred in the pane.
"""
import re
import subprocess
import sys

STANDARD = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
            (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
            (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]


def cp437():
    table = {}
    for b in range(256):
        table[b] = bytes([b]).decode('cp437')
    pictures = ('\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640'
                '\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193'
                '\u2192\u2190\u221f\u2194\u25b2\u25bc')
    for b, c in enumerate(pictures):
        table[b] = c
    table[0x7f] = '\u2302'
    table[0xff] = '\u00a0'
    return table


# tmux keeps a cell drawn in the line-drawing set as its letter, and capture-pane -e
# puts SO before and SI after such cells; an attached client shows the box glyph.
LINE_DRAWING = dict(zip('qxlkmjtuwvn', '\u2500\u2502\u250c\u2510\u2514\u2518\u251c\u2524\u252c\u2534\u253c'))


def pane(target, socket):
    cmd = ['tmux'] + (['-L', socket] if socket else []) + ['capture-pane', '-p', '-e', '-N', '-t', target]
    text = subprocess.run(cmd, check=True, capture_output=True).stdout.decode('utf-8')
    rows = []
    fg = bg = None  # capture-pane carries the colours on from line to line
    shifted = False
    for line in text.split('\n'):
        cells = []
        for token in re.findall(r'\x1b\[[0-9;]*m|.', line):
            if token in ('\x0e', '\x0f'):
                shifted = token == '\x0e'
            elif token.startswith('\x1b['):
                params = [int(p) if p else 0 for p in token[2:-1].split(';')]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p == 0:
                        fg = bg = None
                    elif p in (38, 48) and params[i + 1] == 2:
                        colour = tuple(params[i + 2:i + 5])
                        if p == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 4
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    i += 1
            else:
                cells.append((LINE_DRAWING.get(token, token) if shifted else token, fg, bg))
        rows.append(cells)
    return rows


def main():
    picture, target = sys.argv[1], sys.argv[2]
    socket = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == '--socket' else None
    data = open(picture, 'rb').read()[7:7 + 4000]
    rows = pane(target, socket)
    size = subprocess.run(['tmux'] + (['-L', socket] if socket else []) +
                          ['display', '-p', '-t', target, '#{pane_width} #{pane_height}'],
                          check=True, capture_output=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    top, left = (height - 25) // 2, (width - 80) // 2
    glyphs = cp437()
    bad = 0
    for r in range(25):
        for c in range(80):
            ch, attr = data[(r * 80 + c) * 2], data[(r * 80 + c) * 2 + 1]
            line = rows[top + r] if top + r < len(rows) else []
            cell = line[left + c] if left + c < len(line) else (' ', None, None)
            want_glyph = glyphs[ch]
            want_bg = STANDARD[(attr >> 4) & 7]
            want_fg = STANDARD[attr & 15]
            got_glyph, got_fg, got_bg = cell
            blank = want_glyph in (' ', '\u00a0')
            ok = (got_glyph == want_glyph or (blank and got_glyph in (' ', '\u00a0'))) and \
                (got_bg == want_bg or (want_bg == (0, 0, 0) and got_bg is None)) and \
                (blank or got_fg == want_fg)
            if not ok:
                bad += 1
                if bad <= 10:
                    print(f'row {r + 1} column {c + 1}: want {want_glyph!r} {want_fg}/{want_bg}, '
                          f'got {got_glyph!r} {got_fg}/{got_bg}')
    print(f'page at row {top + 1}, column {left + 1} of a {width} x {height} pane: '
          f'{2000 - bad} of 2000 cells right')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
