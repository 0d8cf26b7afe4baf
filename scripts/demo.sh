#!/usr/bin/env bash
# Installs what is missing, builds the Windows configuration this machine can run (32-bit
# where the kernel runs 32-bit programs, else 64-bit) and starts the demo under Wine. With a
# display the demo runs there until its window is closed. Without one it runs on a virtual
# display, a screenshot of the main window is saved, and the demo is closed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# shellcheck source=arch.sh
. "$root/scripts/arch.sh"
if qvx_can_run_i386; then
  arch=win32
  echo "demo: running the 32-bit build"
else
  arch=win64
  echo "demo: running the 64-bit build ($qvx_i386_reason)"
fi
"$root/scripts/build.sh" "$arch"
build="$root/build/$arch"
exe="$build/demo/pQVXTaskDlg.exe"
shot="$build/demo-main-window.png"

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
qvx_wine_start "$build" "$arch" keep-display
# The demo reads setup.ico from its current folder; the build puts it next to the program.
cd "$(dirname "$exe")"
if [ -z "$qvx_xvfb_pid" ]; then
  wine "$exe" "$@"
  exit 0
fi

wine "$exe" "$@" </dev/null >/dev/null 2>&1 &
demo=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^TaskDialog demo$' | head -n 1) || {
  echo "demo: the main window did not appear" >&2
  kill "$demo" 2>/dev/null || true
  exit 1
}
import -window "$window" "$shot"
echo "demo: the main window is running on a virtual display; screenshot saved to $shot"
kill "$demo" 2>/dev/null || true
