#!/usr/bin/env python3
"""What the game costs while it waits: CPU (all threads, from schedstat), wake-ups a
second (context switches of all threads), bytes a second sent to the terminal,
resident memory and threads, at the title, the questions page, guess entry, the win
prompt and the loss screen; in a bare pseudo-terminal, in tmux and in a window under
Xvfb; with sound on (SDL's disk driver, which wakes like a sound card, unless
SDL_AUDIODRIVER names another) and off (--mute); beside a program that only blocks
in poll(), measured the same way.

usage: measure.py GAME [--seconds S] [--fronts pty,tmux,window] [--sound on,off]
                  [--starts N] [--window-size WxH] [--high-contrast] [--shots DIR]

--starts N also times N starts to the first frame in a pseudo-terminal; --window-size
sets the window's size first; --shots saves a picture of the window at each state.

The clock of day is frozen with libfaketime (package faketime), so every puzzle has
the same secret word: a first game is lost to read it off the loss screen, and the
win prompt is then reached by typing it. Prints a markdown table.
"""
import argparse
import fcntl
import glob
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

FAKETIME_LIB = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1'
NOON = '2026-12-24 12:00:00'
STATES = ['title', 'questions', 'guess entry', 'guess entry, a letter typed', 'win prompt',
          'loss screen']


def tasks(pid):
    return glob.glob(f'/proc/{pid}/task/*')


