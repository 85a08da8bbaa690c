#!/usr/bin/env bash
# Configures and builds both Windows targets: build/win64 (tested under Wine) and
# build/win32 (compiled and linked only; 32-bit programs cannot run on Linux here).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build/win64 -j "$jobs"
if [ "${ZELK_SKIP_WIN32:-0}" != 1 ]; then
  cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release
  cmake --build build/win32 -j "$jobs"
fi
