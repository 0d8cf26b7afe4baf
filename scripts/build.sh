#!/usr/bin/env bash
# Configures and builds one configuration: build.sh native|win32|win64|release [cmake args...]
# native:  the portable library and tests with AddressSanitizer, UndefinedBehaviorSanitizer
#          and the libFuzzer targets (clang, RelWithDebInfo);
# release: the portable library, tools, benchmarks and tests with GCC, Release (-O3);
# win64:   everything for 64-bit Windows (MinGW-w64 x86_64, RelWithDebInfo);
# win32:   everything for 32-bit Windows (MinGW-w64 i686, Release).
# scripts/build-matrix.sh builds every other supported combination.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?native, win32, win64 or release}
shift
jobs=$(nproc)
case "$kind" in
  native)
    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
          -DQVX_SANITIZE=ON -DQVX_FUZZ=ON)
    ;;
  release)
    args=(-DCMAKE_BUILD_TYPE=Release)
    ;;
  win32)
    args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake")
    ;;
  win64)
    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake")
    ;;
  *)
    echo "build.sh: unknown configuration $kind" >&2
    exit 2
    ;;
esac
cmake -S "$root" -B "$root/build/$kind" "${args[@]}" "$@" >/dev/null
cmake --build "$root/build/$kind" -j "$jobs"
