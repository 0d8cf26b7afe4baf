#!/usr/bin/env bash
# Builds the release configuration's benchmark and runs it: bench.sh [benchmark args...]
# Corpora: /usr/share/dict/web2 (text, Debian's miscfiles) and a tar of /usr/include (mixed,
# made once into the build folder). The table is printed and kept in bench/results/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qvx_stream_bench -j "$(nproc)"

text=/usr/share/dict/web2
[ -f "$text" ] || { echo "bench: $text is missing (Debian package miscfiles)" >&2; exit 1; }
mixed="$build/bench-data/usr-include.tar"
if [ ! -f "$mixed" ]; then
  mkdir -p "$(dirname "$mixed")"
  tar -cf "$mixed.tmp" -C / usr/include 2>/dev/null || [ -s "$mixed.tmp" ]
  mv "$mixed.tmp" "$mixed"
fi

mkdir -p "$root/bench/results"
"$build/bench/qvx_stream_bench" --text "$text" --mixed "$mixed" --results "$root/bench/results" "$@"
