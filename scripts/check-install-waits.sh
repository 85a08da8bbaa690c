#!/usr/bin/env bash
# Shows that scripts/install-deps.sh waits for a package install that holds apt's locks and
# then goes on: a stand-in holds the dpkg frontend lock and the package-list lock (fcntl
# locks, as apt takes them) for some seconds while install-deps.sh runs. Run as root, after a
# first run of install-deps.sh (the packages are there, so the second run is quick).
set -euo pipefail
cd "$(dirname "$0")/.."

hold_seconds=${ZELK_CHECK_HOLD_SECONDS:-8}
work=$(mktemp -d)
holder_pid=""
cleanup() {
  if [ -n "$holder_pid" ]; then kill "$holder_pid" 2>/dev/null || true; wait "$holder_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

mkfifo "$work/held"
# Opened both ways, so that the open does not wait for the holder.
exec 3<>"$work/held"
python3 - "$hold_seconds" "$work/held" "$work/released" /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock <<'PY' &
import fcntl, os, sys, time

seconds, ready, released = float(sys.argv[1]), sys.argv[2], sys.argv[3]
handles = []
for path in sys.argv[4:]:
    fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o640)
    fcntl.lockf(fd, fcntl.LOCK_EX)   # waits if a real package job holds it
    handles.append(fd)
with open(ready, "w") as f:
    f.write("held\n")
time.sleep(seconds)
for fd in handles:
    os.close(fd)   # closing the file ends its lock
open(released, "w").close()
PY
holder_pid=$!
# The stand-in itself waits while a real package job holds a lock, at most as long as
# install-deps.sh would.
holder_deadline=$((SECONDS + 900))
until read -r -t 1 _ <&3; do
  kill -0 "$holder_pid" 2>/dev/null || { echo "check-install-waits: the lock holder ended early" >&2; exit 1; }
  [ "$SECONDS" -lt "$holder_deadline" ] || { echo "check-install-waits: apt's locks stayed held by another process" >&2; exit 1; }
done
echo "check-install-waits: apt's locks are held for $hold_seconds seconds by process $holder_pid"

start=$SECONDS
status=0
# Bounded: the wait of install-deps.sh, and a hard stop beyond it.
ZELK_APT_LOCK_WAIT=300 timeout 600 bash scripts/install-deps.sh >"$work/out" 2>&1 </dev/null || status=$?
took=$((SECONDS - start))
sed 's/^/  | /' "$work/out"

fail() { echo "check-install-waits: FAILED: $*" >&2; exit 1; }
[ "$status" = 0 ] || fail "install-deps.sh ended with exit code $status while the locks were held"
grep -q "waiting up to" "$work/out" || fail "install-deps.sh did not say that it waits for the lock"
[ -e "$work/released" ] || fail "install-deps.sh ended before the locks were released"
echo "check-install-waits: install-deps.sh waited for the held locks and succeeded after ${took} s"
