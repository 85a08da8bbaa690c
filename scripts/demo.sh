#!/usr/bin/env bash
# The main job, end to end, on a fresh Debian machine (after scripts/install-deps.sh):
#   1. builds the client zelk.exe (with the update programs when they are there), the demo data
#      server zelkdemoserver.exe and the setup tool zelkdemosetup.exe (64-bit, build/demo);
#   2. starts the demo data server under Wine on 127.0.0.1 (a free port, or $ZELK_DEMO_PORT);
#   3. prepares the client's configuration in the Wine prefix's local application-data folder
#      with the client's own configuration code: NVXZenbar.ini pointing at the server, the demo
#      account, and one MetaStock and one ASCII export directory;
#   4. runs "zelk.exe -updateall" under Wine in a virtual display (Xvfb) and checks its exit
#      code;
#   5. shows what was written: the files, part of an ASCII file and a few decoded MetaStock
#      records.
# Everything lives below build/demo (the prefix in build/demo/wineprefix, the price files in
# its drive C:\ZelkDemo); every run starts from a new configuration and new export folders.
#
# With --interactive (on a machine with a display) step 4 opens the client's main window on
# that display instead: a person defines directories with the Directory Editor, updates them
# from the menu and closes the window; step 5 then shows what was written.
#
# With --again step 3 keeps the configuration and the export folders of the run before (only
# the server's port is set anew), and step 4 is an incremental update of the files that run
# wrote: "zelk.exe -updateallrt", which asks for the bars up to today (-updateall stops at
# yesterday, so on the same day it would find nothing new). Step 5 then says which run of the
# folders it was and names only the files that update wrote or removed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/demo"

interactive=0
again=0
inside=0
for arg in "$@"; do
  case "$arg" in
    --interactive) interactive=1 ;;
    --again) again=1 ;;
    --inside-display) inside=1 ;;
    *) echo "usage: scripts/demo.sh [--interactive] [--again]" >&2; exit 2 ;;
  esac
done
if [ "$interactive" = 1 ] && [ -z "${DISPLAY:-}" ]; then
  echo "--interactive needs a display (DISPLAY is not set)" >&2
  exit 1
fi

if [ "$inside" = 0 ]; then
  echo "== building (build/demo)"
  # The toolchain file counts only on the first configure: later ones would warn that it is unused.
  cmake -S . -B "$build" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  targets="zelk zelkdemoserver zelkdemosetup"
  available=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([A-Za-z0-9_]*\).*/\1/p')
  for extra in zelkupd zelkupdrun; do
    if echo "$available" | grep -qx "$extra"; then targets="$targets $extra"; fi
  done
  cmake --build "$build" -j "$(nproc)" --target $targets
  if [ "$interactive" = 1 ]; then
    exec "$0" --inside-display "$@"
  fi
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside-display "$@"
fi

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
zelk="$build/NVXZenbar/ui/zelk.exe"
server_exe="$build/tests/demoserver/zelkdemoserver.exe"
setup_exe="$build/tests/demoserver/zelkdemosetup.exe"
data_dir="$WINEPREFIX/drive_c/ZelkDemo"
server_log="$build/demoserver.log"
# How many runs of zelk.exe the export folders have had since they were made anew.
runs_file="$build/folder-runs.txt"

if [ "$again" = 1 ] && [ ! -d "$data_dir" ]; then
  echo "--again updates the folders of an earlier run, and there are none: run scripts/demo.sh first" >&2
  exit 1
fi

# One line per file below the data folder: its path, size, modification time and SHA-256.
snapshot() {
  (cd "$data_dir" && find . -type f -printf '%P\t%s\t%T@\t' -exec sh -c 'sha256sum <"$1" | cut -c1-64' _ {} \;) |
    sort >"$1"
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix (build/demo/wineprefix)"
  wineboot -i >/dev/null 2>&1 || true
  # Without a window manager, Wine would wait for every closed window.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
  # Wine's own fonts (Marlett draws the caption buttons) are not found beside Wine by every
  # Wine build: the prefix gets a copy.
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi

server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

echo "== starting the demo data server"
: >"$server_log"
wine "$server_exe" "${ZELK_DEMO_PORT:-0}" >"$server_log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 1 300); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$server_log" | tr -d '\r')
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$server_log"; echo "demo server did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "demo server did not report its port" >&2; exit 1; }
echo "demo data server on 127.0.0.1:$port"

if [ "$again" = 1 ]; then
  echo "== keeping the configuration and the export folders of the run before"
  wine "$setup_exe" "$port" | tr -d '\r'
  snapshot "$build/files-before.txt"
else
  echo "== preparing the configuration"
  rm -rf "$data_dir"
  wine "$setup_exe" "$port" 'C:\ZelkDemo' | tr -d '\r'
fi