def sample(pid):
    """CPU nanoseconds and context switches summed over the threads, RSS kB, threads."""
    cpu = switches = 0
    for task in tasks(pid):
        try:
            with open(f'{task}/schedstat') as f:
                cpu += int(f.read().split()[0])
            with open(f'{task}/status') as f:
                for line in f:
                    if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt')):
                        switches += int(line.split()[-1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    rss = 0
    try:
        with open(f'/proc/{pid}/status') as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    rss = int(line.split()[1])
    except FileNotFoundError:
        pass
    return cpu, switches, rss, len(tasks(pid))


def bytes_written(pid):
    try:
        with open(f'/proc/{pid}/io') as f:
            for line in f:
                if line.startswith('wchar:'):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def file_size(path):
    if not path:
        return 0
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


class Reading:
    def __init__(self, cpu_pct, relay_pct, wakeups, bytes_s, rss_kb, threads):
        self.cpu_pct, self.relay_pct, self.wakeups = cpu_pct, relay_pct, wakeups
        self.bytes_s, self.rss_kb, self.threads = bytes_s, rss_kb, threads

    def cells(self):
        relay = '' if self.relay_pct is None else f'{self.relay_pct:.2f}'
        b = '' if self.bytes_s is None else f'{self.bytes_s:,.0f}'
        return [f'{self.cpu_pct:.2f}', relay, f'{self.wakeups:.0f}', b,
                f'{self.rss_kb / 1024:.1f}', str(self.threads)]


def measure(pid, seconds, drain=None, relay=None, audio_file=None):
    """Samples `pid` over `seconds`: drain() reads the terminal's side when there is one;
    otherwise the bytes are what the game wrote less what went to the audio file. The CPU
    of `relay` (tmux's server) is given apart."""
    start = time.monotonic()
    c0, s0, _, _ = sample(pid)
    r0 = sample(relay)[0] if relay else 0
    w0, a0 = bytes_written(pid), file_size(audio_file)
    written = 0
    while time.monotonic() - start < seconds:
        left = max(0, seconds - (time.monotonic() - start))
        if drain:
            written += drain(min(0.05, left))
        else:
            time.sleep(min(0.05, left))
    elapsed = time.monotonic() - start
    c1, s1, rss, threads = sample(pid)
    if not drain:
        written = bytes_written(pid) - w0 - (file_size(audio_file) - a0)
    relay_pct = (sample(relay)[0] - r0) / 1e9 / elapsed * 100 if relay else None
    return Reading((c1 - c0) / 1e9 / elapsed * 100, relay_pct, (s1 - s0) / elapsed,
                   written / elapsed, rss, threads)


def game_environment(sound, audio_file):
    env = dict(os.environ)
    env.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME=NOON, FAKETIME_DONT_FAKE_MONOTONIC='1',
               TERM='xterm-256color', COLORTERM='truecolor', LANG='C.UTF-8')
    if sound and 'SDL_AUDIODRIVER' not in os.environ:  # else the driver asked for
        env.update(SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=audio_file)
    env.pop('DBUS_SESSION_BUS_ADDRESS', None)
    return env


class PtyGame:
    """The game in a bare pseudo-terminal of 80 x 25 that reads everything at once."""

    def __init__(self, game, args, env, folder):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execve(game, [game] + args, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
        self.out = b''
        self.last_byte = None

    def drain(self, seconds):
        n = 0
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            r, _, _ = select.select([self.fd], [], [], max(0, left))
            if not r:
                return n
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                return n
            if not chunk:
                return n
            n += len(chunk)
            self.out += chunk
            self.last_byte = time.monotonic()
            if left <= 0:
                return n

    def keys(self, data):
        os.write(self.fd, data)

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)


class TmuxGame:
    """The game in a tmux pane of 80 x 25 (status line off), on a server of its own."""
    started = 0

    def __init__(self, game, args, env, folder):
        TmuxGame.started += 1
        self.socket = f'quimble-bench-{os.getpid()}-{TmuxGame.started}'
        envs = ' '.join(f"{k}='{v}'" for k, v in env.items()
                        if k.startswith(('SDL_', 'FAKETIME', 'LD_PRELOAD', 'COLORTERM', 'LANG')))
        self.tmux(['new-session', '-d', '-x', '80', '-y', '25', '-c', folder,
                   f'env {envs} {game} {" ".join(args)}; sleep 30'])
        self.tmux(['set', '-g', 'status', 'off'])
        self.tmux(['set', '-g', 'escape-time', '10'])
        for _ in range(50):
            pane = self.tmux(['display', '-p', '#{pane_pid}']).strip()
            if pane:
                break
            time.sleep(0.1)
        self.pid = int(pane)
        # The pane runs a shell that starts the game: find the game among its children.
        for _ in range(50):
            kids = subprocess.run(['pgrep', '-P', str(self.pid)], capture_output=True,
                                  text=True).stdout.split()
            if kids:
                self.pid = int(kids[0])
                break
            time.sleep(0.05)
        self.server = int(subprocess.run(['pgrep', '-f', f'tmux -L {self.socket}'],
                                         capture_output=True, text=True).stdout.split()[0])

    def tmux(self, args):
        return subprocess.run(['tmux', '-L', self.socket] + args, capture_output=True,
                              text=True).stdout

    def keys(self, data):
        names = {b'\x1bOP': 'F1', b'\r': 'Enter', b'\x1b': 'Escape', b'\x7f': 'BSpace'}
        if data in names:
            self.tmux(['send-keys', names[data]])
        else:
            self.tmux(['send-keys', '-l', data.decode()])

    def stop(self):
        self.tmux(['kill-server'])


class WindowGame:
    """The game in a window of its own on an Xvfb display of ours."""

    def __init__(self, game, args, env, folder, display, size=None):
        self.display = display
        env = dict(env, DISPLAY=display)
        self.proc = subprocess.Popen([game, '--window'] + args, cwd=folder, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid
        self.window = None
        for _ in range(100):
            r = subprocess.run(['xdotool', 'search', '--pid', str(self.pid)],
                               capture_output=True, text=True, env=env)
            if r.stdout.split():
                self.window = r.stdout.split()[-1]
                break
            time.sleep(0.05)
        self.env = env
        if size and self.window:
            subprocess.run(['xdotool', 'windowsize', self.window] + size.split('x'), env=env)
            time.sleep(0.5)

    def shot(self, path):
        if self.window:
            subprocess.run(['import', '-window', self.window, path], env=self.env,
                           capture_output=True)

    def keys(self, data):
        names = {b'\x1bOP': 'F1', b'\r': 'Return', b'\x1b': 'Escape', b'\x7f': 'BackSpace'}
        if self.window:
            subprocess.run(['xdotool', 'windowfocus', self.window], env=self.env,
                           capture_output=True)
        if data in names:
            subprocess.run(['xdotool', 'key', names[data]], env=self.env)
        else:
            subprocess.run(['xdotool', 'type', '--delay', '20', data.decode()], env=self.env)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def find_secret(game, folder, env):
    """Loses one game in a pseudo-terminal and reads the word off the loss screen."""
    g = PtyGame(game, ['--mute'], env, folder)
    g.drain(0.5)
    g.keys(b'x')
    g.drain(0.3)
    for _ in range(6):
        g.keys(b'qqqqq\r')
        while g.drain(0.3):  # the tiles of an attempt take about 1.5 s
            pass
    g.stop()
    text = re.sub(rb'\x1b\[[0-9;?]*[A-Za-z]', b'', g.out)
    m = re.search(rb'THE WORD WAS "([A-Z]{5})"', text)
    if not m:
        sys.exit('could not read the secret word off the loss screen')
    return m.group(1).decode().lower()


def game_arguments(sound, opts):
    return ([] if sound else ['--mute']) + (['--high-contrast'] if opts.high_contrast else [])


def run_front(front, game, sound, secret, opts):
    folder = tempfile.mkdtemp(prefix='quimble-bench-')
    audio = os.path.join(folder, 'audio.raw')
    env = game_environment(sound, audio)
    args = game_arguments(sound, opts)
    seconds = opts.seconds
    results = {}

    def start():
        if front == 'pty':
            return PtyGame(game, args, env, folder)
        if front == 'tmux':
            return TmuxGame(game, args, env, folder)
        return WindowGame(game, args, env, folder, opts.display, opts.window_size)

    def settle(g, s):
        if hasattr(g, 'drain'):
            g.drain(s)
        else:
            time.sleep(s)

    def take(g, name, s=seconds):
        results[name] = measure(g.pid, s, getattr(g, 'drain', None),
                                getattr(g, 'server', None), audio)
        if opts.shots and hasattr(g, 'shot'):
            os.makedirs(opts.shots, exist_ok=True)
            label = f'{front}-{"sound" if sound else "mute"}-{name}'
            g.shot(os.path.join(opts.shots, re.sub(r'[^a-z0-9]+', '-', label) + '.png'))

    g = start()
    settle(g, 1.5)
    take(g, 'title')
    g.keys(b'\x1bOP')
    settle(g, 1.0)
    take(g, 'questions')
    g.keys(b'x')  # back to the title
    settle(g, 0.5)
    g.keys(b'x')  # a puzzle
    settle(g, 1.0)
    take(g, 'guess entry')
    g.keys(b'a')  # with sound on, the device opens: tones may follow any key now
    settle(g, 1.0)
    take(g, 'guess entry, a letter typed')
    g.keys(b'\x7f')
    settle(g, 0.3)
    for attempt in range(6):
        g.keys(b'qqqqq')
        g.keys(b'\r')
        settle(g, 1.7 if attempt < 5 else 1.6)  # the tiles of an attempt take about 1.5 s
    take(g, 'loss screen', min(seconds, 2.0))
    g.stop()

    g = start()
    settle(g, 1.5)
    g.keys(b'x')
    settle(g, 0.5)
    g.keys(secret.encode())
    g.keys(b'\r')
    settle(g, 17.0)  # the celebration
    take(g, 'win prompt')
    g.stop()
    shutil.rmtree(folder, ignore_errors=True)
    return results


def first_frames(game, sound, opts):
    """Milliseconds from the start to the last byte of the first frame, per start."""
    folder = tempfile.mkdtemp(prefix='quimble-bench-')
    env = game_environment(sound, os.path.join(folder, 'audio.raw'))
    times = []
    for _ in range(opts.starts):
        started = time.monotonic()
        g = PtyGame(game, game_arguments(sound, opts), env, folder)
        while g.drain(0.3):  # until the first frame is over
            pass
        times.append((g.last_byte - started) * 1000)
        g.stop()
    shutil.rmtree(folder, ignore_errors=True)
    return sorted(times)


def floor(seconds):
    p = subprocess.Popen([sys.executable, '-c', 'import select; select.select([], [], [])'])
    time.sleep(0.5)
    r = measure(p.pid, seconds)
    p.kill()
    p.wait()
    return r


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('game')
    parser.add_argument('--seconds', type=float, default=5.0)
    parser.add_argument('--fronts', default='pty,tmux,window')
    parser.add_argument('--sound', default='on,off')
    parser.add_argument('--display', default=':97')
    parser.add_argument('--starts', type=int, default=0)
    parser.add_argument('--window-size')
    parser.add_argument('--high-contrast', action='store_true')
    parser.add_argument('--shots')
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    for tool, package in [('tmux', 'tmux'), ('Xvfb', 'xvfb'), ('xdotool', 'xdotool')]:
        if not shutil.which(tool):
            sys.exit(f'needs {tool}: apt-get install {package}')
    if not os.path.exists(FAKETIME_LIB):
        sys.exit('needs libfaketime: apt-get install faketime')

    xvfb = None
    fronts = args.fronts.split(',')
    if 'window' in fronts:
        xvfb = subprocess.Popen(['Xvfb', args.display, '-screen', '0', '1280x1024x24'],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    try:
        report(game, fronts, args)
    finally:
        if xvfb:
            xvfb.terminate()
    return 0


def report(game, fronts, args):
    folder = tempfile.mkdtemp(prefix='quimble-bench-')
    secret = find_secret(game, folder, game_environment(False, ''))
    shutil.rmtree(folder, ignore_errors=True)

    print('| front end | sound | state | CPU % of a core | tmux\'s CPU % | wake-ups/s | '
          'bytes/s | RSS MB | threads |')
    print('|---|---|---|---:|---:|---:|---:|---:|---:|')
    r = floor(args.seconds)
    print('| poll() floor | | | ' + ' | '.join(r.cells()) + ' |', flush=True)
    for front in fronts:
        for sound in args.sound.split(','):
            results = run_front(front, game, sound == 'on', secret, args)
            for state in STATES:
                if state in results:
                    cells = results[state].cells()
                    print(f'| {front} | {sound} | {state} | ' + ' | '.join(cells) + ' |',
                          flush=True)
    for sound in args.sound.split(',') if args.starts else []:
        t = first_frames(game, sound == 'on', args)
        print(f'\nstart-up to the first frame, sound {sound}: median {t[len(t) // 2]:.1f} ms '
              f'(least {t[0]:.1f}, most {t[-1]:.1f}) over {len(t)} starts', flush=True)


if __name__ == '__main__':
    sys.exit(main())
