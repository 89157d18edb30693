#!/usr/bin/env bash
# Memory and time of `quimble-picture import` on hostile art files (16 MB, the most it takes): each row gives the
# peak resident memory, the wall time, the exit status and the tool's one line.
#     bench/pictures/hostile_art.sh [build/tools/quimble-picture]
set -euo pipefail
tool=${1:-build/tools/quimble-picture}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" <<'PY'
import struct, sys
d = sys.argv[1]
def xbin(w, h, flags): return b'XBIN\x1a' + struct.pack('<HHBB', w, h, 16, flags)
mb16 = 16 << 20
open(f'{d}/huge_plain.xb', 'wb').write(xbin(65535, 65535, 0) + b'x' * (mb16 - 11))
# All runs of 64 equal cells: the most cells a byte can claim.
open(f'{d}/huge_runs.xb', 'wb').write(xbin(65535, 65535, 4) + b'\xff*\x1e' * ((mb16 - 11) // 3))
open(f'{d}/tiny_claim.xb', 'wb').write(xbin(65535, 65535, 0) + b'x' * 20)
open(f'{d}/wide_exact.xb', 'wb').write(xbin(65535, 25, 4) + b'\xff*\x1e' * (65535 * 25 // 64) + b'\xe6*\x1e')
open(f'{d}/clears.ans', 'wb').write(b'x\x1b[2J' * (mb16 // 5))
open(f'{d}/erases.ans', 'wb').write(b'\x1b[K' * (mb16 // 3))
open(f'{d}/huge.bin', 'wb').write(b'A\x1e' * (mb16 // 2))
PY
mkfifo "$dir/pipe.bin"
ln -s /proc/kmsg "$dir/kmsg.bin"
printf '%-15s %9s %7s %4s  %s\n' file max_rss wall exit message
for f in huge_plain.xb huge_runs.xb tiny_claim.xb wide_exact.xb clears.ans erases.ans huge.bin pipe.bin kmsg.bin; do
  set +e
  /usr/bin/time -f '%M %e' -o "$dir/time" timeout 20 "$tool" import "$dir/$f" "$dir/out.txt" 2>"$dir/err"
  status=$?
  set -e
  read -r rss wall < <(tail -1 "$dir/time") || true
  message=$(grep -v '^Command exited' "$dir/err" | sed "s|$dir/||" | head -2 | tr '\n' ' ' || true)
  printf '%-15s %6s kB %6ss %4s  %s\n' "$f" "$rss" "$wall" "$status" "${message:0:110}"
done
