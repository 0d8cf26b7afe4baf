#!/usr/bin/env bash
# Takes the actual pictures a golden-picture test wrote (NAME.actual.png) as the new golden
# ones (NAME.png): after a change of the looks, look at them first.
#   accept-golden.sh [NAME-PREFIX]   only those whose name starts with the prefix
set -euo pipefail
dir=$(cd "$(dirname "$0")/../tests/taskdialog/golden" && pwd)
prefix=${1:-}
shopt -s nullglob
for actual in "$dir/$prefix"*.actual.png; do
  golden=${actual%.actual.png}.png
  mv "$actual" "$golden"
  echo "accepted $(basename "$golden")"
done
