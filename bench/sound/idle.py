#!/usr/bin/env python3
"""The game with its sound on, in a pseudo-terminal: the start-up time to the first frame,
and how often its threads wake while it waits (all threads' context switches a second,
from /proc) at the title, at guess entry (empty, then with a letter typed), and at the
win prompt once its tones are over.

usage: idle.py PATH_TO_QUIMBLE [--seconds N] [--starts N]
Runs in the folder of the built pictures (PATH_TO_QUIMBLE/../share/quimble). The sound
goes wherever SDL sends it: set SDL_AUDIODRIVER (disk, dummy, ...) to choose. The win
prompt is reached by holding the time of day still with libfaketime (the game seeds
from it at every puzzle): six wrong guesses show the first puzzle's word, and the first
puzzle of a second run has it again.
"""
import argparse
import os
import pty
import re
import select
import struct
import sys
import fcntl
import termios
import time

FAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1'


def until_quiet(fd, quiet, limit=30.0):
    out, last = b'', time.monotonic()
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
        last = time.monotonic()
    return out, last


def wait_for(fd, pattern, limit=60.0):
    out = b''
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
            m = re.search(pattern, out)
            if m:
                return m, out
    return None, out


def switches(pid):
    total = 0
    for task in os.listdir(f'/proc/{pid}/task'):
        try:
            with open(f'/proc/{pid}/task/{task}/status') as f:
                for line in f:
                    if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def threads(pid):
    return len(os.listdir(f'/proc/{pid}/task'))


def wakes(pid, fd, seconds):
    """Wake-ups a second over `seconds`, reading (and dropping) what the game writes."""
    before = switches(pid)
    end = time.monotonic() + seconds
    written = 0
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if r:
            written += len(os.read(fd, 65536))
    return (switches(pid) - before) / seconds, written / seconds


def start(game, env_extra=None):
    env = dict(os.environ, TERM='xterm-256color', COLORTERM='truecolor')
    env.update(env_extra or {})
    folder = os.path.join(os.path.dirname(game), 'share', 'quimble')
    started = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve(game, [game], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
    return pid, fd, started


def end(pid, fd):
    """Escape, reading all the while: a game whose output is not read cannot go on."""
    os.write(fd, b'\x1b')
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            break
        until_quiet(fd, 0.05, 0.2)
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    os.close(fd)


def report(name, pid, fd, seconds):
    rate, written = wakes(pid, fd, seconds)
    print(f'  {name:<34} {rate:6.1f} wake-ups/s  {threads(pid)} threads  {written:8.0f} B/s')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('game')
    parser.add_argument('--seconds', type=float, default=10.0)
    parser.add_argument('--starts', type=int, default=9)
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    print(f'SDL_AUDIODRIVER={os.environ.get("SDL_AUDIODRIVER", "(SDL chooses)")}')

    firsts = []
    for _ in range(args.starts):
        pid, fd, started = start(game)
        _, last = until_quiet(fd, 0.3)
        firsts.append((last - started) * 1000)
        end(pid, fd)
    firsts.sort()
    print(f'  start-up to the first frame: median {firsts[len(firsts) // 2]:.1f} ms '
          f'(least {firsts[0]:.1f}, most {firsts[-1]:.1f}) over {len(firsts)} starts')

    pid, fd, _ = start(game)
    until_quiet(fd, 1.0)
    report('title', pid, fd, args.seconds)
    os.write(fd, b'x')
    until_quiet(fd, 1.0)
    report('guess entry, nothing typed', pid, fd, args.seconds)
    os.write(fd, b'a')
    until_quiet(fd, 1.0)
    report('guess entry, a letter typed', pid, fd, args.seconds)
    end(pid, fd)

    if not os.path.exists(FAKETIME):
        print('  win prompt: libfaketime is not installed')
        return 0
    frozen = {'LD_PRELOAD': FAKETIME, 'FAKETIME': '2026-01-01 12:00:00',
              'FAKETIME_DONT_FAKE_MONOTONIC': '1'}
    # A first run loses its first puzzle to learn the word; a second one guesses it.
    pid, fd, _ = start(game, frozen)
    until_quiet(fd, 1.0)
    os.write(fd, b'x')
    until_quiet(fd, 0.5)
    m = None
    for _ in range(6):
        os.write(fd, b'zzzzz\r')
        m, _ = wait_for(fd, rb'WAS(?: |\x1b\[C)"([A-Z]{5})"', 4.0)
        if m:
            break
    end(pid, fd)
    if not m:
        print('  win prompt: the word was not seen')
        return 1
    word = m.group(1).decode()
    pid, fd, _ = start(game, frozen)
    until_quiet(fd, 1.0)
    os.write(fd, b'x')
    wait_for(fd, rb'\.\.\.\.\.', 5)
    os.write(fd, word.lower().encode() + b'\r')
    found, _ = wait_for(fd, rb'PRESS(?: |\x1b\[C)ANY', 60)
    if not found:
        print('  win prompt: not reached')
        end(pid, fd)
        return 1
    time.sleep(4)  # the tones are over, and the sound's linger after them
    report(f'win prompt ({word})', pid, fd, args.seconds)
    end(pid, fd)
    return 0


if __name__ == '__main__':
    sys.exit(main())
