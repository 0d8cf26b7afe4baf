#!/usr/bin/env bash
# Builds the whole project (library, tools, benchmarks, tests) in every supported combination
# of compiler and build type, each in build/matrix/<compiler>-<type>, and prints a table:
#   build-matrix.sh [compiler pattern] [build type pattern]
# Compilers: gcc and clang (native), mingw-i686 and mingw-x86_64 (Windows). Build types:
# Debug, Release, RelWithDebInfo, MinSizeRel. The exit status is 1 when any combination does
# not configure or build; its log stays in build/matrix/<compiler>-<type>.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
compiler_pattern=${1:-.}
type_pattern=${2:-.}
"$root/scripts/setup.sh"

compiler_args() {
  case "$1" in
    gcc) echo "-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++" ;;
    clang) echo "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++" ;;
    mingw-i686) echo "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-i686.cmake" ;;
    mingw-x86_64) echo "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-x86_64.cmake" ;;
  esac
}

status=0
rows=()
for compiler in gcc clang mingw-i686 mingw-x86_64; do
  [[ $compiler =~ $compiler_pattern ]] || continue
  for type in Debug Release RelWithDebInfo MinSizeRel; do
    [[ $type =~ $type_pattern ]] || continue
    build="$root/build/matrix/$compiler-$type"
    log="$build.log"
    mkdir -p "$(dirname "$build")"
    echo "== $compiler $type"
    # shellcheck disable=SC2046
    if cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" $(compiler_args "$compiler") \
      >"$log" 2>&1 && cmake --build "$build" -j "$(nproc)" >>"$log" 2>&1; then
      result=built
    else
      result="FAILED (see $log)"
      status=1
      grep -m 5 -E 'error|Error' "$log" || true
    fi
    rows+=("$(printf '%-14s %-16s %s' "$compiler" "$type" "$result")")
  done
done
echo
printf '%s\n' "${rows[@]}"
exit "$status"
