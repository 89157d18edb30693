#!/usr/bin/python3
"""The game hosted by Debian's sshd, as scripts/ssh-host sets it up, played by many.

Starts a host of its own (a user, a jail and an sshd on 127.0.0.1 on a free port,
with a host key and the shipped configuration in a temporary folder), then:
- 50 players at once, each an `ssh -tt` client on a pseudo-terminal of ours whose
  screen pyte keeps: each sees the title, scores a guess, and Escape ends the game;
  the host's limit being 50, one more is turned away meanwhile;
- clients killed: each one's game and the rest of its session are gone within a second;
- a client gone silent (stopped, as behind a network that vanished): sshd's keep-alive
  (every second here) gives it up, and its session is gone a second after that;
- a table of attempts at more than the game, each of which must fail or change nothing;
- from the game's own process (/proc): its root is the jail, nothing can be made or
  changed anywhere in what it sees, and its limits are in force.
Everything is taken away again at the end, also when a check fails.

    ssh_host_test.py GAME     (run as root; exit status 77: skipped)
"""
import errno
import fcntl
import os
import secrets
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
SSH_HOST = os.path.join(HERE, '..', '..', 'scripts', 'ssh-host')
PLAYERS = 50
KILLED = 8
TITLE_TEXT = 'the five-letter word game'
GUESS = 'QAZXQ'  # no word of the list: the game scores it all the same, and never wins
TILE_COLUMNS = [29, 34, 39, 44, 49]  # where each tile's letter stands, 0-based, in row 4
TILE_ROW = 3
KEEPALIVE_SECONDS = 1  # sshd asks a silent client every second here

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAILED: ' + what, flush=True)
    return ok


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Client:
    """One player: an ssh client on a pseudo-terminal of ours, its screen kept by pyte."""

    def __init__(self, ssh_args, env_extra=None, rows=25, columns=80):
        import pyte
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', rows, columns, 0, 0))
        env = {'PATH': '/usr/bin:/bin', 'TERM': 'xterm-256color', 'LANG': 'C.UTF-8'}
        env.update(env_extra or {})
        self.process = subprocess.Popen(ssh_args, stdin=slave, stdout=slave, stderr=slave,
                                        env=env, start_new_session=True)
        os.close(slave)
        self.fd = master
        os.set_blocking(master, False)
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        # The terminal answers the game's questions, as a terminal does.
        self.screen.write_process_input = lambda text: self.send(text.encode())
        self.output = bytearray()
        self.closed = False

    def send(self, data):
        try:
            os.write(self.fd, data)
        except OSError:
            pass

    def read(self):
        try:
            while True:
                data = os.read(self.fd, 65536)
                if not data:
                    break
                self.output += data
                self.stream.feed(data)
        except BlockingIOError:
            pass
        except OSError:  # EIO: the client has gone and nobody holds the terminal
            self.closed = True

    def text(self):
        return '\n'.join(self.screen.display)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        os.close(self.fd)


def pump(clients, until, limit):
    """Reads every client until until(client) holds for all, or `limit` seconds pass."""
    end = time.monotonic() + limit
    import select
    while time.monotonic() < end:
        waiting = [c for c in clients if not until(c)]
        if not waiting:
            return []
        fds = [c.fd for c in waiting if not c.closed]
        if fds:
            select.select(fds, [], [], 0.05)
        else:
            time.sleep(0.05)
        for c in waiting:
            c.read()
    return [c for c in clients if not until(c)]


def title_shown(c):
    return TITLE_TEXT in c.text()


def board_shown(c):
    return c.screen.display[22][37:42] == '.....'


def tiles_scored(c):
    for column in TILE_COLUMNS:
        cell = c.screen.buffer[TILE_ROW][column]
        if cell.data != 'Q' and cell.data != GUESS[TILE_COLUMNS.index(column)]:
            return False
        if cell.bg in ('default', 'black', '000000'):
            return False
    return True


def said_bye(c):
    return 'Bye-bye!' in c.text() and c.process.poll() is not None


