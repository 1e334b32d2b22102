#!/usr/bin/env bash
# Measures what the key test costs on a terminal: builds bench/pty_ratio.cc beside the program
# and runs it on a generated pair of GEDCOM files (300,000 individuals unless told otherwise).
#
#   bench/pty_ratio.sh [--individuals N] [--runs R] [--keep DIR | --use DIR] [--commands CNSVLTR]
#                      [TOLVEN_BINARY]
#
# TOLVEN_BINARY defaults to build/tolven (run `make` first).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
args=()
binary="$root/build/tolven"
while [ $# -gt 0 ]; do
  case "$1" in
    --individuals | --runs | --keep | --use | --commands)
      args+=("$1" "$2")
      shift 2
      ;;
    *)
      binary="$1"
      shift
      ;;
  esac
done
[ -x "$binary" ] || { echo "no program at $binary: run make first" >&2; exit 2; }
driver="$root/build/pty_ratio"
mkdir -p "$root/build"
sources=("$root/bench/pty_ratio.cc" "$root/tests/support/terminal_driver.cc")
stale=0
if [ ! -x "$driver" ]; then stale=1; fi
for source in "${sources[@]}" "$root/tests/support/terminal_driver.h"; do
  if [ "$source" -nt "$driver" ]; then stale=1; fi
done
if [ "$stale" = 1 ]; then
  g++ -std=c++20 -O2 -Wall -Wextra -I "$root/tests" -o "$driver" "${sources[@]}" -lutil
fi
exec "$driver" "${args[@]}" "$binary"
