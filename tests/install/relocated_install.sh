#!/usr/bin/env bash
# The games layout installed under a DESTDIR, then that prefix copied elsewhere: both
# copies, started from an empty folder, find their pictures.
#
#   relocated_install.sh SOURCE_DIR WORK_DIR E2E_TESTS
set -euo pipefail
src=$1 work=$2 e2e=$3

rm -rf "$work"
mkdir -p "$work"
generator=$(command -v ninja >/dev/null && echo "-G Ninja" || true)
# shellcheck disable=SC2086  # the generator is two words or none
cmake -S "$src" -B "$work/build" $generator -DCMAKE_BUILD_TYPE=Debug -DQUIMBLE_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/opt/quimble -DCMAKE_INSTALL_BINDIR=games \
  -DCMAKE_INSTALL_DATADIR=share/games >"$work/configure.log"
cmake --build "$work/build" -j 4 >"$work/build.log"
DESTDIR="$work/stage" cmake --install "$work/build" >"$work/install.log"
test -f "$work/stage/opt/quimble/share/games/quimble/QUIMBLE.SC1"
cp -a "$work/stage/opt/quimble" "$work/moved"

for game in "$work/stage/opt/quimble/games/quimble" "$work/moved/games/quimble"; do
  echo "== $game"
  QUIMBLE_INSTALLED_GAME=$game "$e2e" --gtest_filter=EndToEnd.AnInstalledCopyFindsItsPictures \
    >"$work/e2e.log" 2>&1 || { cat "$work/e2e.log"; exit 1; }
  if grep -q '\[  SKIPPED \]' "$work/e2e.log"; then cat "$work/e2e.log"; exit 1; fi
done
rm -rf "$work"
echo "both copies found their pictures"
