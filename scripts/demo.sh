#!/usr/bin/env bash
# Installs what is missing, builds the Windows configuration and starts the demo under Wine.
# With a display the demo runs there until its window is closed. Without one it runs on a
# virtual display, a screenshot of the main window is saved, and the demo is closed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" win32
build="$root/build/win32"
exe="$build/demo/pQVXTaskDlg.exe"
shot="$build/demo-main-window.png"

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
qvx_wine_start "$build" keep-display
# The demo reads setup.ico from its current folder; the build puts it next to the program.
cd "$(dirname "$exe")"
if [ -z "$qvx_xvfb_pid" ]; then
  wine "$exe"
  exit 0
fi

wine "$exe" </dev/null >/dev/null 2>&1 &
demo=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^TaskDialog demo$' | head -n 1) || {
  echo "demo: the main window did not appear" >&2
  kill "$demo" 2>/dev/null || true
  exit 1
}
import -window "$window" "$shot"
echo "demo: the main window is running on a virtual display; screenshot saved to $shot"
kill "$demo" 2>/dev/null || true
