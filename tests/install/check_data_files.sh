#!/usr/bin/env bash
# The built manual pages, menu entry and AppStream data as their own checkers see
# them: each checker must print nothing. Exit 77 (skipped) when a checker is missing.
#
#   check_data_files.sh BUILT_DATA_DIR
set -uo pipefail
dir=$1
for tool in man desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
said=$(
  for page in "$dir"/*.[16]; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null
  done
  desktop-file-validate "$dir"/quimble.desktop 2>&1
  LC_ALL=C.UTF-8 appstreamcli validate --no-net --pedantic --no-color "$dir"/*.metainfo.xml 2>&1 |
    grep -v '^✔ Validation was successful' | grep -v '^$'
)
[[ -z $said ]] || { echo "$said"; exit 1; }
echo "man pages, desktop entry and AppStream data are clean"
