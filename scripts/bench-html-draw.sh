#!/usr/bin/env bash
# Builds the benchmark of the HTML engine against DrawText and runs it under Wine:
# bench-html-draw.sh [win64|win32] [benchmark args...]. The table is printed and kept in
# bench/results/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-win64}
[ $# -gt 0 ] && shift
case "$kind" in
  win64|win32) ;;
  *)
    echo "bench-html-draw.sh: win64 or win32" >&2
    exit 2
    ;;
esac
mkdir -p "$root/bench/results"
cmake --build "$root/build/$kind" --target qvx_html_draw_bench -j "$(nproc)" >/dev/null
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap qvx_env_stop EXIT
qvx_wine_start "$root/build/$kind" "$kind"
(cd "$root/build/$kind/bench" &&
  wine qvx_html_draw_bench.exe --results "$(winepath -w "$root/bench/results")" "$@")
