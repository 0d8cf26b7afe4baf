#!/usr/bin/env bash
# Fuzzes every target at random for longer than the test suite does (the suite uses a fixed seed
# and a fixed number of runs), from its committed corpus and the inputs earlier runs of this
# script kept: fuzz.sh [seconds per target] [target name pattern]
# A finding (an input that crashed, leaked, hung or ran out of memory) is written straight into
# the target's corpus folder in the source tree as crash-*, leak-*, timeout-* or oom-*: commit
# it with the mend, and the suite replays it from then on. At the end the script prints, per
# target, the executions, the coverage (edges and features), the corpus and the findings. The
# exit status is 1 when any target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
pattern=${2:-.}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" native
build="$root/build/native"
logs="$build/fuzz-logs"
mkdir -p "$logs"

findings_in() {
  find "$1" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) |
    sort
}

summary=()
status=0
while IFS=$'\t' read -r name exe seeds max_len; do
  [ -n "$name" ] || continue
  [[ $name =~ $pattern ]] || continue
  echo "== $name ($seconds s)"
  log="$logs/$name.log"
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  before=$(findings_in "$seeds")
  set +e
  "$exe" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$seeds/" "$corpus" "$seeds" >"$log" 2>&1
  rc=$?
  set -e
  tail -n 3 "$log"
  executions=$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -n 1)
  coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -n 1)
  new=$(comm -13 <(echo "$before") <(findings_in "$seeds") | sed '/^$/d')
  found=$(printf '%s' "$new" | grep -c . || true)
  if [ -n "$new" ]; then
    printf 'new regression input: %s\n' $new
  fi
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
  fi
  summary+=("$(printf '%-32s %12s execs  %-36s %s finding(s), exit %s' "$name" \
    "${executions:-?}" "${coverage:-cov: ?}" "$found" "$rc")")
done <"$build/fuzz-targets.tsv"

echo
echo "== summary ($seconds s per target; logs in $logs; findings in the targets' corpus folders)"
printf '%s\n' "${summary[@]}"
exit "$status"
