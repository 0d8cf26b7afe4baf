#!/usr/bin/env bash
# Configures and builds one configuration: build.sh native|win32|fuzz [cmake args...]
# native: the portable library and tests with AddressSanitizer, UndefinedBehaviorSanitizer
#         and the libFuzzer targets (clang); win32: everything for 32-bit Windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?native or win32}
shift
jobs=$(nproc)
case "$kind" in
  native)
    cmake -S "$root" -B "$root/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQVX_SANITIZE=ON -DQVX_FUZZ=ON "$@" >/dev/null
    cmake --build "$root/build/native" -j "$jobs"
    ;;
  release)
    # Native optimised build without sanitizers: tools and benchmarks.
    cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$root/build/release" -j "$jobs"
    ;;
  win32)
    cmake -S "$root" -B "$root/build/win32" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" "$@" >/dev/null
    cmake --build "$root/build/win32" -j "$jobs"
    ;;
  *)
    echo "build.sh: unknown configuration $kind" >&2
    exit 2
    ;;
esac