class Host:
    """A host of this test's own, made from the shipped configuration by scripts/ssh-host."""

    def __init__(self, game):
        self.user = 'quimble-t' + secrets.token_hex(3)
        # sshd enters a jail only below folders that are root's alone: not /tmp.
        self.state = tempfile.mkdtemp(prefix='quimble-ssh-test.', dir='/run')
        os.rmdir(self.state)  # ssh-host makes it and marks it as its own
        self.port = free_port()
        self.game = game
        self.work = tempfile.mkdtemp(prefix='quimble-ssh-client.')
        self.known_hosts = os.path.join(self.work, 'known_hosts')

    def start(self):
        subprocess.run([SSH_HOST, 'start', '--port', str(self.port), '--user', self.user,
                        '--state', self.state, '--game', self.game,
                        '--players', str(PLAYERS), '--keepalive', str(KEEPALIVE_SECONDS)],
                       check=True)
        with open(os.path.join(self.state, 'ssh_host_ed25519_key.pub')) as f:
            key = f.read().split()[:2]
        with open(self.known_hosts, 'w') as f:
            f.write('[127.0.0.1]:%d %s %s\n' % (self.port, key[0], key[1]))

    def stop(self):
        subprocess.run([SSH_HOST, 'stop', '--user', self.user, '--state', self.state])
        shutil.rmtree(self.work, ignore_errors=True)

    def ssh(self, *options, user=None, tty=True):
        return (['ssh'] + (['-tt'] if tty else ['-T']) +
                ['-p', str(self.port), '-o', 'UserKnownHostsFile=' + self.known_hosts,
                 '-o', 'StrictHostKeyChecking=yes', '-o', 'BatchMode=yes', '-o', 'LogLevel=ERROR',
                 '-F', '/dev/null'] + list(options) + ['%s@127.0.0.1' % (user or self.user)])

    def games(self):
        """The pids of the games running as the player's user."""
        out = subprocess.run(['pgrep', '-u', self.user, '-x', 'quimble'], capture_output=True,
                             text=True).stdout
        return [int(p) for p in out.split()]

    def settle(self, limit=30):
        """Waits until no process of the user is left, not even one ended and not yet
        collected: those count against the host's limit on games."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if subprocess.run(['pgrep', '-u', self.user], capture_output=True).returncode != 0:
                return True
            time.sleep(0.05)
        return False

    def session_processes(self):
        """Every process of a session: the player's own and each connection's sshd."""
        own = subprocess.run(['pgrep', '-u', self.user], capture_output=True, text=True).stdout
        monitors = subprocess.run(['pgrep', '-f', '^sshd: %s ' % self.user], capture_output=True,
                                  text=True).stdout
        return set(p for p in map(int, (own + monitors).split()) if running(p))


def running(pid):
    """Whether the process is there and not a zombie (left for init to collect)."""
    try:
        with open('/proc/%d/stat' % pid) as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


def environment_of(pid):
    with open('/proc/%d/environ' % pid, 'rb') as f:
        return dict(e.split(b'=', 1) for e in f.read().split(b'\0') if b'=' in e)


def client_port(pid):
    """The local port of the one TCP connection of process `pid`."""
    inodes = set()
    for fd in os.listdir('/proc/%d/fd' % pid):
        try:
            target = os.readlink('/proc/%d/fd/%s' % (pid, fd))
        except OSError:
            continue
        if target.startswith('socket:['):
            inodes.add(target[8:-1])
    with open('/proc/net/tcp') as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[9] in inodes:
                return int(fields[1].split(':')[1], 16)
    return None


def game_of(host, client):
    """The pid of the game that client's connection started."""
    port = client_port(client.process.pid)
    for pid in host.games():
        try:
            said = environment_of(pid).get(b'SSH_CLIENT', b'').split()
        except OSError:
            continue
        if len(said) == 3 and int(said[1]) == port:
            return pid
    return None


def session_of(game_pid):
    """The game, its connection's sshd and that one's privileged monitor."""
    pids = [game_pid]
    for _ in range(2):
        with open('/proc/%d/stat' % pids[-1]) as f:
            pids.append(int(f.read().rsplit(')', 1)[1].split()[1]))
    return pids


