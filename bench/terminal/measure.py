#!/usr/bin/env python3
"""Measures the game in a pseudo-terminal: start-up time to the first frame, CPU use
and bytes written while the title waits for a key, and the time from a key to its
effect on the terminal.

usage: measure.py PATH_TO_QUIMBLE [--idle SECONDS] [--keys N]
Runs in a temporary folder holding a test title picture; the game runs with --mute.
The reader answers as a 24-bit terminal does (cursor report, status, device
attributes; not the palette question), so the first frame follows the start's one
round of questions.
"""
import argparse
import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time


def make_picture(folder):
    data = bytearray()
    for i in range(2000):
        data += bytes([i % 256, (i * 7 // 2) % 128])
    with open(os.path.join(folder, 'QUIMBLE.SC1'), 'wb') as f:
        f.write(bytes([0xFD, 0x00, 0xB8, 0, 0, 0xA0, 0x0F]) + data)


ANSWERS = [(b'\x1b[6n', b'\x1b[2;2R'), (b'\x1b[5n', b'\x1b[0n'), (b'\x1b[c', b'\x1b[?62;22c')]


def answer(fd, chunk):
    """Answers the questions in what was read, in order, as a terminal does."""
    found = sorted((at, reply) for question, reply in ANSWERS
                   for at in range(len(chunk)) if chunk.startswith(question, at))
    if found:
        os.write(fd, b''.join(reply for _, reply in found))
    return chunk


def read_for(fd, seconds):
    """Everything the game writes within `seconds`, with the time of the last byte."""
    out, last = b'', None
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return out, last
        r, _, _ = select.select([fd], [], [], left)
        if r:
            chunk = answer(fd, os.read(fd, 65536))
            if not chunk:
                return out, last
            out += chunk
            last = time.monotonic()


def until_quiet(fd, quiet):
    """Reads until nothing has come for `quiet` seconds; returns bytes and the time of the last."""
    out, last = b'', time.monotonic()
    while True:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return out, last
        try:
            chunk = answer(fd, os.read(fd, 65536))
        except OSError:  # the game has gone and closed the terminal
            chunk = b''
        if not chunk:
            return out, last
        out += chunk
        last = time.monotonic()


def first_output_after(fd, sent_at, timeout=1.0):
    r, _, _ = select.select([fd], [], [], timeout)
    if not r:
        return None
    now = time.monotonic()
    answer(fd, os.read(fd, 65536))
    return now - sent_at


def cpu_seconds(pid):
    with open(f'/proc/{pid}/stat') as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('game')
    parser.add_argument('--idle', type=float, default=10.0)
    parser.add_argument('--keys', type=int, default=40)
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    folder = tempfile.mkdtemp()
    make_picture(folder)

    started = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ['COLORTERM'] = 'truecolor'
        os.environ['TERM'] = 'xterm-256color'
        os.execv(game, [game, '--mute'])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 30, 100, 0, 0))

    frame, last = until_quiet(fd, 0.2)
    print(f'start-up to the first frame: {(last - started) * 1000:.1f} ms ({len(frame)} bytes)')

    cpu_before = cpu_seconds(pid)
    idle_bytes, _ = read_for(fd, args.idle)
    cpu = cpu_seconds(pid) - cpu_before
    print(f'title waiting {args.idle:.0f} s: CPU {cpu / args.idle * 100:.2f} % of one core, '
          f'{len(idle_bytes) / args.idle:.1f} bytes/s written')

    # A key on the title starts a puzzle; in it, letters and Backspace echo at once.
    os.write(fd, b'x')
    until_quiet(fd, 0.5)
    latencies = []
    for i in range(args.keys):
        key = b'A' if i % 2 == 0 else b'\x7f'
        sent = time.monotonic()
        os.write(fd, key)
        latency = first_output_after(fd, sent)
        if latency is not None:
            latencies.append(latency)
        until_quiet(fd, 0.03)
    if latencies:
        latencies.sort()
        median = latencies[len(latencies) // 2]
        print(f'key to its effect ({len(latencies)} keys): median {median * 1000:.2f} ms, '
              f'worst {latencies[-1] * 1000:.2f} ms')
    else:
        print('key to its effect: no effect seen')

    os.write(fd, b'\x1b')
    until_quiet(fd, 0.3)
    _, status = os.waitpid(pid, 0)
    print(f'exit status after Escape: {os.waitstatus_to_exitcode(status)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
