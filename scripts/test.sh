#!/usr/bin/env bash
# Builds both targets and runs every test program under Wine, the window tests on a
# virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export WINEDEBUG=-all
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/win64 --output-on-failure -j "$(nproc)" || status=$?
WINEPREFIX="$PWD/build/win64/wineprefix" wineserver -k 2>/dev/null || true
exit $status