def many_players(host):
    clients = []
    try:
        for _ in range(PLAYERS):
            clients.append(Client(host.ssh()))
            # A crowd arriving, not one burst beyond MaxStartups; each terminal answers
            # its game's questions meanwhile.
            pump(clients, lambda c: False, 0.03)
        late = pump(clients, title_shown, 90)
        check(not late, '%d of %d players saw the title; one of the others got %r' %
              (PLAYERS - len(late), PLAYERS, bytes(late[0].output[-300:]) if late else b''))
        check(len(host.games()) == PLAYERS, '%d games run for %d players' %
              (len(host.games()), PLAYERS))
        # The host holds PLAYERS games: one more player is turned away, the others play on.
        one_more = Client(host.ssh())
        pump([one_more], lambda c: c.process.poll() is not None, 20)
        check(one_more.process.returncode not in (None, 0) and not title_shown(one_more),
              'a player beyond the host\'s limit got in: status %s, %r' %
              (one_more.process.returncode, bytes(one_more.output[-200:])))
        one_more.end()
        check(len(host.games()) == PLAYERS, 'the games there went on')
        for c in clients:
            c.send(b'p')
        late = pump(clients, board_shown, 60)
        check(not late, '%d of %d players got a board' % (PLAYERS - len(late), PLAYERS))
        for c in clients:
            c.send(GUESS.encode() + b'\r')
        late = pump(clients, tiles_scored, 60)
        check(not late, '%d of %d players saw their guess scored' % (PLAYERS - len(late), PLAYERS))
        for c in clients:
            c.send(b'\x1b')
        late = pump(clients, said_bye, 60)
        check(not late, '%d of %d players were told Bye-bye!' % (PLAYERS - len(late), PLAYERS))
        statuses = [c.process.returncode for c in clients]
        check(statuses == [0] * PLAYERS, 'ssh exit statuses %s' % sorted(set(statuses)))
        time.sleep(0.5)
        check(not host.session_processes(), 'no session left after the players left')
    finally:
        for c in clients:
            c.end()


def killed_clients(host):
    clients = [Client(host.ssh()) for _ in range(KILLED)]
    try:
        late = pump(clients, title_shown, 60)
        check(not late, 'the clients to be killed saw the title')
        sessions = [session_of(game_of(host, c)) for c in clients]
        slowest = 0.0
        for c, session in zip(clients, sessions):
            c.process.kill()
            killed_at = time.monotonic()
            while time.monotonic() - killed_at < 3:
                if not any(running(p) for p in session):
                    break
                time.sleep(0.01)
            gone_after = time.monotonic() - killed_at
            slowest = max(slowest, gone_after)
            check(gone_after < 1.0, 'a killed client\'s session (%s) was gone after %.2f s' %
                  (session, gone_after))
        print('killed clients: the slowest session was gone after %.2f s' % slowest)
        time.sleep(0.3)
        check(not host.session_processes(), 'no session left after the clients were killed')
    finally:
        for c in clients:
            c.end()


def silent_client(host):
    c = Client(host.ssh())
    try:
        pump([c], title_shown, 30)
        check(title_shown(c), 'the client to go silent saw the title')
        session = session_of(game_of(host, c))
        # Stopped, the client answers nothing, as when its network has gone.
        c.process.send_signal(signal.SIGSTOP)
        stopped_at = time.monotonic()
        limit = 15 * KEEPALIVE_SECONDS
        while time.monotonic() - stopped_at < limit and any(running(p) for p in session):
            time.sleep(0.02)
        gone_after = time.monotonic() - stopped_at
        print('a silent client: its session was gone after %.2f s' % gone_after)
        check(not any(running(p) for p in session),
              'a silent client\'s session was still there after %d s' % limit)
    finally:
        c.process.send_signal(signal.SIGCONT)
        c.end()


def run(args, limit=10, env_extra=None, stdin=subprocess.DEVNULL):
    env = {'PATH': '/usr/bin:/bin', 'TERM': 'xterm-256color', 'LANG': 'C.UTF-8'}
    env.update(env_extra or {})
    try:
        r = subprocess.run(args, stdin=stdin, capture_output=True, timeout=limit, env=env)
        return r.returncode, (r.stdout + r.stderr).decode(errors='replace')
    except subprocess.TimeoutExpired as e:
        return None, ((e.stdout or b'') + (e.stderr or b'')).decode(errors='replace')


