#!/usr/bin/env python3
"""The game through a terminal that reads at a limited rate: the win celebration's
length (and, with SDL's disk audio driver, the span of its recorded tones), the bytes a
second at the win prompt, and the time from a key at the prompt to the new board.

usage: slow_link.py PATH_TO_QUIMBLE [--rate BYTES_PER_SECOND] [--answers] [--prompt SECONDS]
--rate 0 reads as fast as it can. --answers makes the reader answer the device
attributes and status requests as a terminal does, --palette the palette question too.
The time of day is frozen with libfaketime so that the secret word is the same in
every run; the word is found first by losing a puzzle. Needs Debian's faketime.
"""
import argparse
import collections
import os
import pty
import re
import select
import struct
import fcntl
import sys
import tempfile
import termios
import time
import wave

FAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1'


class Game:
    def __init__(self, game, rate, answers, audio=None, palette=False):
        self.rate, self.answers, self.palette = rate, answers, palette
        self.scanned = {}
        self.out = bytearray()
        env = dict(os.environ, TERM='xterm-256color', COLORTERM='truecolor',
                   LD_PRELOAD=FAKETIME, FAKETIME='2026-01-01 12:00:00',
                   DONT_FAKE_MONOTONIC='1')
        for k in ('TMUX', 'STY', 'XTERM_VERSION', 'VTE_VERSION', 'KITTY_WINDOW_ID'):
            env.pop(k, None)
        args = [game, '--mute']
        if audio:
            env.update(SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=audio)
            args = [game]
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(os.path.dirname(game))
            os.execve(game, args, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
        self.budget_at = time.monotonic()

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            chunk = 4096
            if self.rate:
                # Read no faster than the rate: at most what the time since allows.
                now = time.monotonic()
                allowed = int((now - self.budget_at) * self.rate)
                if allowed < 1:
                    time.sleep(min(1 / self.rate * 16, max(0, end - now)))
                    continue
                chunk = min(allowed, 64)
            r, _, _ = select.select([self.fd], [], [], min(0.05, max(0, end - time.monotonic())))
            if not r:
                self.budget_at = max(self.budget_at, time.monotonic() - 0.05)
                continue
            try:
                data = os.read(self.fd, chunk)
            except OSError:
                return False
            if not data:
                return False
            self.budget_at += len(data) / self.rate if self.rate else 0
            self.out += data
            if self.answers:
                # Each question answered once, when the reader has read all of it, in
                # the order asked, as a terminal does.
                found = []
                for question, answer in self.questions():
                    while True:
                        at = self.out.find(question, self.scanned.get(question, 0))
                        if at < 0:
                            break
                        self.scanned[question] = at + len(question)
                        found.append((at, answer))
                for _, answer in sorted(found):
                    os.write(self.fd, answer)
        return True

    def questions(self):
        q = [(b'\x1b[c', b'\x1b[?62;22c'), (b'\x1b[5n', b'\x1b[0n')]
        if self.palette:
            q.insert(0, (b'\x1b]4;0;?\x1b\\', b'\x1b]4;0;rgb:0000/0000/0000\x1b\\'))
        return q

    def wait_for(self, pattern, limit):
        start = time.monotonic()
        mark = len(self.out)
        while time.monotonic() - start < limit:
            self.pump(0.02)
            if pattern in self.out[mark:]:
                return time.monotonic() - start
        return None

    def send(self, keys):
        os.write(self.fd, keys)

    def end(self):
        try:
            os.kill(self.pid, 15)
            self.pump(1)
        except OSError:
            pass
        os.waitpid(self.pid, 0)


def find_word(game):
    g = Game(game, 0, False)
    g.pump(0.5)
    g.send(b' ')
    g.pump(0.5)
    for _ in range(6):
        g.send(b'zzzzq\r')
        g.pump(2.5)
    g.pump(2)
    text = re.sub(rb'\x1b\[[0-9;?]*[A-Za-z]', b' ', bytes(g.out))
    words = collections.Counter(re.findall(rb'[A-Z]{5}', text))
    g.end()
    for w, _ in words.most_common():
        if w not in (b'ZZZZQ', b'QUIMB'):
            return w
    return None


def tone_span(path, rate):
    """First to last sounding sample of SDL's disk recording (mono float32), in seconds."""
    data = open(path, 'rb').read()
    samples = struct.unpack(f'<{len(data) // 4}f', data[:len(data) // 4 * 4])
    loud = [i for i, v in enumerate(samples) if abs(v) > 0.01]
    return (loud[-1] - loud[0]) / rate if loud else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument('game')
    p.add_argument('--rate', type=int, default=0)
    p.add_argument('--answers', action='store_true')
    p.add_argument('--palette', action='store_true',
                   help='also answer the palette question, as xterm, VTE and kitty do')
    p.add_argument('--prompt', type=float, default=5)
    p.add_argument('--audio', help='record the tones with SDL disk driver to this file')
    p.add_argument('--audio-rate', type=int, default=48000, help='its sample rate')
    a = p.parse_args()
    game = os.path.abspath(a.game)
    word = find_word(game)
    if not word:
        print('could not find the secret word')
        return 1
    g = Game(game, a.rate, a.answers or a.palette, a.audio, a.palette)
    g.pump(1)
    g.send(b' ')
    g.wait_for(b'.....', 30)
    g.pump(0.5)
    g.send(word.lower() + b'\r')
    took = g.wait_for(b'PRESS ANY KEY', 120)
    print(f'rate {a.rate or "unlimited"} B/s, answers {a.answers}: word {word.decode()}, '
          f'Enter to the prompt {took if took is None else round(took, 2)} s')
    g.pump(1)
    mark = len(g.out)
    g.pump(a.prompt)
    print(f'win prompt: {(len(g.out) - mark) / a.prompt / 1000:.2f} KB/s')
    g.send(b'x')
    board = g.wait_for(b'.....', 60)
    print(f'key at the prompt to the new board: {board if board is None else round(board, 2)} s')
    g.end()
    if a.audio:
        print(f'tones recorded: first to last sound {tone_span(a.audio, a.audio_rate):.3f} s')
    return 0


if __name__ == '__main__':
    sys.exit(main())
