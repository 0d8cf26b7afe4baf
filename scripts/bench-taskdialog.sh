#!/usr/bin/env bash
# Builds the task dialog benchmark and runs it under Wine: bench-taskdialog.sh [win64|win32]
# [benchmark args...] (default: 5 processes per provider, each the best of 9 runs). The table
# is printed and kept in bench/results/.
#
# bench-taskdialog.sh profile [dialogs]: samples where the emulated dialog's creation goes
# (64-bit) and prints the functions by their share of the samples, inclusive (on the stack)
# and self (innermost); system libraries count as one entry each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-win64}
[ $# -gt 0 ] && shift
profile=""
case "$kind" in
  win64|win32) ;;
  profile) kind=win64 profile=yes ;;
  *)
    echo "bench-taskdialog.sh: win64, win32 or profile" >&2
    exit 2
    ;;
esac
mkdir -p "$root/bench/results"
cmake --build "$root/build/$kind" --target qvx_taskdialog_bench -j "$(nproc)" >/dev/null
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap qvx_env_stop EXIT
qvx_wine_start "$root/build/$kind" "$kind"
exe="$root/build/$kind/bench/qvx_taskdialog_bench.exe"
if [ -z "$profile" ]; then
  (cd "$root/build/$kind/bench" &&
    wine qvx_taskdialog_bench.exe --results "$(winepath -w "$root/bench/results")" "$@")
  exit 0
fi

samples=$(mktemp)
trap 'rm -f "$samples"; qvx_env_stop' EXIT
(cd "$root/build/$kind/bench" &&
  wine qvx_taskdialog_bench.exe --profile "$(winepath -w "$samples")" --dialogs "${1:-300}")
qvx_wine_stop
base=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '$1 == "ImageBase" { print $2 }')
python3 - "$samples" "$exe" "$base" <<'PY'
import collections, subprocess, sys

samples_file, exe, base = sys.argv[1], sys.argv[2], int(sys.argv[3], 16)
head, stacks = "", []
for line in open(samples_file):
    if line.startswith("#"):
        head = line[1:].strip()
    elif line.strip():
        stacks.append(line.split())

own = sorted({f for s in stacks for f in s if f.startswith("+")})
names = {}
if own:
    # -a starts each address's group; -i lists the inlined calls innermost first, so the last
    # function of a group is the one the code belongs to. A return address points past its
    # call: one byte back is the call's own line.
    out = subprocess.run(["x86_64-w64-mingw32-addr2line", "-a", "-f", "-i", "-C", "-e", exe]
                         + [hex(base + int(f[1:], 16) - 1) for f in own],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    groups, current = [], None
    for line in out:
        if line.startswith("0x") and (current is None or len(current) % 2 == 0):
            current = []
            groups.append(current)
        else:
            current.append(line)
    for f, group in zip(own, groups):
        functions = group[0::2]
        name = functions[-1] if functions else "??"
        names[f] = name if name != "??" else "program" + f

def name(frame):
    return names.get(frame) or frame.split("+")[0] or frame

inclusive, self_, nearest = collections.Counter(), collections.Counter(), collections.Counter()
for s in stacks:
    fs = [name(f) for f in s]
    self_[fs[0]] += 1
    for n in set(fs):
        inclusive[n] += 1
    ownFrames = [name(f) for f in s if f.startswith("+")]
    nearest[ownFrames[0] if ownFrames else "(no frame of the program)"] += 1
total = len(stacks) or 1
print(head)
print(f"{len(stacks)} samples\n\ninclusive  function")
for n, c in inclusive.most_common(45):
    print(f"{100 * c / total:8.1f}%  {n[:150]}")
print("\nself      function or system library")
for n, c in self_.most_common(12):
    print(f"{100 * c / total:8.1f}%  {n[:150]}")
print("\nnearest   function of the program (the system's time charged to its caller)")
for n, c in nearest.most_common(30):
    print(f"{100 * c / total:8.1f}%  {n[:150]}")
PY
