#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs the whole suite: the native
# tests under the sanitizers (fuzz targets for a few seconds each), then the Windows tests
# under Wine on a virtual display of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

"$root/scripts/build.sh" native
(cd "$root/build/native" && ctest --output-on-failure -j 2)

"$root/scripts/build.sh" win32
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
qvx_wine_start "$root/build/win32"
(cd "$root/build/win32" && ctest --output-on-failure)
