#!/usr/bin/env bash
# Saves PNG pictures of the demo's main form and of each demonstration's dialog, without a
# person, on a virtual display: screenshots.sh [OUTDIR [win32|win64]]
# (default docs/screenshots, and the 32-bit build where this machine can run it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/docs/screenshots}" && cd "${1:-$root/docs/screenshots}" && pwd)
"$root/scripts/setup.sh"
# shellcheck source=arch.sh
. "$root/scripts/arch.sh"
arch=${2:-}
if [ -z "$arch" ]; then
  if qvx_can_run_i386; then arch=win32; else arch=win64; fi
fi
"$root/scripts/build.sh" "$arch"
build="$root/build/$arch"

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
unset DISPLAY
qvx_wine_start "$build" "$arch"
cd "$build/demo"

# The main form, from the demo program itself.
wine ./pQVXTaskDlg.exe </dev/null >/dev/null 2>&1 &
demo=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^TaskDialog demo$' | head -n 1)
sleep 1 # the first paint of the buttons; nothing to wait on from outside
import -window "$window" "$out/main-form.png"
kill "$demo" 2>/dev/null || true
wait "$demo" 2>/dev/null || true
echo "saved $out/main-form.png"

# The dialogs, from the same form driven in-process.
timeout 120 wine ./qvx_demo_screenshots.exe "Z:$out"

# The same on the library's own task dialog.
timeout 120 wine ./qvx_demo_screenshots.exe "Z:$out" --emulated

# The emulated dialog's controls in each of their looks.
mkdir -p "$out/controls"
(cd "$build/tools" && timeout 60 wine ./qvx_controls_screenshots.exe "Z:$out/controls")

# The emulated Complex demo at 144 dpi (150 %): the prefix's resolution is raised for this one
# run and put back afterwards.
hidpi=$(mktemp -d)
trap 'rm -rf "$hidpi"; qvx_env_stop' EXIT # the display and the server go too
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
timeout 120 wine ./qvx_demo_screenshots.exe "Z:$hidpi" --emulated || status=$?
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
[ "${status:-0}" -eq 0 ]
cp "$hidpi/emulated-complex-demo.png" "$out/emulated-complex-demo-144dpi.png"
echo "saved $out/emulated-complex-demo-144dpi.png"
