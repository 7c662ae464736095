#!/bin/sh
# The Wine prefix the Windows tests share, made once per test run in a temporary
# directory and removed at its end (CTest fixture "wine").
#
#   wine_prefix.sh create STATE WINE64 WINESERVER FILE...
#   wine_prefix.sh remove STATE WINESERVER
#
# create makes DIR with DIR/prefix (the Wine prefix), DIR/home, DIR/bin (copies of the
# FILEs: the programs under test and the clock interposer) and writes DIR to the file
# STATE, where the tests read it. Run as root, everything belongs to nobody and Wine
# runs as nobody: a read-only file then refuses writes as it does for a user, and Wine
# accepts a prefix only from its owner. The prefix's wineserver is kept running until
# remove stops it (and the services it keeps) and removes DIR and STATE; a DIR left by
# an interrupted run is removed before a new one is made.
set -eu

action=$1 state=$2
if [ "$action" = create ]; then
  wine64=$3 wineserver=$4
  shift 4
else
  wineserver=$3
fi

# as_owner COMMAND...: runs COMMAND as the prefix's owner with Wine's environment only.
as_owner() {
  set -- env -i HOME="$dir/home" PATH=/usr/bin:/bin WINEPREFIX="$dir/prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$@"
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid nobody --regid nogroup --clear-groups "$@"
  else
    "$@"
  fi
}

remove() {
  [ -f "$state" ] || return 0
  dir=$(cat "$state")
  if [ -d "$dir/prefix" ]; then as_owner "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$dir"
  rm -f "$state"
}

remove
[ "$action" = remove ] && exit 0

dir=$(mktemp -d "${TMPDIR:-/tmp}/gendata-wine.XXXXXX")
echo "$dir" >"$state" # from here on, remove finds it even if the rest fails
chmod 755 "$dir"
mkdir "$dir/home" "$dir/bin" "$dir/prefix"
for file in "$@"; do
  cp "$file" "$dir/bin/"
done
chmod -R a+rX "$dir/bin"
if [ "$(id -u)" = 0 ]; then chown nobody:nogroup "$dir" "$dir/home" "$dir/prefix"; fi

# Wine's own output goes to a log: the services wineboot starts stay as long as the
# wineserver and keep whatever output they were given open, so the script's reader
# would wait for them.
log="$dir/wine.log"
logged() {
  as_owner "$@" </dev/null >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
}
started=$(date +%s)
# One wineserver for the whole test run, started first with a clean environment: left to
# itself it ends a few seconds after its last client, and the next run would start
# another, with that run's environment (a pinned clock among it).
logged "$wineserver" -p
logged "$wine64" wineboot -i
# Traced runs (WINEDEBUG=+relay) log only the calls the tests look at.
logged "$wine64" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'KERNEL32.CreateFileA;KERNEL32.GetFileType;KERNEL32.GetStdHandle;KERNEL32.WriteFile' /f
cat "$log"
echo "wine prefix: $dir/prefix, made in $(($(date +%s) - started)) s"