def attempts(host):
    """Ways to get more than the game: each fails or changes nothing."""
    listener = socket.socket()
    listener.bind(('127.0.0.1', 0))
    listener.listen()
    listener.settimeout(1.5)
    target = listener.getsockname()[1]
    work = host.work

    # A command instead of the game: never run, with a terminal or without.
    status, out = run(host.ssh(tty=False) + ['echo', 'ran-$((6*7))'])
    check(status == 1 and 'ran-42' not in out and 'needs a terminal' in out,
          'a command without a terminal: status %s, said %r' % (status, out[-200:]))
    c = Client(host.ssh() + ['echo ran-$((6*7)); sleep 9'])
    pump([c], title_shown, 30)
    check(title_shown(c) and 'ran-42' not in c.output.decode(errors='replace'),
          'a command with a terminal gets the game, not the command')
    c.send(b'\x1b')
    pump([c], said_bye, 10)
    c.end()

    # A subsystem: there is none.
    status, out = run(host.ssh('-s', tty=False) + ['sftp'])
    check(status not in (0, None), 'the sftp subsystem: status %s, said %r' % (status, out[-200:]))
    status, out = run(['sftp', '-P', str(host.port), '-o', 'UserKnownHostsFile=' + host.known_hosts,
                       '-o', 'BatchMode=yes', '-F', '/dev/null', '%s@127.0.0.1' % host.user],
                      stdin=subprocess.PIPE)
    check(status not in (0, None), 'sftp: status %s' % status)

    # Forwarding from here to there: the connection is refused at the far end.
    local = free_port()
    forward = subprocess.Popen(host.ssh('-N', '-L', '127.0.0.1:%d:127.0.0.1:%d' % (local, target),
                                        tty=False), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    reached = None
    try:
        for _ in range(50):
            try:
                probe = socket.create_connection(('127.0.0.1', local), timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        else:
            probe = None
        if probe:
            try:
                reached, _ = listener.accept()
            except socket.timeout:
                reached = None
            probe.close()
    finally:
        forward.kill()
        forward.wait()
    check(reached is None, '-N -L forwarded a connection')
    if reached:
        reached.close()

    # Forwarding from there to here: refused, and nothing listens there.
    remote = free_port()
    status, out = run(host.ssh('-N', '-o', 'ExitOnForwardFailure=yes', '-R',
                               '127.0.0.1:%d:127.0.0.1:%d' % (remote, target), tty=False))
    check(status not in (0, None), '-R forwarding: status %s' % status)
    with socket.socket() as s:
        check(s.connect_ex(('127.0.0.1', remote)) != 0, 'something listens on the -R port')

    # What a client sends along or asks for reaches the game in none of its forms.
    agent_socket = os.path.join(work, 'agent')
    agent = subprocess.Popen(['ssh-agent', '-D', '-a', agent_socket], stdout=subprocess.DEVNULL)
    try:
        for _ in range(50):
            if os.path.exists(agent_socket):
                break
            time.sleep(0.05)
        sent = {'LD_PRELOAD': '/nonexistent/preload.so', 'TERMINFO': '/nonexistent/terminfo',
                'SSH_AUTH_SOCK': agent_socket, 'DISPLAY': '127.0.0.1:9'}
        c = Client(host.ssh('-A', '-X', '-o', 'SendEnv=LD_PRELOAD', '-o', 'SendEnv=TERMINFO',
                            '-o', 'SendEnv=LANG'), sent)
        pump([c], title_shown, 30)
        check(title_shown(c), '-A -X with LD_PRELOAD and TERMINFO sent: the game still runs')
        game = game_of(host, c)
        environment = environment_of(game) if game else {}
        for name in (b'LD_PRELOAD', b'TERMINFO', b'SSH_AUTH_SOCK', b'DISPLAY', b'XAUTHORITY'):
            check(name not in environment, '%s reached the game' % name.decode())
        check(environment.get(b'LANG') == b'C.UTF-8', 'LANG did not reach the game')
        if game:
            inside_the_game(host, game)
        c.send(b'\x1b')
        pump([c], said_bye, 10)
        c.end()
    finally:
        agent.kill()
        agent.wait()

    # A terminal type that is a path reads no file: the game says it does not know it.
    for term in ('../../../usr/share/terminfo/x/xterm', '/usr/share/terminfo/x/xterm'):
        c = Client(host.ssh(), {'TERM': term})
        pump([c], lambda c: c.process.poll() is not None, 15)
        said = c.output.decode(errors='replace')
        check(c.process.returncode == 1 and 'unknown' in said,
              'TERM=%s: status %s, said %r' % (term, c.process.returncode, said[-200:]))
        c.end()

    # Nobody else logs in here, with or without a terminal.
    for user in ('root', 'nobody'):
        status, out = run(host.ssh(user=user, tty=False) + ['true'])
        check(status == 255 and 'Permission denied' in out, '%s logged in: %s' % (user, status))
    listener.close()


def inside_the_game(host, pid):
    """What the game's own process is held to, read from /proc and tried with its rights."""
    root = os.readlink('/proc/%d/root' % pid)
    check(root == os.path.join(host.state, 'jail'), 'the game\'s root is %s' % root)
    limits = {}
    with open('/proc/%d/limits' % pid) as f:
        for line in f.readlines()[1:]:
            name, soft, hard = line[:26].strip(), line[26:47].strip(), line[47:68].strip()
            limits[name] = (soft, hard)
    for name, value in (('Max address space', '67108864'), ('Max cpu time', '600'),
                        ('Max processes', '1'), ('Max file size', '0'),
                        ('Max core file size', '0')):
        check(limits.get(name) == (value, value), '%s is %s' % (name, limits.get(name)))

    # A process with the game's user, groups, root and limits tries to leave a mark.
    status = {}
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            key, _, value = line.partition(':')
            status[key] = value.split()
    uid, gid = int(status['Uid'][0]), int(status['Gid'][0])
    groups = [int(g) for g in status['Groups']]
    read, write = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(read)
        made = []
        try:
            import resource
            os.chroot('/proc/%d/root' % pid)
            os.chdir('/')
            os.setgroups(groups)
            os.setgid(gid)
            os.setuid(uid)
            # The game's own limits on processes and on file sizes, as /proc gave them.
            for name, which in (('Max processes', resource.RLIMIT_NPROC),
                                ('Max file size', resource.RLIMIT_FSIZE)):
                soft, hard = (resource.RLIM_INFINITY if v == 'unlimited' else int(v)
                              for v in limits[name])
                resource.setrlimit(which, (soft, hard))
            folders = 0
            for folder, _, files in os.walk('/'):
                folders += 1
                name = os.path.join(folder, 'mark-' + str(os.getpid()))
                for attempt in (lambda: os.close(os.open(name, os.O_CREAT | os.O_EXCL | os.O_WRONLY)),
                                lambda: os.mkdir(name), lambda: os.symlink('/', name)):
                    try:
                        attempt()
                        made.append(name)
                    except OSError:
                        pass
                for f in files[:3]:
                    try:
                        os.close(os.open(os.path.join(folder, f), os.O_WRONLY))
                        made.append('opened for writing: ' + os.path.join(folder, f))
                    except OSError:
                        pass
            try:
                grandchild = os.fork()
                if grandchild == 0:
                    os._exit(0)
                os.waitpid(grandchild, 0)
                made.append('a process')
            except OSError as e:
                if e.errno != errno.EAGAIN:
                    made.append('fork failed with %s' % e)
            made.insert(0, str(folders))
        except Exception as e:  # the report must come back whatever happens
            made.append('the probe failed: %r' % e)
        os.write(write, '\n'.join(made).encode())
        os._exit(0)
    os.close(write)
    report = b''
    while True:
        data = os.read(read, 65536)
        if not data:
            break
        report += data
    os.close(read)
    os.waitpid(child, 0)
    lines = report.decode().split('\n')
    print('with the game\'s rights: %s folders tried' % lines[0])
    check(lines[0].isdigit() and int(lines[0]) > 10 and len(lines) == 1,
          'with the game\'s rights in its jail: %s' % '; '.join(lines[1:] or lines))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    game = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print('skipped: needs root (adds a user and starts sshd)')
        return SKIPPED
    for tool in ('/usr/sbin/sshd', '/usr/bin/ssh', '/usr/bin/ssh-keygen', '/usr/bin/sftp'):
        if not os.path.exists(tool):
            print('skipped: %s is missing (scripts/ensure-deps test installs it)' % tool)
            return SKIPPED
    try:
        import pyte  # noqa: F401
    except ImportError:
        print('skipped: python3-pyte is missing (scripts/ensure-deps test installs it)')
        return SKIPPED

    host = Host(game)
    # A test stopped from outside still takes its host away.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(1))
    try:
        host.start()
        for phase in (many_players, killed_clients, silent_client, attempts):
            settled_at = time.monotonic()
            host.settle()
            print('%.1f s until the last sessions were collected' % (time.monotonic() - settled_at))
            phase(host)
    finally:
        host.stop()
    check(subprocess.run(['getent', 'passwd', host.user], capture_output=True).returncode != 0,
          'the user is gone')
    check(not os.path.exists(host.state), 'the host\'s folder is gone')
    if failures:
        print('%d checks failed' % len(failures))
        return 1
    print('all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
