#!/usr/bin/env bash
# Runs every fuzz target for longer than the test suite does: fuzz.sh [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" native
cd "$root/build/native"
for target in $(ctest -L fuzz -N | awk '/Test +#/ {print $3}'); do
  exe=$(find . -name "$target" -type f -perm -u+x | head -n 1)
  echo "== $target ($seconds s)"
  corpus="$(dirname "$exe")/corpus/$target"
  mkdir -p "$corpus"
  "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
done
