# Sourced by the shell tests: the one way they run gendata at a clock reading.
#
# gendata_at DIRECTORY READING GENDATA
#   runs GENDATA (a path) in DIRECTORY at the clock reading READING (GENDATA_CLOCK), with
#   nothing else in its environment, so that no setting of the caller's (TZ, 87, a
#   GENDATA_CLOCK of its own) changes the run. Standard output and error are the
#   caller's; the status is gendata's.
gendata_at() {
  [ "$#" -eq 3 ] || { echo "usage: gendata_at DIRECTORY READING GENDATA" >&2; return 2; }
  (cd "$1" && exec env -i GENDATA_CLOCK="$2" "$3")
}
