#!/usr/bin/env python3
"""Measures the window while the game waits: CPU (all threads, from schedstat), resident
memory and threads at the title, the questions page and the win prompt.

usage: DISPLAY=:N measure.py PATH_TO_QUIMBLE [--seconds S] [--sound] [--high-contrast]
                            [--size WxH] [--shots DIR]

Needs a running X server on $DISPLAY (Xvfb), xdotool and libfaketime. To reach the win
prompt the game runs with the wall clock frozen at --time, so that its first puzzle's
secret word is known: --word (ABUSE for the default time; find another by losing a
puzzle started at that time). The monotonic clock runs as usual, so the game's pacing
is untouched. Without --sound the game runs with --mute; with it, SDL's dummy audio
driver stands in for a sound card. --size resizes the window first (the default is the
game's own). --shots saves a picture of the window (ImageMagick's
import) at the end of each measurement, to see that it measured what it says.
"""
import argparse
import glob
import os
import subprocess
import sys
import time

FAKETIME_LIB = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1'


def cpu_ns(pid):
    """CPU time of every thread of the process so far, in nanoseconds."""
    total = 0
    for path in glob.glob(f'/proc/{pid}/task/*/schedstat'):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError):
            pass  # a thread that ended meanwhile
    return total


def status(pid, field):
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            if line.startswith(field + ':'):
                return line.split()[1]
    return '?'


def xdotool(*args):
    return subprocess.run(['xdotool', *args], check=True, capture_output=True,
                          text=True).stdout.strip()


def measure(pid, name, seconds, window, shots):
    before = cpu_ns(pid)
    time.sleep(seconds)
    cpu = (cpu_ns(pid) - before) / 1e9 / seconds * 100
    if shots:
        subprocess.run(['import', '-window', window,
                        os.path.join(shots, name.replace(' ', '-') + '.png')], check=False)
    print(f'{name:<16} CPU {cpu:5.2f} % of a core   resident {int(status(pid, "VmRSS")) / 1024:5.1f} MB'
          f'   threads {status(pid, "Threads")}')
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('game')
    parser.add_argument('--seconds', type=float, default=10.0)
    parser.add_argument('--sound', action='store_true')
    parser.add_argument('--high-contrast', action='store_true')
    parser.add_argument('--time', default='2026-12-24 10:00:00')
    parser.add_argument('--word', default='abuse')
    parser.add_argument('--shots')
    parser.add_argument('--size')
    args = parser.parse_args()
    if 'DISPLAY' not in os.environ:
        sys.exit('measure.py: DISPLAY is not set (start Xvfb first)')

    env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME=args.time,
               FAKETIME_DONT_FAKE_MONOTONIC='1')
    command = [os.path.abspath(args.game), '--window']
    if args.sound:
        env['SDL_AUDIODRIVER'] = 'dummy'
    else:
        command.append('--mute')
    if args.high_contrast:
        command.append('--high-contrast')
    game = subprocess.Popen(command, env=env, stderr=subprocess.DEVNULL)
    try:
        window = ''
        for _ in range(50):
            time.sleep(0.1)
            try:
                window = xdotool('search', '--pid', str(game.pid), '--name', 'QUIMBLE')
                break
            except subprocess.CalledProcessError:
                continue
        if not window:
            sys.exit('measure.py: the window did not open')
        window = window.split()[0]
        if args.size:
            width, height = args.size.split('x')
            xdotool('windowsize', '--sync', window, width, height)
        size = xdotool('getwindowgeometry', window).splitlines()[-1].split()[-1]
        print(f'window {size}, {"sound (dummy driver)" if args.sound else "--mute"}')
        xdotool('windowactivate', '--sync', window)
        time.sleep(1)
        measure(game.pid, 'title', args.seconds, window, args.shots)

        xdotool('key', 'F1')
        time.sleep(1)
        measure(game.pid, 'questions page', args.seconds, window, args.shots)

        xdotool('key', 'space')  # back to the title
        time.sleep(1)
        xdotool('type', '--delay', '50', 'x' + args.word)
        xdotool('key', 'Return')
        time.sleep(25)  # the win celebration, up to its prompt
        measure(game.pid, 'win prompt', args.seconds, window, args.shots)
    finally:
        game.terminate()
        game.wait()
    return 0


if __name__ == '__main__':
    sys.exit(main())
