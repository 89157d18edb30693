#!/usr/bin/env bash
# The layer check on a small tree: it must fail and name exactly the two upward
# includes (one by project path, one relative), and nothing that points down.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$("$here/../../scripts/check-layers" "$here/fixture" 2>&1)
rc=$?
expected="console/up.h:3: includes game/screens.h, above the layer of console/
game/up_relative.cpp:3: includes frontend/terminal/renderer.h, above the layer of game/"
got=$(sort <<<"$out")
if [[ $rc -ne 1 || $got != "$expected" ]]; then
    echo "exit $rc, expected 1; output:" >&2
    echo "$out" >&2
    exit 1
fi
echo "upward includes found: 2"
