#!/usr/bin/env bash
# Runs every fuzz target for longer than the test suite does, from its seed corpus and the
# inputs earlier runs found: fuzz.sh [seconds per target] [target name pattern]
# At the end it prints, per target, the executions, the coverage (edges and features), the
# corpus and the findings (inputs that crashed, leaked, hung or ran out of memory), which stay
# in build/native/fuzz-findings/. The exit status is 1 when any target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
pattern=${2:-.}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" native
build="$root/build/native"
findings="$build/fuzz-findings"
logs="$build/fuzz-logs"
mkdir -p "$findings" "$logs"

# The suite's command line of each target (label "fuzz"), one per line, from ctest.
mapfile -t commands < <(cd "$build" && ctest -L '^fuzz$' --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    print("\t".join([test["name"]] + test["command"]))
')

summary=()
status=0
for line in "${commands[@]}"; do
  IFS=$'\t' read -r -a fields <<<"$line"
  name=${fields[0]}
  [[ $name =~ $pattern ]] || continue
  exe=${fields[1]}
  args=()
  for arg in "${fields[@]:2}"; do
    # The suite's own time and report options give way to this run's.
    case $arg in -max_total_time=*|-print_final_stats=*) continue ;; esac
    args+=("$arg")
  done
  echo "== $name ($seconds s)"
  log="$logs/$name.log"
  before=$(find "$findings" -name "$name-*" | wc -l)
  set +e
  "$exe" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/$name-" \
    "${args[@]}" >"$log" 2>&1
  rc=$?
  set -e
  tail -n 3 "$log"
  executions=$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -n 1)
  coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -n 1)
  found=$(( $(find "$findings" -name "$name-*" | wc -l) - before ))
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
  fi
  summary+=("$(printf '%-32s %12s execs  %-36s %s finding(s), exit %s' "$name" \
    "${executions:-?}" "${coverage:-cov: ?}" "$found" "$rc")")
done

echo
echo "== summary ($seconds s per target; logs in $logs, findings in $findings)"
printf '%s\n' "${summary[@]}"
exit "$status"
