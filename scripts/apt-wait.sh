# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that install: apt_get runs apt-get, and when another
# package manager holds apt's or dpkg's lock (apt-daily and unattended-upgrades
# do for minutes after a fresh desktop boots) it waits for it, saying so once,
# instead of failing. A lock still held after VESPRA_APT_WAIT seconds (600
# unless set) is said in one sentence naming the process that holds it.

apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# Prints "PID (NAME)" of the process holding one of apt's locks, or nothing.
# apt and dpkg take fcntl locks, which /proc/locks lists by device and inode.
apt_lock_holder() {
  local file inode pid
  for file in "${apt_locks[@]}"; do
    [ -e "$file" ] || continue
    inode=$(stat -c %i "$file")
    pid=$(awk -v inode="$inode" '{ n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' /proc/locks)
    if [ -n "$pid" ] && [ "$pid" != "$$" ]; then
      printf "%s (process %s)\n" "$(cat "/proc/$pid/comm" 2>/dev/null || echo unknown)" "$pid"
      return
    fi
  done
}

# Waits until no other process holds apt's locks; fails after the bound.
apt_wait_for_lock() {
  local bound=${VESPRA_APT_WAIT:-600} said= holder start=$SECONDS
  while holder=$(apt_lock_holder) && [ -n "$holder" ]; do
    if [ $((SECONDS - start)) -ge "$bound" ]; then
      echo "Cannot install Debian packages: another package manager, $holder, has held apt's lock for more than $bound seconds; let it finish (or stop it) and run this again." >&2
      return 1
    fi
    if [ -z "$said" ]; then
      echo "Waiting for another package manager, $holder, to finish, at most $bound seconds..." >&2
      said=1
    fi
    sleep 2
  done
}

# apt-get with the wait above. apt's own lock timeout covers the dpkg lock
# taken between the check and the call; a lists lock taken then (apt-get
# update does not wait for it) is waited for and the call made again.
apt_get() {
  local tries=0 status
  while :; do
    apt_wait_for_lock || return 1
    status=0
    apt-get -o DPkg::Lock::Timeout="${VESPRA_APT_WAIT:-600}" "$@" || status=$?
    [ "$status" -ne 0 ] && [ -n "$(apt_lock_holder)" ] && [ $((tries += 1)) -le 5 ] || return "$status"
  done
}
