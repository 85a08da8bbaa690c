#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine. Never the i386
# architecture or wine32: 32-bit Linux programs cannot run here, and wine32 breaks wine.
#
# A fresh machine runs its own package jobs at start, which hold apt's locks for minutes: each
# step waits for them (at most ZELK_APT_LOCK_WAIT seconds in all, 15 minutes unless set) and
# says which lock it waits for, instead of giving up at once.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

lock_wait=${ZELK_APT_LOCK_WAIT:-900}
deadline=$((SECONDS + lock_wait))
# The locks apt-get update and apt-get install take (fcntl locks, listed by lslocks).
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# "COMMAND (process PID)" of the process that holds the lock file $1; nothing when it is free.
lock_holder() {
  lslocks -n -r -o PID,COMMAND,PATH 2>/dev/null |
    awk -v file="$1" '$3 == file { print $2 " (process " $1 ")"; exit }'
}

# Waits until no process holds one of apt's locks; fails when the wait runs out.
wait_for_apt_locks() {
  local lock holder told=""
  for lock in "${apt_locks[@]}"; do
    while holder=$(lock_holder "$lock") && [ -n "$holder" ]; do
      if [ "$SECONDS" -ge "$deadline" ]; then
        echo "install-deps.sh: $lock is still held by $holder after $lock_wait seconds; giving up" >&2
        return 1
      fi
      if [ "$told" != "$lock $holder" ]; then
        echo "install-deps.sh: another package install holds $lock: $holder;" \
          "waiting up to $((deadline - SECONDS)) seconds for it to end" >&2
        told="$lock $holder"
      fi
      sleep 2
    done
  done
}

# apt-get "$@" once the locks are free. apt waits itself for the dpkg locks taken between the
# check and its start; a step that fails while a lock is held (the lists lock, for which apt
# does not wait) is tried again as long as the wait allows.
apt_step() {
  while true; do
    wait_for_apt_locks
    local status=0
    apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" || status=$?
    [ "$status" = 0 ] && return 0
    local lock busy=""
    for lock in "${apt_locks[@]}"; do
      [ -n "$(lock_holder "$lock")" ] && busy=1
    done
    if [ -z "$busy" ] || [ "$SECONDS" -ge "$deadline" ]; then
      return "$status"
    fi
  done
}

apt_step update -qq
apt_step install -y -qq --no-install-recommends \
  cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 mingw-w64-tools \
  wine wine64 fonts-wine xvfb xauth x11-apps imagemagick googletest python3 >/dev/null
echo "install-deps.sh: the packages are installed"
