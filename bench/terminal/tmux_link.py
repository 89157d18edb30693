#!/usr/bin/env python3
"""The game behind a slow or distant link, seen in a real terminal (a tmux pane), as a
player sees it: ../shared/tools/slowlink.py (or --link) runs inside the pane and the
game behind it.

    bench/terminal/tmux_link.py build-rel/quimble [--rate 1200] [--delay MS] [--audio FILE]

Plays a puzzle to the win (the time of day frozen with libfaketime, so the word is
known; it is found first by losing a puzzle, as slow_link.py does), then reports: Enter
to "PRESS ANY KEY" on the pane, a key at the prompt to the new board on the pane, and
the bytes the game wrote; with --audio FILE (SDL's disk driver) the span of the tones.
The pane is read with capture-pane every 20 ms.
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


def pane(socket):
    return tmux(socket, 'capture-pane', '-p', '-t', 't')


def wait_for(socket, text, limit):
    start = time.monotonic()
    while time.monotonic() - start < limit:
        if text in pane(socket):
            return time.monotonic() - start
        time.sleep(0.02)
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument('game')
    p.add_argument('--rate', type=int, default=1200)
    p.add_argument('--delay', type=int, default=0, help='ms each way')
    p.add_argument('--audio', help="record the tones with SDL's disk driver to this file")
    p.add_argument('--audio-rate', type=int, default=48000)
    p.add_argument('--link', default=LINK)
    p.add_argument('--prompt', type=float, default=3)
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
    tmux(socket, 'new', '-d', '-s', 't', '-x', '80', '-y', '25', '-c', os.path.dirname(game),
         command)
    try:
        time.sleep(3)  # the title picture, whole or not: any key starts a puzzle
        tmux(socket, 'send-keys', '-t', 't', 'Space')
        if wait_for(socket, '.....', 60) is None:
            print('no board')
            return 1
        time.sleep(0.5)
        at_key = 0
        tmux(socket, 'send-keys', '-t', 't', word.decode().lower(), 'Enter')
        took = wait_for(socket, 'PRESS ANY KEY', 120)
        print(f'rate {a.rate} B/s, {a.delay} ms each way: word {word.decode()}, Enter to the '
              f'prompt {took if took is None else round(took, 2)} s')
        before = os.path.getsize(record)
        time.sleep(a.prompt)
        print(f'win prompt: {(os.path.getsize(record) - before) / a.prompt:.0f} B/s written')
        at_key = os.path.getsize(record)
        tmux(socket, 'send-keys', '-t', 't', 'x')
        board = wait_for(socket, '.....', 60)
        print(f'key at the prompt to the new board on the pane: '
              f'{board if board is None else round(board, 2)} s '
              f'({os.path.getsize(record) - at_key} bytes passed the link meanwhile)')
        tmux(socket, 'send-keys', '-t', 't', 'Escape')
        wait_for(socket, 'Bye-bye!', 60)
        time.sleep(1)
    finally:
        tmux(socket, 'kill-server')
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
