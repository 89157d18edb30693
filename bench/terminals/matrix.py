#!/usr/bin/python3
"""The terminal compatibility matrix: runs the built game in each installed terminal
under Xvfb, drives it with real key presses, and checks screenshots cell by cell
against the PC's colours.

    bench/terminals/matrix.py [--game build/quimble] [--display :18]
                              [--only xterm,tmux] [--keep DIR] [--update docs/terminals.md]

Per terminal, as a player meets it: the terminal is opened at its own default size
with a clean home folder, and the game is started in it. Then: the title (every cell
compared with the title picture), F1 (the questions page, whose prompt blinks), a key
back, Delete (any key but F1 and Escape starts a puzzle), the board (every blank must
show the board's blue), a first attempt with a Backspace (Enter with four letters must
not score), Enter, a second attempt ended with keypad Enter, and Escape. The window's
size is read before the game, while it runs and after it ends. When the game refuses
the default size, that is recorded and the rest is measured in a window opened at
80 x 25 (for tmux 80 x 26, as its status line takes a row).

Only the terminal under test and openbox run on the private X display; everything is
ended by its process id when the run is over. Prints the markdown matrix; with
--update, replaces the text between the matrix markers of that file.
"""

import argparse
import datetime
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The PC's sixteen colours, by colour number.
PC = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
      (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
      (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
NAMES = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey',
         'dark grey', 'light blue', 'light green', 'light cyan', 'light red',
         'light magenta', 'yellow', 'white']
BLUE, GREEN, BROWN, GREY = 1, 2, 6, 7
TOLERANCE = 8  # per channel: solid cells are drawn exact; this only absorbs dithering

# name, package, command before the program, the same opened at 80 x 25, files put in
# the clean home folder. The program is appended as separate arguments. The rows with
# settings show the remedies of docs/terminals.md at work.
TERMINALS = [
    ('xterm', 'xterm', ['xterm', '-e'], ['xterm', '-geometry', '80x25', '-e'], {}),
    ('xterm -tn xterm-256color', 'xterm', ['xterm', '-tn', 'xterm-256color', '-e'],
     ['xterm', '-tn', 'xterm-256color', '-geometry', '80x25', '-e'], {}),
    ('urxvt', 'rxvt-unicode', ['urxvt', '-e'], ['urxvt', '-geometry', '80x25', '-e'], {}),
    ('kitty', 'kitty', ['kitty', '--'],
     ['kitty', '-o', 'remember_window_size=no', '-o', 'initial_window_width=80c',
      '-o', 'initial_window_height=25c', '--'], {}),
    ('mlterm', 'mlterm', ['mlterm', '-e'], ['mlterm', '-g', '80x25', '-e'], {}),
    ('st', 'stterm', ['stterm', '-e'], ['stterm', '-g', '80x25', '-e'], {}),
    ('st, font DejaVu Sans Mono', 'stterm', ['stterm', '-f', 'DejaVu Sans Mono:pixelsize=12', '-e'],
     ['stterm', '-f', 'DejaVu Sans Mono:pixelsize=12', '-g', '80x25', '-e'], {}),
    ('xfce4-terminal', 'xfce4-terminal', ['xfce4-terminal', '--disable-server', '-x'],
     ['xfce4-terminal', '--disable-server', '--geometry=80x25', '-x'], {}),
    ('xfce4-terminal, F1 shortcut off', 'xfce4-terminal',
     ['xfce4-terminal', '--disable-server', '-x'],
     ['xfce4-terminal', '--disable-server', '--geometry=80x25', '-x'],
     {'.config/xfce4/terminal/terminalrc': '[Configuration]\nShortcutsNoHelpkey=TRUE\n'}),
    ('lxterminal', 'lxterminal', ['lxterminal', '-e'], ['lxterminal', '--geometry=80x25', '-e'],
     {}),
    ('gnome-terminal', 'gnome-terminal',
     ['dbus-run-session', '--', 'gnome-terminal', '--wait', '--'],
     ['dbus-run-session', '--', 'gnome-terminal', '--wait', '--geometry=80x25', '--'], {}),
    ('tmux', 'tmux', 'tmux', 'tmux', {}),
    ('tmux, escape-time 10, status off', 'tmux', 'tmux', 'tmux',
     {'.tmux.conf': 'set -sg escape-time 10\nset -g status off\n'}),
    ('screen', 'screen', 'screen', 'screen', {}),
    ('screen, maptimeout 10', 'screen', 'screen', 'screen', {'.screenrc': 'maptimeout 10\n'}),
    ('screen, defbce on', 'screen', 'screen', 'screen', {'.screenrc': 'defbce on\n'}),
]


def multiplexer_command(kind, geometry=None):
    """Debian's xterm running tmux (no configuration file but the row's own) or screen
    (Debian's /etc/screenrc, and the row's ~/.screenrc)."""
    outer = ['xterm'] + (['-geometry', geometry] if geometry else []) + ['-e']
    if kind == 'tmux':
        return outer + ['tmux', '-L', 'quimble-matrix', 'new-session']
    return outer + ['screen', '-S', 'quimble-matrix']


# ---------------------------------------------------------------- images

class Image:
    def __init__(self, data):
        # P6 header: magic, width, height, maximum, each followed by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b'#':
                pos = data.index(b'\n', pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        assert fields[0] == b'P6' and fields[3] == b'255', 'not an 8-bit PPM'
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def dominant(self, step=3):
        counts = {}
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                p = self.at(x, y)
                counts[p] = counts.get(p, 0) + 1
        colour = max(counts, key=counts.get)
        return colour, counts[colour] / sum(counts.values())

    def difference(self, other, step=4):
        """The share of sampled pixels that differ (1.0 when the sizes differ)."""
        if (self.width, self.height) != (other.width, other.height):
            return 1.0
        n = differing = 0
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                n += 1
                differing += self.at(x, y) != other.at(x, y)
        return differing / max(n, 1)


def close(a, b, tolerance=TOLERANCE):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


class Grid:
    """Where the 80 x 25 cells lie in a screenshot."""

    def __init__(self, x, y, cell_w, cell_h):
        self.x, self.y, self.cell_w, self.cell_h = x, y, cell_w, cell_h

    @staticmethod
    def from_page(image):
        """A page whose background reaches all four edges of the 80 x 25 cells (the
        board): the extent of its most common colour is the grid."""
        colour, _ = image.dominant()
        target = bytes(colour)
        left, right, top, bottom = image.width, -1, image.height, -1
        row_bytes = 3 * image.width
        for y in range(image.height):
            row = image.pixels[y * row_bytes:(y + 1) * row_bytes]
            found = [i // 3 for i in range(0, row_bytes, 3) if row[i:i + 3] == target]
            if found:
                left, right = min(left, found[0]), max(right, found[-1])
                top, bottom = min(top, y), y
        cell_w = (right - left + 1) / 80
        cell_h = (bottom - top + 1) / 25
        if not (4 <= cell_w <= 40 and 8 <= cell_h <= 80):
            return None
        return Grid(left, top, cell_w, cell_h)

    def box(self, row, column):
        x0 = round(self.x + (column - 1) * self.cell_w)
        y0 = round(self.y + (row - 1) * self.cell_h)
        x1 = round(self.x + column * self.cell_w) - 1
        y1 = round(self.y + row * self.cell_h) - 1
        return x0, y0, x1, y1

    def pixels(self, image, row, column, inset=0):
        x0, y0, x1, y1 = self.box(row, column)
        return [[image.at(x, y) for x in range(x0 + inset, x1 + 1 - inset)]
                for y in range(y0 + inset, y1 + 1 - inset)]

    def centre(self, image, row, column):
        x0, y0, x1, y1 = self.box(row, column)
        return image.at((x0 + x1) // 2, (y0 + y1) // 2)

    def at_fraction(self, image, row, column, fx, fy):
        x0, y0, x1, y1 = self.box(row, column)
        return image.at(round(x0 + fx * (x1 - x0)), round(y0 + fy * (y1 - y0)))


def read_page(path):
    """A screen image: 7-byte header, then character and attribute per cell."""
    with open(path, 'rb') as f:
        data = f.read()[7:7 + 4000]
    return [[(data[2 * (80 * r + c)], data[2 * (80 * r + c) + 1]) for c in range(80)]
            for r in range(25)]


# ---------------------------------------------------------------- checks

def check_title(image, grid, page):
    """Every cell of the title against the picture: its background (where the glyph
    leaves it), its foreground (blocks and half blocks). Returns (right, total,
    {(expected name, seen colour): count})."""
    right = total = 0
    wrong = {}

    def expect(seen, number):
        nonlocal right, total
        total += 1
        if close(seen, PC[number]):
            right += 1
        else:
            key = (NAMES[number], seen)
            wrong[key] = wrong.get(key, 0) + 1

    for r in range(25):
        for c in range(80):
            char, attr = page[r][c]
            fg, bg = attr & 15, (attr >> 4) & 7
            at = lambda fx, fy: grid.at_fraction(image, r + 1, c + 1, fx, fy)
            if char in (0, 32, 255):
                expect(at(0.5, 0.5), bg)
            elif char == 219:
                expect(at(0.5, 0.5), fg)
            elif char == 220:
                expect(at(0.5, 0.2), bg)
                expect(at(0.5, 0.8), fg)
            elif char == 223:
                expect(at(0.5, 0.2), fg)
                expect(at(0.5, 0.8), bg)
            elif char == 221:
                expect(at(0.2, 0.5), fg)
                expect(at(0.8, 0.5), bg)
            elif char == 222:
                expect(at(0.2, 0.5), bg)
                expect(at(0.8, 0.5), fg)
            else:
                # A letter or a line: the corner is background in every such glyph
                # of the picture except lines reaching that corner.
                if char not in (196, 205, 179, 186, 218, 191, 192, 217, 201, 187, 200, 188,
                                195, 180, 194, 193, 197, 16, 17):
                    expect(at(0.05, 0.08), bg)
    return right, total, wrong


HORIZONTAL = (196, 205)


def uniform(pixels, colour):
    """All but a few pixels of one colour (a faint seam of a few levels is no gap)."""
    return sum(distance(p, colour) <= 12 for p in pixels) >= 0.97 * len(pixels)


VERTICAL = (179, 186)


def check_drawing(image, grid, page):
    """Shapes, whatever the colours: lines reach both edges of their cell, full blocks
    fill it, half blocks fill exactly their half. Returns (right, total, failures)."""
    right = total = 0
    failures = {}
    for r in range(25):
        for c in range(80):
            char = page[r][c][0]
            if char not in HORIZONTAL + VERTICAL + (219, 220, 223):
                continue
            cells = grid.pixels(image, r + 1, c + 1)
            h, w = len(cells), len(cells[0])
            flat = [p for row in cells for p in row]
            background = max(set(flat), key=flat.count)
            ink = lambda p: distance(p, background) > 12  # shape only: faint colours count
            if char in HORIZONTAL:
                ok = any(ink(row[0]) and ink(row[-1]) for row in cells)
                what = 'line ends short of its cell'
            elif char in VERTICAL:
                ok = any(ink(cells[0][x]) and ink(cells[-1][x]) for x in range(w))
                what = 'line ends short of its cell'
            elif char == 219:
                ok = uniform(flat, background)
                what = 'block leaves a gap'
            else:
                top = [p for row in cells[:h // 2 - 1] for p in row]
                bottom = [p for row in cells[h // 2 + 1:] for p in row]
                t = max(set(top), key=top.count)
                b = max(set(bottom), key=bottom.count)
                ok = distance(t, b) > 12 and uniform(top, t) and uniform(bottom, b)
                what = 'half block not exactly half'
            total += 1
            if ok:
                right += 1
            else:
                failures[what] = failures.get(what, 0) + 1
    return right, total, failures


def board_blanks(image, grid):
    """The board's blank cells (left and right of the tiles, and the empty tiles'
    insides): (blue right, total, colours seen instead)."""
    right = total = 0
    seen = {}
    cells = [(r, c, BLUE) for r in range(3, 22) for c in list(range(3, 26)) + list(range(56, 79))]
    for top in (3, 6, 9, 12, 15, 18):
        for k in range(1, 6):
            column = 23 + 5 * k
            cells += [(top + 1, column + 1, 0), (top + 1, column + 3, 0)]
    for r, c, number in cells:
        p = grid.centre(image, r, c)
        total += 1
        if close(p, PC[number]):
            right += 1
        else:
            seen[(NAMES[number], p)] = seen.get((NAMES[number], p), 0) + 1
    return right, total, seen


def tile_row(image, grid, attempt):
    """The colours of the five tiles of an attempt (1-6): each tile's two blanks beside
    its letter; a name where both are one of the three tile colours, else the pixel."""
    top = 3 * attempt
    result = []
    for k in range(1, 6):
        column = 23 + 5 * k
        a = grid.centre(image, top + 1, column + 1)
        b = grid.centre(image, top + 1, column + 3)
        name = None
        for number in (GREEN, BROWN, GREY):
            if close(a, PC[number]) and close(b, PC[number]):
                name = NAMES[number]
        result.append(name or a)
    return result


def row_scored(image, grid, attempt):
    """Whether every tile of an attempt differs from the still empty tile below it."""
    top = 3 * attempt
    return all(grid.centre(image, top + 1, 23 + 5 * k + 1)
               != grid.centre(image, top + 4, 23 + 5 * k + 1) for k in range(1, 6))


def ink_count(image, grid, row, first_column, last_column):
    """Pixels in a run of cells clearly brighter than that run's own background: the
    prompt is light cyan on blue, and the dark dots GNU screen leaves in its place
    while it is blinked off are not the prompt."""
    flat = [p for c in range(first_column, last_column + 1) for line in
            grid.pixels(image, row, c, inset=1) for p in line]
    background = max(set(flat), key=flat.count)
    return sum(sum(p) - sum(background) > 120 for p in flat)


# ---------------------------------------------------------------- running

class Display:
    def __init__(self, name):
        self.name = name
        self.processes = []
        self.env = dict(os.environ, DISPLAY=name)

    def __enter__(self):
        number = self.name.lstrip(':')
        if os.path.exists(f'/tmp/.X11-unix/X{number}'):
            sys.exit(f'matrix: display {self.name} is in use; pick another with --display')
        self.start(['Xvfb', self.name, '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'])
        for _ in range(100):
            if os.path.exists(f'/tmp/.X11-unix/X{number}'):
                break
            time.sleep(0.05)
        self.start(['openbox'])
        time.sleep(1)
        return self

    def start(self, argv):
        self.processes.append(subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))

    def __exit__(self, *args):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def run(argv, env, **kw):
    return subprocess.run(argv, env=env, capture_output=True, text=True, **kw).stdout


def windows(env):
    out = run(['xdotool', 'search', '--onlyvisible', '--class', '.'], env)
    return set(out.split())


def geometry(env, window):
    values = {}
    for line in run(['xdotool', 'getwindowgeometry', '--shell', window], env).splitlines():
        key, _, value = line.partition('=')
        values[key] = value
    return int(values.get('WIDTH', 0)), int(values.get('HEIGHT', 0))


def shoot(env, window, keep, label):
    data = subprocess.run(['import', '-window', window, '-depth', '8', 'ppm:-'], env=env,
                          capture_output=True).stdout
    if not data:
        return None
    if keep:
        subprocess.run(['convert', 'ppm:-', os.path.join(keep, label + '.png')], input=data)
    return Image(data)


def wait_for(path, timeout):
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.02)
    return os.path.exists(path)


def read(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return ''


WRAPPER = '''#!/bin/sh
# Records the terminal's size, TERM and palette, waits for the driver, runs the game,
# records how it ended, then the palette again, and stays until told to quit so the
# screen after exit can be seen.
d='{work}'
stty size > "$d/size_before" 2>&1
echo "$TERM" > "$d/term"
swatches() {{
  printf '\\033[H\\033[2J\\033[?25l'
  for n in 40 41 42 43 44 45 46 47 100 101 102 103 104 105 106 107; do printf "\\033[${{n}}m    "; done
  printf '\\033[0m'
}}
# One entry the player set, as a theme would: it must come back as set, not as default.
printf '\\033]4;3;rgb:12/34/56\\033\\\\'
python3 "$d/palette.py" "$d/palette_before"
swatches
touch "$d/swatched"
while [ ! -e "$d/go" ]; do sleep 0.05; done
printf '\\033[H\\033[2J\\033[?25h'
'{game}' --mute
echo $? > "$d/rc"
stty size > "$d/size_after" 2>&1
printf 'game over$ '
while [ ! -e "$d/swatch" ]; do sleep 0.05; done
python3 "$d/palette.py" "$d/palette_after"
swatches
touch "$d/swatched_after"
while [ ! -e "$d/quit" ]; do sleep 0.1; done
'''

# Asks the terminal for its 16 palette entries (OSC 4;n;?, one a sequence), fenced by
# device attributes; writes the answers as JSON, {{}} where it answers none.
PALETTE = '''import json, os, re, select, sys, termios, time, tty
old = termios.tcgetattr(0)
tty.setraw(0)
os.write(1, b''.join(b'\\x1b]4;%d;?\\x1b\\\\' % n for n in range(16)) + b'\\x1b[c')
out, end = b'', time.time() + 3
while time.time() < end and not re.search(rb'\\x1b\\[\\?[0-9;]*c', out):
    if select.select([0], [], [], 0.1)[0]:
        out += os.read(0, 4096)
termios.tcsetattr(0, termios.TCSAFLUSH, old)
found = re.findall(rb'\\x1b\\]4;(\\d+);([^\\x07\\x1b]*)', out)
open(sys.argv[1], 'w').write(json.dumps({{int(n): c.decode() for n, c in found}}))
'''


class Session:
    """One terminal window running the game through the wrapper."""

    def __init__(self, display, argv, game, work, keep, label, files):
        self.env = dict(display.env)
        for name in ('COLORTERM', 'TERM', 'TMUX', 'STY', 'VTE_VERSION', 'KITTY_WINDOW_ID',
                     'XTERM_VERSION', 'DBUS_SESSION_BUS_ADDRESS', 'WINDOWID'):
            self.env.pop(name, None)
        home = os.path.join(work, 'home')
        runtime = os.path.join(work, 'runtime')
        os.makedirs(home, exist_ok=True)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(home, path)), exist_ok=True)
            with open(os.path.join(home, path), 'w') as f:
                f.write(text)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        screendir = os.path.join(work, 'screens')
        os.makedirs(screendir, mode=0o700, exist_ok=True)
        self.env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, '.config'),
                        SCREENDIR=screendir, LANG='C.UTF-8', LC_ALL='C.UTF-8')
        self.work, self.keep, self.label = work, keep, label
        wrapper = os.path.join(work, 'run.sh')
        with open(wrapper, 'w') as f:
            f.write(WRAPPER.format(work=work, game=game))
        os.chmod(wrapper, 0o755)
        with open(os.path.join(work, 'palette.py'), 'w') as f:
            f.write(PALETTE.format())
        before = windows(self.env)
        self.process = subprocess.Popen(argv + ['/bin/sh', wrapper], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        self.window = None
        end = time.time() + 20
        while time.time() < end and self.window is None:
            time.sleep(0.2)
            new = [w for w in windows(self.env) - before if min(geometry(self.env, w)) > 100]
            if new and os.path.exists(os.path.join(work, 'term')):
                self.window = max(new, key=lambda w: geometry(self.env, w)[0] * geometry(self.env, w)[1])
        if self.window:
            time.sleep(0.5)  # let the window settle at its first size
            self.focus()

    def focus(self):
        # A terminal's help window (F1) may have taken the focus; give it back.
        for command in (['windowactivate', '--sync'], ['windowfocus', '--sync']):
            try:
                run(['xdotool'] + command + [self.window], self.env, timeout=3)
            except subprocess.TimeoutExpired:
                pass

    def size(self):
        return geometry(self.env, self.window)

    def key(self, *keys, pause=0.8):
        self.focus()
        run(['xdotool', 'key', '--delay', '80'] + list(keys), self.env)
        time.sleep(pause)

    def shot(self, name):
        return shoot(self.env, self.window, self.keep, f'{self.label}-{name}')

    def close(self):
        open(os.path.join(self.work, 'quit'), 'w').close()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            pass
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(5)
            except ProcessLookupError:
                pass
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)


def label(name):
    return ''.join(c if c.isalnum() else '-' for c in name)


def is_notice(image):
    """A line of text on the terminal's own background: almost nothing in colour, where
    the title is mostly coloured tiles and frame."""
    colourful = n = 0
    for y in range(0, image.height, 3):
        for x in range(0, image.width, 3):
            p = image.at(x, y)
            n += 1
            colourful += max(p) - min(p) >= 64
    return colourful < 0.06 * n  # the title: over 13 %; tmux's status line: 3 %


def measure(display, name, argv, argv_80x25, files, game, title_page, keep):
    result = {'name': name}
    try:
        return drive(display, name, argv, argv_80x25, files, game, title_page, keep, result)
    except Exception as e:  # one terminal's trouble is its row of the matrix, not the end
        result['skip'] = f'driver failed: {type(e).__name__}: {e}'
        return result


def drive(display, name, argv, argv_80x25, files, game, title_page, keep, result):
    work = tempfile.mkdtemp(prefix=f'matrix-{label(name)}-')
    s = None
    try:
        s = Session(display, argv, game, work, keep, label(name), files)
        if not s.window:
            result['skip'] = 'no window appeared within 20 s'
            return result
        result['term'] = read(os.path.join(work, 'term'))
        result['size_before'] = read(os.path.join(work, 'size_before'))
        result['window_before'] = s.size()
        swatches_before = swatches_shot(s, work, 'swatched')
        open(os.path.join(work, 'go'), 'w').close()
        time.sleep(2.5)
        start = s.shot('start')
        result['window_running'] = s.size()
        if start is None:
            result['skip'] = 'no screenshot'
            return result
        if is_notice(start):
            result['notice'] = True
            s.key('Escape', pause=1)
            result['notice_rc'] = read(os.path.join(work, 'rc'))
            result['notice_window_after'] = s.size()
            s.close()
            s = None
            shutil.rmtree(work, ignore_errors=True)
            work = tempfile.mkdtemp(prefix=f'matrix-{label(name)}-')
            s = Session(display, argv_80x25, game, work, keep, label(name) + '-80x25', files)
            if not s.window:
                result['skip'] = 'no window at 80 x 25'
                return result
            result['size_before_80x25'] = read(os.path.join(work, 'size_before'))
            result['window_before_80x25'] = s.size()
            swatches_before = swatches_shot(s, work, 'swatched')
            open(os.path.join(work, 'go'), 'w').close()
            time.sleep(2.5)
            start = s.shot('start')
            if is_notice(start):
                result['skip'] = 'the notice again at 80 x 25'
                s.key('Escape', pause=1)
                return result
        title = start

        # F1: the questions page, with its blinking prompt; any key goes back.
        others = windows(s.env)
        s.key('F1', pause=1.2)
        popped = [w for w in windows(s.env) - others if w != s.window]
        for w in popped:  # the terminal's own help (or its error box) took F1
            run(['xdotool', 'windowactivate', '--sync', w], s.env, timeout=3)
            run(['xdotool', 'key', 'Escape'], s.env)
            time.sleep(0.5)
        result['f1_window'] = bool(popped)
        s.focus()
        faq = []
        for i in range(8):
            faq.append(s.shot(f'faq{i}'))
            time.sleep(0.12)
        same = lambda a, b: a.difference(b) < 0.15  # the same page, give or take a blink
        result['f1'] = not same(faq[0], title)
        if result['f1']:
            s.key('x', pause=1)
        # Delete on the title starts a puzzle like any other key.
        before = s.shot('before-delete')
        s.key('Delete', pause=1)
        after = s.shot('after-delete')
        if same(after, before):
            result['delete'] = 'ignored'
            s.key('x', pause=1)
        elif result['f1'] and same(after, faq[0]):
            result['delete'] = 'read as F1'
            s.key('x', pause=1)
            s.key('x', pause=1)
        else:
            result['delete'] = 'starts a puzzle'
        board = s.shot('board')
        grid = Grid.from_page(board)
        if grid is None or same(board, title) or (result['f1'] and same(board, faq[0])):
            result['board'] = None
        else:
            result['grid'] = (grid.cell_w, grid.cell_h)
            result['title'] = check_title(title, grid, title_page)
            result['drawing'] = check_drawing(title, grid, title_page)
            result['board'] = board_blanks(board, grid)
            if result['f1']:
                # The prompt "<<Press any key to return>>" at row 4 from column 26.
                counts = [ink_count(img, grid, 4, 26, 52) for img in faq]
                result['blink'] = (max(counts), min(counts))
            # Backspace: four letters left, so Enter must not score.
            s.key('a', 'e', 'i', 'o', 'u', 'BackSpace', 'Return', pause=1.5)
            unscored = s.shot('backspace')
            result['backspace'] = not row_scored(unscored, grid, 1)
            s.key('u', 'Return', pause=2.8)
            scored = s.shot('scored')
            result['tiles'] = tile_row(scored, grid, 1)
            result['enter'] = row_scored(scored, grid, 1)
            s.key('s', 't', 'e', 'r', 'n', 'KP_Enter', pause=2.8)
            second = s.shot('keypad-enter')
            row2 = tile_row(second, grid, 2)
            result['kp_enter'] = row_scored(second, grid, 2)
            result['tiles'] += row2
            result['board_after'] = board_blanks(second, grid)
        # Escape ends the game from wherever it is.
        s.focus()
        pressed = time.time()
        run(['xdotool', 'key', 'Escape'], s.env)
        result['rc'] = read(os.path.join(work, 'rc')) if wait_for(os.path.join(work, 'rc'), 5) else None
        result['escape_ms'] = (time.time() - pressed) * 1000
        time.sleep(1)
        end = s.shot('exit')
        result['size_after'] = read(os.path.join(work, 'size_after'))
        result['window_after'] = s.size()
        if result.get('board') and end:
            # The board's blue area (left of the tiles) still as it was on the board.
            cells = [(r, c) for r in range(3, 22) for c in range(3, 26)]
            kept = sum(grid.centre(end, r, c) == grid.centre(board, r, c) for r, c in cells)
            result['page_left'] = kept > len(cells) // 2
        # The palette after the game against before: the entries as the terminal answers
        # them, or where it answers none, the 16 swatches the shell printed.
        open(os.path.join(work, 'swatch'), 'w').close()
        swatches_after = swatches_shot(s, work, 'swatched_after')
        result['palette'] = palette_kept(work, swatches_before, swatches_after)
        return result
    finally:
        if s:
            s.close()
        shutil.rmtree(work, ignore_errors=True)


def swatches_shot(s, work, flag):
    """The window once the wrapper has printed its swatches (None if it did not)."""
    if not wait_for(os.path.join(work, flag), 8):
        return None
    time.sleep(0.5)
    return s.shot(flag)


def palette_kept(work, before_shot, after_shot):
    import json
    try:
        before = json.loads(read(os.path.join(work, 'palette_before')) or '{}')
        after = json.loads(read(os.path.join(work, 'palette_after')) or '{}')
    except ValueError:
        before = after = {}
    if before:
        differing = [n for n in before if after.get(n) != before[n]]
        return (f'{len(differing)} of {len(before)} entries differ' if differing
                else f'same ({len(before)} entries asked)')
    if before_shot is None or after_shot is None:
        return 'not seen'
    # The top row of the window: the swatches, and nothing else changes there.
    band = [(x, y) for y in range(2, max(3, before_shot.height // 40), 2)
            for x in range(0, before_shot.width, 4)]
    if (before_shot.width, before_shot.height) != (after_shot.width, after_shot.height):
        return 'window size changed'
    differing = sum(before_shot.at(x, y) != after_shot.at(x, y) for x, y in band)
    return 'same (swatches)' if differing == 0 else f'{differing} swatch pixels differ'


# ---------------------------------------------------------------- report

def rgb(p):
    return '(%d,%d,%d)' % p


def cell_colours(r):
    if r.get('board') is None:
        return 'not measured (no board)'
    right, total, wrong = r['title']
    text = f'title {right}/{total}'
    if wrong:
        worst = sorted(wrong.items(), key=lambda kv: -kv[1])[:3]
        text += ': ' + ', '.join(f'{n} as {rgb(p)} ×{k}' for (n, p), k in worst)
    tiles = [t for t in r['tiles'] if isinstance(t, str)]
    odd = [t for t in r['tiles'] if not isinstance(t, str)]
    text += f"; scored tiles {len(tiles)}/{len(r['tiles'])}"
    if tiles:
        text += ' (' + ', '.join(sorted(set(tiles))) + ')'
    if odd:
        text += ', others ' + ', '.join(sorted({rgb(t) for t in odd}))
    return text


def painting(r):
    if r.get('board') is None:
        return 'not measured'
    right, total, seen = r['board']
    text = f'{right}/{total} blanks'
    if seen:
        worst = sorted(seen.items(), key=lambda kv: -kv[1])[:2]
        text += ': ' + ', '.join(f'{n} as {rgb(p)} ×{k}' for (n, p), k in worst)
    return text


def drawing(r):
    if r.get('board') is None:
        return 'not measured'
    right, total, failures = r['drawing']
    text = f'{right}/{total}'
    if failures:
        text += ': ' + ', '.join(f'{w} ×{k}' for w, k in failures.items())
    return text


def keys(r):
    def mark(ok):
        return 'yes' if ok else 'NO'
    parts = [f"F1 {mark(r.get('f1'))}" + (' (opens the terminal\'s help)' if r.get('f1_window') else '')]
    if 'delete' in r:
        parts.append(f"Delete {r['delete']}")
    if r.get('board') is not None:
        parts += [f"Backspace {mark(r.get('backspace'))}", f"Enter {mark(r.get('enter'))}",
                  f"keypad Enter {mark(r.get('kp_enter'))}"]
    if r.get('rc') is not None:
        parts.append(f"Esc {r['escape_ms']:.0f} ms")
    else:
        parts.append('Esc NO')
    return ', '.join(parts)


def blink(r):
    if not r.get('f1'):
        return 'not measured (no F1 page)'
    if 'blink' not in r:
        return 'not measured (no board to place the cells)'
    high, low = r['blink']
    if high == 0:
        return 'NO: prompt not drawn'
    return 'yes' if low < 0.2 * high else 'NO: steady'


def size_text(stty):
    rows, _, cols = stty.partition(' ')
    return f'{cols}x{rows}' if cols else '?'


def resize(r):
    before, running = r.get('window_before'), r.get('window_running')
    text = f"opens {size_text(r.get('size_before', ''))}"
    if running and before and running != before:
        text += f' ({before[0]}x{before[1]} px), grows to {running[0]}x{running[1]} px'
    if r.get('notice'):
        text += ': notice; the rest measured where the game has 80x25'
        after = r.get('notice_window_after')
        before = r.get('window_before')
    else:
        after = r.get('window_after')
    if after and before:
        text += '; ends at its size' if after == before else (
            f'; ends at {after[0]}x{after[1]} px, not {before[0]}x{before[1]}')
    return text


def exit_text(r):
    if r.get('rc') is None:
        return 'did not end'
    text = f"status {r['rc']}"
    if 'page_left' in r:
        text += ', page left on screen' if r['page_left'] else ', page gone'
    return text


def markdown(results, versions, command):
    lines = [f'Measured {datetime.date.today().isoformat()} with `{command}`.', '',
             '| terminal | TERM | colours (PC values) | blanks painted | drawing | keys '
             '| blink | size | exit | palette after exit |',
             '|---|---|---|---|---|---|---|---|---|---|']
    for r in results:
        program = r['name'].split()[0].rstrip(',')
        name = f"{program} {versions.get(r['name'], '')}{r['name'][len(program):]}"
        if 'skip' in r:
            lines.append(f"| {name} | | skipped: {r['skip']} | | | | | | | |")
            continue
        lines.append(f"| {name} | {r.get('term', '')} | {cell_colours(r)} | {painting(r)} "
                     f"| {drawing(r)} | {keys(r)} | {blink(r)} | {resize(r)} | {exit_text(r)} "
                     f"| {r.get('palette', '')} |")
    return '\n'.join(lines) + '\n'


def merge_rows(old, new):
    """The old table with the rows measured now put in place of theirs (by the first
    cell, name and version), for a run of some rows only."""
    def key(line):
        return line.split('|')[1].strip() if line.startswith('| ') else None
    fresh = {key(line): line for line in new.splitlines() if key(line) not in (None, 'terminal')}
    lines = [fresh.pop(key(line), line) for line in old.splitlines()]
    lines += list(fresh.values())
    return '\n'.join(lines) + '\n'


def version(package):
    out = subprocess.run(['dpkg-query', '-W', '-f', '${Version}', package], capture_output=True,
                         text=True).stdout
    return out.split('-')[0].split('+')[0].split(':')[-1]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--game', help='the game to run (default: build/quimble)')
    parser.add_argument('--pictures', help='folder with QUIMBLE.SC1 (default: beside the game)')
    parser.add_argument('--display', default=':18')
    parser.add_argument('--only', help='comma-separated terminal names (the first word of a row)')
    parser.add_argument('--keep', help='folder to keep the screenshots in')
    parser.add_argument('--update', help='markdown file whose matrix section is replaced')
    args = parser.parse_args()

    game = os.path.abspath(args.game or os.path.join(root, 'build', 'quimble'))
    pictures = args.pictures or os.path.join(os.path.dirname(game), 'share', 'quimble')
    title_page = read_page(os.path.join(pictures, 'QUIMBLE.SC1'))
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    wanted = set(args.only.split(',')) if args.only else None

    if not version('xfonts-base'):
        # Without it xterm falls back to a font with no box pieces, unlike a desktop.
        print('matrix: xfonts-base is not installed: xterm will lack its usual font',
              file=sys.stderr)
    results, versions = [], {}
    with Display(args.display) as display:
        for name, package, argv, argv_80x25, files in TERMINALS:
            if wanted and name.split()[0].rstrip(',') not in wanted:
                continue
            versions[name] = version(package)
            if isinstance(argv, str):
                argv = multiplexer_command(package)
                argv_80x25 = multiplexer_command(package, '80x26' if package == 'tmux' else '80x25')
            program = argv[2] if argv[0] == 'dbus-run-session' else argv[0]
            if not versions[name] or shutil.which(program) is None:
                results.append({'name': name, 'skip': 'not installed'})
                continue
            print(f'matrix: {name} ...', file=sys.stderr)
            r = measure(display, name, argv, argv_80x25, files, game, title_page, args.keep)
            print(f'matrix: {name}: {r}', file=sys.stderr)
            results.append(r)

    command = 'bench/terminals/matrix.py' + (f' --game {args.game}' if args.game else '')
    table = markdown(results, versions, command)
    print(table)
    if args.update:
        with open(args.update) as f:
            text = f.read()
        start, end = '<!-- matrix -->\n', '<!-- /matrix -->'
        a, b = text.index(start) + len(start), text.index(end)
        if wanted:
            table = merge_rows(text[a:b], table)
        with open(args.update, 'w') as f:
            f.write(text[:a] + table + text[b:])


if __name__ == '__main__':
    main()
