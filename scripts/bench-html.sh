#!/usr/bin/env bash
# Builds the HTML benchmark and runs it: bench-html.sh [native|win64|win32] [benchmark args...]
# native (the default) builds the release configuration and measures with the fixed measurer;
# win64 and win32 use that Windows build and run it under Wine with the GDI measurer. The
# table is printed and kept in bench/results/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-native}
[ $# -gt 0 ] && shift
mkdir -p "$root/bench/results"
case "$kind" in
  native)
    build="$root/build/release"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target qvx_html_bench -j "$(nproc)"
    "$build/bench/qvx_html_bench" --measurer fixed --results "$root/bench/results" "$@"
    ;;
  win64|win32)
    "$root/scripts/build.sh" "$kind" >/dev/null
    # shellcheck source=wine-env.sh
    . "$root/scripts/wine-env.sh"
    trap qvx_env_stop EXIT
    qvx_wine_start "$root/build/$kind" "$kind"
    (cd "$root/build/$kind/bench" &&
      wine qvx_html_bench.exe --measurer gdi --results "$(winepath -w "$root/bench/results")" "$@")
    ;;
  *)
    echo "bench-html.sh: unknown configuration $kind" >&2
    exit 2
    ;;
esac
