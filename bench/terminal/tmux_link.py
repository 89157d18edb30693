#!/usr/bin/env python3
"""The game behind a slow or distant link, seen in a real terminal (a tmux pane), as a
player sees it: ../shared/tools/slowlink.py (or --link) runs inside the pane and the
game behind it.

    bench/terminal/tmux_link.py build-rel/quimble [--rate 1200] [--delay MS] [--audio FILE]
                                [--size 80x25]

Plays a puzzle to the win (the time of day frozen with libfaketime, so the word is
known; it is found first by losing a puzzle, as slow_link.py does), then reports: Enter
to "PRESS ANY KEY" on the pane, a key at the prompt to the new board on the pane (its
"....." seen, and in tmux the whole board settled, colours and all), and the bytes the
game wrote; with --audio FILE (SDL's disk driver) the span of the tones.
The pane is read with capture-pane every 20 ms.

With --xterm DISPLAY the terminal is Debian's xterm on that X display (a window manager
running, for the keys' focus), TERM=xterm and no XTERM_VERSION, as over ssh; keys go by
xdotool, and what is seen is read from the bytes that passed the link (the relay's
record), as xterm shows them when they come.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import slow_link  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
LINK = os.path.normpath(os.path.join(HERE, '..', '..', '..', 'shared', 'tools', 'slowlink.py'))


def tmux(socket, *args):
    return subprocess.run(['tmux', '-L', socket] + list(args), capture_output=True,
                          text=True).stdout


class TmuxPane:
    """Keys by send-keys, the screen by capture-pane."""

    def __init__(self, socket):
        self.socket = socket

    def keys(self, *keys):
        tmux(self.socket, 'send-keys', '-t', 't', *keys)

    def wait_for(self, text, limit, after=0):
        start = time.monotonic()
        while time.monotonic() - start < limit:
            if text in tmux(self.socket, 'capture-pane', '-p', '-t', 't'):
                return time.monotonic() - start
            time.sleep(0.02)
        return None

    def settled(self, start, limit, quiet=1.5):
        """When, after `start` (time.monotonic()), the pane, colours and all, first showed
        what it then kept for `quiet` seconds: the whole page drawn, not only some text
        of it."""
        last, since = None, None
        while time.monotonic() - start < limit:
            now = time.monotonic() - start
            shown = tmux(self.socket, 'capture-pane', '-p', '-e', '-t', 't')
            if shown != last:
                last, since = shown, now
            elif now - since >= quiet:
                return since
            time.sleep(0.02)
        return None

    def close(self):
        tmux(self.socket, 'kill-server')


class XtermPane:
    """The same steps in an xterm window: keys by xdotool, the screen by the link's record."""

    def __init__(self, display, command, record):
        self.env = dict(os.environ, DISPLAY=display)
        self.record = record
        self.process = subprocess.Popen(['xterm', '-geometry', '80x25', '-e', 'sh', '-c',
                                         command], env=self.env)
        time.sleep(2)
        self.window = subprocess.run(['xdotool', 'search', '--onlyvisible', '--class', 'xterm'],
                                     env=self.env, capture_output=True,
                                     text=True).stdout.split()[-1]

    def keys(self, *keys):
        names = {'Space': 'space', 'Enter': 'Return'}
        subprocess.run(['xdotool', 'windowactivate', '--sync', self.window], env=self.env,
                       capture_output=True)
        for k in keys:
            for name in ([names[k]] if k in names else list(k)):
                subprocess.run(['xdotool', 'key', name], env=self.env)

    def wait_for(self, text, limit, after=0):
        start = time.monotonic()
        while time.monotonic() - start < limit:
            with open(self.record, 'rb') as f:
                f.seek(after)
                if text.encode() in f.read():
                    return time.monotonic() - start
            time.sleep(0.02)
        return None

    def close(self):
        self.process.terminate()


def main():
    p = argparse.ArgumentParser()
    p.add_argument('game')
    p.add_argument('--rate', type=int, default=1200)
    p.add_argument('--delay', type=int, default=0, help='ms each way')
    p.add_argument('--audio', help="record the tones with SDL's disk driver to this file")
    p.add_argument('--audio-rate', type=int, default=48000)
    p.add_argument('--link', default=LINK)
    p.add_argument('--prompt', type=float, default=3)
    p.add_argument('--size', default='80x25', help='the pane, COLUMNSxROWS')
    p.add_argument('--xterm', metavar='DISPLAY', help="in xterm on this X display instead")
    a = p.parse_args()
    game = os.path.abspath(a.game)
    word = slow_link.find_word(game)
    if not word:
        print('could not find the secret word')
        return 1
    socket = 'link%d' % os.getpid()
    record = tempfile.NamedTemporaryFile(prefix='link-', delete=False).name
    env = ['LD_PRELOAD=' + slow_link.FAKETIME, 'FAKETIME=2026-01-01 12:00:00',
           'DONT_FAKE_MONOTONIC=1']
    args = ['--mute']
    if a.audio:
        env += ['SDL_AUDIODRIVER=disk', 'SDL_DISKAUDIOFILE=' + a.audio]
        args = []
    link = [a.link, str(a.rate)] + (['--delay', str(a.delay)] if a.delay else [])
    command = ' '.join(["'%s'" % x for x in link + ['--record', record, '--', 'env'] + env +
                        [game] + args]) + '; sleep 30'
    if a.xterm:
        command = ('cd ' + os.path.dirname(game) + ' && env -u XTERM_VERSION TERM=xterm ' +
                   command)
        seen = XtermPane(a.xterm, command, record)
    else:
        columns, rows = a.size.split('x')
        tmux(socket, 'new', '-d', '-s', 't', '-x', columns, '-y', rows, '-c',
             os.path.dirname(game), command)
        seen = TmuxPane(socket)
    at_key = 0
    try:
        time.sleep(3)  # the title picture, whole or not: any key starts a puzzle
        seen.keys('Space')
        if seen.wait_for('.....', 60) is None:
            print('no board')
            return 1
        time.sleep(0.5)
        seen.keys(word.decode().lower(), 'Enter')
        took = seen.wait_for('PRESS ANY KEY', 120)
        print(f'rate {a.rate} B/s, {a.delay} ms each way: word {word.decode()}, Enter to the '
              f'prompt {took if took is None else round(took, 2)} s')
        before = os.path.getsize(record)
        time.sleep(a.prompt)
        print(f'win prompt: {(os.path.getsize(record) - before) / a.prompt:.0f} B/s written')
        at_key = os.path.getsize(record)
        seen.keys('x')
        sent = time.monotonic()
        board = seen.wait_for('.....', 60, after=at_key)
        print(f'key at the prompt to the new board: '
              f'{board if board is None else round(board, 2)} s '
              f'({os.path.getsize(record) - at_key} bytes passed the link meanwhile)')
        if isinstance(seen, TmuxPane) and board is not None:
            whole = seen.settled(sent, 60)
            print(f'key at the prompt to the whole board, colours and all: '
                  f'{whole if whole is None else round(whole, 2)} s')

        seen.keys('Escape')
        seen.wait_for('Bye-bye!', 60, after=at_key)
        time.sleep(1)
    finally:
        seen.close()
        if os.environ.get('KEEP_RECORD'):
            print(f'record kept in {record}; the key came at byte {at_key}')
        else:
            os.unlink(record)
    if a.audio:
        print(f'tones recorded: first to last sound '
              f'{slow_link.tone_span(a.audio, a.audio_rate):.3f} s')
    return 0


if __name__ == '__main__':
    sys.exit(main())
