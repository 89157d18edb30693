#!/usr/bin/python3
"""How many players an SSH host holds here, and what each costs.

Sets up a host of its own as the SSH host test does (scripts/ssh-host with the
shipped configuration, on 127.0.0.1), then lets players in, a step at a time, up to
--players (500) or until a step no longer all see the title. After each step, with
every game idle at its title: memory per session (proportional set size, so shared
libraries are shared out) and processor time per session over --idle seconds, the
games and their sshd processes apart. The clients (ssh and the terminal kept in this
script) are not counted.

    bench/ssh/sessions.py GAME [--players 500] [--step 50] [--idle 10]   (as root)
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                'tests', 'ssh'))
import ssh_host_test as host_test  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')


def pss_kib(pid):
    try:
        with open('/proc/%d/smaps_rollup' % pid) as f:
            for line in f:
                if line.startswith('Pss:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_ticks(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


def processes(host):
    """The games, and the sshd processes of their sessions (connection and monitor)."""
    games = [p for p in host.games() if host_test.running(p)]
    sshds = []
    for g in games:
        try:
            sshds += host_test.session_of(g)[1:]
        except OSError:
            pass
    return games, sshds


def measure(host, clients, idle_seconds):
    games, sshds = processes(host)
    before = {p: cpu_ticks(p) for p in games + sshds}
    # Every terminal keeps reading meanwhile, as a player's does.
    host_test.pump(clients, lambda c: False, idle_seconds)
    used = {p: cpu_ticks(p) - before[p] for p in before}
    n = max(len(games), 1)
    return {
        'sessions': len(games),
        'game_kib': sum(pss_kib(p) for p in games) / n,
        'sshd_kib': sum(pss_kib(p) for p in sshds) / n,
        'game_cpu': sum(used[p] for p in games) / TICKS / idle_seconds / n * 100,
        'sshd_cpu': sum(used[p] for p in sshds) / TICKS / idle_seconds / n * 100,
    }


def playing(host, clients):
    """Processor time per player over six scored guesses and the loss screen that follows."""
    players = clients[:10]
    sessions = [host_test.session_of(host_test.game_of(host, c)) for c in players]
    games = [s[0] for s in sessions]
    sshds = [p for s in sessions for p in s[1:]]
    for c in players:
        c.send(b'p')
    host_test.pump(players, host_test.board_shown, 30)
    before = {p: cpu_ticks(p) for p in games + sshds}
    started = time.monotonic()
    for _ in range(6):
        for c in players:
            c.send(host_test.GUESS.encode() + b'\r')
        host_test.pump(players, lambda c: False, 2.5)
    host_test.pump(players, host_test.board_shown, 30)  # the loss screen, then a new board
    seconds = time.monotonic() - started
    game = sum(cpu_ticks(p) - before[p] for p in games) / TICKS / len(players)
    sshd = sum(cpu_ticks(p) - before[p] for p in sshds) / TICKS / len(players)
    print('playing (10 players, %.0f s each: six guesses and the loss screen): '
          'game %.3f s (%.2f %% of a core), sshd %.3f s (%.2f %%) each' %
          (seconds, game, game / seconds * 100, sshd, sshd / seconds * 100))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('game')
    parser.add_argument('--players', type=int, default=500)
    parser.add_argument('--step', type=int, default=50)
    parser.add_argument('--idle', type=float, default=10)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit('sessions.py: run as root (it adds a user and starts sshd)')
    host_test.PLAYERS = args.players  # the host's limit on games at once
    host = host_test.Host(os.path.abspath(args.game))
    clients = []
    try:
        host.start()
        print('%8s %12s %12s %12s %12s' % ('sessions', 'game KiB', 'sshd KiB', 'game CPU %',
                                          'sshd CPU %'))
        while len(clients) < args.players:
            step = []
            for _ in range(min(args.step, args.players - len(clients))):
                step.append(host_test.Client(host.ssh()))
                host_test.pump(clients + step, lambda c: False, 0.03)
            clients += step
            late = host_test.pump(clients, host_test.title_shown, 120)
            m = measure(host, clients, args.idle)
            print('%8d %12.0f %12.0f %12.3f %12.3f' % (m['sessions'], m['game_kib'],
                                                      m['sshd_kib'], m['game_cpu'],
                                                      m['sshd_cpu']), flush=True)
            if late:
                print('%d of %d players did not see the title: this machine holds %d' %
                      (len(late), len(clients), len(clients) - len(late)))
                break
        playing(host, clients)
    finally:
        for c in clients:
            c.end()
        host.stop()


if __name__ == '__main__':
    main()
