#!/usr/bin/env bash
# Real faults of the destination, on file systems made for the purpose in a private
# mount namespace (nothing is left mounted, whatever happens):
#   - a tmpfs too small for the image: the disk fills up part-way;
#   - a read-only mount, and a folder marked immutable: no file may be created there.
# Each must leave OUTPUT at 0 bytes (or, where it cannot be written at all, as it was),
# no temporary file, the input untouched, a message naming the file, and a non-zero exit.
# Needs root and unshare; exit 77 (skipped) if not.
set -uo pipefail
velmora=$1
make_raw_image=$2

if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "SKIP: needs root and mount namespaces (unshare -m)"
  exit 77
fi

work=$(mktemp -d)
trap 'chattr -i "$work/locked" 2>/dev/null; rm -rf "$work"' EXIT
"$make_raw_image" minimal:2000 "$work/game.bin" >/dev/null || exit 1
input_sum=$(sha256sum < "$work/game.bin")

failures=0
check() {  # check NAME FOLDER [SIZE]: runs velmora into FOLDER/OUT.ISO, judges the outcome
  local name=$1 folder=$2 want=${3:-0} out rc
  out=$("$velmora" "$work/game.bin" "$folder/OUT.ISO" 2>&1)
  rc=$?
  local size
  size=$(stat -c %s "$folder/OUT.ISO")
  local others
  others=$(ls -A "$folder" | grep -v '^OUT.ISO$' || true)
  if [ "$rc" = 0 ] || [ "$size" != "$want" ] || [ -n "$others" ] || [ "$(sha256sum < "$work/game.bin")" != "$input_sum" ] ||
     ! grep -q "OUT.ISO\|$folder" <<<"$out"; then
    echo "FAIL $name: exit $rc, OUTPUT $size bytes, left behind: '${others}'"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name: exit $rc, OUTPUT $size bytes, nothing left behind: $(tail -n 1 <<<"$out")"
  fi
}

# Runs the body in a private mount namespace; exports what check needs.
export -f check
export velmora work input_sum
run_in_namespace() {
  unshare -m bash -c "$1"
}

mkdir -p "$work/full" "$work/readonly" "$work/locked"
result=$(run_in_namespace '
  failures=0
  mount -t tmpfs -o size=1m tmpfs "$work/full" || { echo "SKIP: mount -t tmpfs failed"; exit 77; }
  printf "temp\r\n" > "$work/full/OUT.ISO"
  check "disk fills up part-way (1 MiB tmpfs, 4 MB image)" "$work/full"
  mount -t tmpfs -o size=8m tmpfs "$work/readonly"
  printf "temp\r\n" > "$work/readonly/OUT.ISO"
  mount -o remount,ro "$work/readonly"
  # Nothing can change on a read-only disk, not even the placeholder: refused before
  # anything is written, and the message says why and that OUTPUT was kept.
  check "read-only file system" "$work/readonly" 6
  "$velmora" "$work/game.bin" "$work/readonly/OUT.ISO" 2>/dev/null | grep -q "(Read-only file system): it was kept" ||
    { echo "FAIL read-only file system: no word that OUTPUT is read-only and was kept"; failures=$((failures + 1)); }
  exit $failures
')
rc=$?
echo "$result"
[ "$rc" = 77 ] && exit 77
failures=$((failures + rc))

# An immutable folder: even root may not create files in it, but the existing OUTPUT
# (the front end's placeholder) may still be cut to 0 bytes.
printf 'temp\r\n' > "$work/locked/OUT.ISO"
if chattr +i "$work/locked" 2>/dev/null; then
  check "folder without write access (chattr +i)" "$work/locked"
  chattr -i "$work/locked"
else
  echo "note: chattr +i is not supported here: immutable folder not tried"
fi

exit $failures
