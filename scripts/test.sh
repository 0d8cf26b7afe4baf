#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole suite: the native tests with clang under
# the sanitizers (each fuzz target replays its corpus, then fuzzes with a fixed seed for a fixed
# number of runs), the native tests again with GCC in Release, then the Windows tests under Wine
# on a virtual display of their own: the 64-bit build always, the 32-bit build where this
# machine can run 32-bit programs (elsewhere it is only built, and the script says so). Any
# configuration that does not build fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# shellcheck source=arch.sh
. "$root/scripts/arch.sh"
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"

"$root/scripts/build.sh" native
(cd "$root/build/native" && ctest --output-on-failure -j 2)

"$root/scripts/build.sh" release
(cd "$root/build/release" && ctest --output-on-failure -j 2)

windows_suite() {
  local arch=$1
  "$root/scripts/build.sh" "$arch"
  qvx_wine_start "$root/build/$arch" "$arch"
  (cd "$root/build/$arch" && ctest --output-on-failure)
  qvx_wine_stop
}

windows_suite win64
if qvx_can_run_i386; then
  windows_suite win32
else
  # Built all the same: what only the 32-bit compiler refuses shows here too.
  "$root/scripts/build.sh" win32
  echo "test: 32-bit Windows suite built but not run: $qvx_i386_reason; the 64-bit suite ran instead"
fi