# Folders made anew start their count at 1. Folders an older demo made have no count: theirs
# stays unknown rather than guessed.
run=1
if [ "$again" = 1 ]; then
  previous=$(cat "$runs_file" 2>/dev/null || true)
  case "$previous" in
    '' | *[!0-9]*) run="" ;;
    *) run=$((previous + 1)) ;;
  esac
fi
if [ -n "$run" ]; then echo "$run" >"$runs_file"; else rm -f "$runs_file"; fi

if [ "$interactive" = 1 ]; then
  echo "== running: wine zelk.exe (close its window when done)"
  echo "   'Add new directory.' opens the Directory Editor: a folder below C:\\ZelkDemo, a format and"
  echo "   optionally a linked catalog; then File > Update all directories."
  wine "$zelk" || true
else
  switch=-updateall
  [ "$again" = 1 ] && switch=-updateallrt
  echo "== running: wine zelk.exe $switch"
  set +e
  wine "$zelk" "$switch"
  code=$?
  set -e
  echo "zelk.exe ended with exit code $code"
  if [ "$code" != 0 ]; then
    echo "the unattended update failed" >&2
    exit "$code"
  fi
fi

if [ "$again" = 0 ]; then
  if [ "$interactive" = 1 ]; then how="the session in the client's window"; else how="a first update: zelk.exe -updateall"; fi
  echo "== files written by run 1 of the export folders ($how)"
  (cd "$data_dir" && find . -type f -printf '%-28p %8s bytes\n' | sort)
else
  which="a later run"
  [ -n "$run" ] && which="run $run"
  echo "== files written by $which of the export folders (an incremental update: zelk.exe -updateallrt)"
  snapshot "$build/files-after.txt"
  python3 - "$build/files-before.txt" "$build/files-after.txt" <<'PY'
import sys

def read(name):
    files = {}
    for line in open(name):
        path, size, mtime, digest = line.rstrip("\n").split("\t")
        files[path] = (int(size), mtime, digest)
    return files

before, after = read(sys.argv[1]), read(sys.argv[2])
untouched = 0
for path in sorted(set(before) | set(after)):
    old, new = before.get(path), after.get(path)
    if old is None:
        print("  new        %-24s %8d bytes" % (path, new[0]))
    elif new is None:
        print("  removed    %-24s %8d bytes" % (path, old[0]))
    elif old[2] != new[2]:
        print("  changed    %-24s %8d -> %d bytes" % (path, old[0], new[0]))
    elif old[1] != new[1]:
        print("  rewritten  %-24s %8d bytes, the same content" % (path, new[0]))
    else:
        untouched += 1
if untouched == len(set(before) | set(after)):
    print("  none: the update wrote no file")
print("  %d file(s) untouched" % untouched)
PY
fi

ascii_file=$(find "$data_dir/Ascii" -type f ! -iname 'nvxexp.mas' | sort | head -n 1)
if [ -n "$ascii_file" ]; then
  echo "== $(basename "$ascii_file"): first and last lines"
  head -n 3 "$ascii_file" | tr -d '\r'
  echo "..."
  tail -n 3 "$ascii_file" | tr -d '\r'
fi

echo "== MetaStock: the last records of each data file, decoded"
python3 - "$data_dir/MetaStock" <<'PY'
import os, struct, sys

folder = sys.argv[1]

def mbf(b):
    """An MBF single (Microsoft Binary Format) as a float."""
    exponent = b[3]
    if exponent == 0:
        return 0.0
    sign = -1.0 if b[2] & 0x80 else 1.0
    mantissa = ((b[2] | 0x80) << 16) | (b[1] << 8) | b[0]
    return sign * mantissa * 2.0 ** (exponent - 152)

def find(name):
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    return None

master = open(find("MASTER"), "rb").read()
for offset in range(53, len(master) - 52, 53):
    record = master[offset:offset + 53]
    number, fields = record[0], record[4]
    symbol = record[36:44].rstrip(b"\0 ").decode("ascii", "replace")
    name = record[7:23].decode("ascii", "replace").strip()
    path = find("F%d.DAT" % number)
    if not path:
        print("%-6s %s: no data file" % (symbol, name))
        continue
    data = open(path, "rb").read()
    size = 4 * fields
    count = struct.unpack_from("<H", data, 2)[0] - 1
    print("%-6s %-24s F%d.DAT, %d bars of %d fields" % (symbol, name, number, count, fields))
    print("       date        open      high       low     close     volume")
    for i in range(max(1, count - 2), count + 1):
        values = [mbf(data[i * size + 4 * k:i * size + 4 * k + 4]) for k in range(fields)]
        date = int(round(values[0])) + 19000000
        prices = values[1:5] if fields >= 6 else [0.0] + values[1:4]
        volume = values[5] if fields >= 6 else values[4]
        print("       %04d-%02d-%02d %9.3f %9.3f %9.3f %9.3f %10.0f" % (
            date // 10000, date // 100 % 100, date % 100, *prices, volume))
PY
echo "== done"
