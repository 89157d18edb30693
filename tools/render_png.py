#!/usr/bin/env python3
"""Draws a screen image (or the page of a picture source) as a 640 x 400 PNG, the way
a VGA shows 80 x 25 text: 8 x 16 cells, the 16 standard colours, blinking characters
in their visible phase (--hidden for the other phase).

Letters come from a Linux console font (PSF, e.g. Uni2-VGA16 of console-setup); the
block and shade characters are drawn here, exactly, whatever the font does.

    tools/render_png.py IMAGE OUT.png [--font FONT.psf.gz] [--hidden] [--black R,G,B] [--scale N]
"""
import argparse
import gzip
import struct
import sys
import zlib

VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
       (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
       (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]

LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph_of(byte):
    if byte < 32:
        return LOW[byte]
    if byte == 127:
        return "⌂"
    return bytes([byte]).decode("cp437")


def load_font(path):
    data = open(path, "rb").read()
    if path.endswith(".gz"):
        data = gzip.decompress(data)
    table = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        at = 4 + count * height
        if mode & 2:
            for i in range(count):
                while at + 1 < len(data):
                    (u,) = struct.unpack_from("<H", data, at)
                    at += 2
                    if u == 0xFFFF:
                        break
                    if u != 0xFFFE:
                        table.setdefault(chr(u), glyphs[i])
        return height, 1, table
    if data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        stride = (width + 7) // 8
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        at = header + count * size
        if flags & 1:
            for i in range(count):
                end = data.index(b"\xff", at)
                for seq in data[at:end].split(b"\xfe")[:1]:
                    for ch in seq.decode("utf-8", "replace"):
                        table.setdefault(ch, glyphs[i])
                at = end + 1
        return height, stride, table
    sys.exit("render_png: not a PSF font: " + path)


# Glyphs the console fonts lack, 8 x 16, drawn like the VGA's.
EXTRA = {
    "►": ["", "", "", "#", "##", "###", "####", "#####", "######", "#####", "####", "###", "##", "#"],
    "◄": ["", "", "", "      #", "     ##", "    ###", "   ####", "  #####", " ######", "  #####",
          "   ####", "    ###", "     ##", "      #"],
    "☼": ["", "", "", "", "   #", "#  #  #", " # # #", "  ###", "### ###", "  ###", " # # #", "#  #  #",
          "   #"],
    "♥": ["", "", "", "", " ## ##", "#######", "#######", "#######", "#######", " #####", "  ###",
          "   #"],
}


# Box drawing: the arms up, down, left and right of each character, 1 single, 2 double.
ARMS = {}
for chars, arms in [
        ("─│┌┐└┘├┤┬┴┼", ["0011", "1100", "0101", "0110", "1001", "1010", "1101", "1110", "0111", "1011", "1111"]),
        ("═║╔╗╚╝╠╣╦╩╬", ["0022", "2200", "0202", "0220", "2002", "2020", "2202", "2220", "0222", "2022", "2222"]),
        ("╒╓╕╖╘╙╛╜╞╟╡╢╤╥╧╨╪╫", ["0102", "0201", "0120", "0210", "1002", "2001", "1020", "2010", "1102",
                              "2201", "1120", "2210", "0122", "0211", "1022", "2011", "1122", "2211"])]:
    for ch, a in zip(chars, arms):
        ARMS[ch] = tuple(int(d) for d in a)


def box_pixels(arms):
    """The set of (x, y) lit for a box character: single lines at x 3 and y 8, double
    lines at x 2 and 5 and at y 6 and 9, meeting cleanly at corners and joins."""
    up, down, left, right = arms
    on = set()
    hline = lambda y, x0, x1: on.update((x, y) for x in range(x0, x1 + 1))
    vline = lambda x, y0, y1: on.update((x, y) for y in range(y0, y1 + 1))
    if right == 1:
        hline(8, 0 if left else (5 if up == 2 and down == 2 else 2 if 2 in (up, down) else 3), 7)
    if left == 1:
        hline(8, 0, 7 if right else (2 if up == 2 and down == 2 else 5 if 2 in (up, down) else 3))
    if down == 1:
        vline(3, 0 if up else (9 if left == 2 and right == 2 else 6 if 2 in (left, right) else 8), 15)
    if up == 1:
        vline(3, 0, 15 if down else (6 if left == 2 and right == 2 else 9 if 2 in (left, right) else 8))
    if right == 2:
        hline(6, {2: 5, 1: 3}.get(up, {2: 2, 1: 3}.get(down, 0)), 7)
        hline(9, {2: 5, 1: 3}.get(down, {2: 2, 1: 3}.get(up, 0)), 7)
    if left == 2:
        hline(6, 0, {2: 2, 1: 3}.get(up, {2: 5, 1: 3}.get(down, 7)))
        hline(9, 0, {2: 2, 1: 3}.get(down, {2: 5, 1: 3}.get(up, 7)))
    if down == 2:
        vline(2, {2: 9, 1: 8}.get(left, {2: 6, 1: 8}.get(right, 0)), 15)
        vline(5, {2: 9, 1: 8}.get(right, {2: 6, 1: 8}.get(left, 0)), 15)
    if up == 2:
        vline(2, 0, {2: 6, 1: 8}.get(left, {2: 9, 1: 8}.get(right, 15)))
        vline(5, 0, {2: 6, 1: 8}.get(right, {2: 9, 1: 8}.get(left, 15)))
    return on


BOX = {ch: box_pixels(arms) for ch, arms in ARMS.items()}


def drawn_pixel(ch, x, y):
    """The blocks, shades and box lines, drawn exactly; None for other characters."""
    if ch in BOX:
        return (x, y) in BOX[ch]
    if ch == "█":
        return True
    if ch == "▀":
        return y < 8
    if ch == "▄":
        return y >= 8
    if ch == "▌":
        return x < 4
    if ch == "▐":
        return x >= 4
    if ch == "░":
        return (x % 4 == 0 and y % 2 == 0) or (x % 4 == 2 and y % 2 == 1)
    if ch == "▒":
        return (x + y) % 2 == 0
    if ch == "▓":
        return not ((x % 4 == 0 and y % 2 == 0) or (x % 4 == 2 and y % 2 == 1))
    if ch in EXTRA:
        rows = EXTRA[ch]
        return y < len(rows) and x < len(rows[y]) and rows[y][x] == "#"
    return None


def render(page, font, hidden, black, scale):
    height, stride, table = font
    colours = list(VGA)
    colours[0] = black
    width_px, height_px = 640, 400
    rows = [bytearray(width_px * 3) for _ in range(height_px)]
    for cell in range(2000):
        ch_byte, attr = page[cell * 2], page[cell * 2 + 1]
        ch = glyph_of(ch_byte)
        fg, bg = colours[attr & 15], colours[(attr >> 4) & 7]
        if attr & 0x80 and hidden:
            fg = bg
        row, col = divmod(cell, 80)
        bitmap = table.get(ch) or table.get("?")
        for y in range(16):
            line = rows[row * 16 + y]
            fy = y * height // 16
            for x in range(8):
                on = drawn_pixel(ch, x, y)
                if on is None:
                    on = bool(bitmap[fy * stride + x // 8] & (0x80 >> (x % 8))) if ch != " " else False
                r, g, b = fg if on else bg
                at = (col * 8 + x) * 3
                line[at:at + 3] = bytes((r, g, b))
    if scale > 1:
        rows = [bytearray(b"".join(bytes(line[i:i + 3]) * scale for i in range(0, len(line), 3)))
                for line in rows for _ in range(scale)]
        width_px, height_px = width_px * scale, height_px * scale
    raw = b"".join(b"\x00" + bytes(line) for line in rows)
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body +
                                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width_px, height_px, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("image")
    parser.add_argument("out")
    parser.add_argument("--font", default="/usr/share/consolefonts/Uni2-VGA16.psf.gz")
    parser.add_argument("--hidden", action="store_true", help="blinking characters hidden")
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--black", default="0,0,0", help="the colour shown for colour 0")
    args = parser.parse_args()
    data = open(args.image, "rb").read()
    if len(data) < 7:
        sys.exit("render_png: shorter than a screen-image header")
    page = bytearray(b"\x20\x07" * 2000)
    length = struct.unpack_from("<H", data, 5)[0]
    body = data[7:7 + length][:4000]
    page[:len(body)] = body
    black = tuple(int(v) for v in args.black.split(","))
    open(args.out, "wb").write(render(page, load_font(args.font), args.hidden, black, args.scale))


if __name__ == "__main__":
    main()
