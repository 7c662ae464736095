#!/bin/sh
# scripts/install-test-tools.sh --dry-run changes nothing and says what it would do: on
# a machine made to lack two tools (rsvg-convert, lintian: PATH holds everything else)
# and the i386 architecture (a dpkg that reports no foreign one, a dpkg-query that knows
# no i386 package), it names their packages, libgmp-dev:i386 and the architecture it
# would add, shows apt's simulation of the others (an apt-get that records its calls and
# answers -s), exits 0, and neither dpkg nor apt-get is asked to change anything. An unknown option is refused with status 2.
#   tools_dry_run_test.sh SOURCE_DIR
set -eu
source=$1
script=$source/scripts/install-test-tools.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "tools dry run: $*" >&2; exit 1; }

bin=$work/bin
mkdir "$bin"
for dir in /usr/local/bin /usr/bin /bin /usr/sbin /sbin; do
  [ -d "$dir" ] || continue
  for tool in "$dir"/*; do
    name=${tool##*/}
    [ -e "$bin/$name" ] || ln -s "$tool" "$bin/$name"
  done
done
rm -f "$bin/rsvg-convert" "$bin/lintian" "$bin/dpkg" "$bin/dpkg-query" "$bin/apt-get"
real_dpkg=$(command -v dpkg) real_query=$(command -v dpkg-query)
cat >"$bin/dpkg-query" <<SH
#!/bin/sh
case "\$*" in
  *:i386*) exit 1 ;;
  *) exec "$real_query" "\$@" ;;
esac
SH
cat >"$bin/dpkg" <<SH
#!/bin/sh
echo "dpkg \$*" >>"$work/calls"
case "\$*" in
  --print-architecture) exec "$real_dpkg" --print-architecture ;;
  --print-foreign-architectures) exit 0 ;;
  *) exit 1 ;;
esac
SH
cat >"$bin/apt-get" <<SH
#!/bin/sh
echo "apt-get \$*" >>"$work/calls"
case " \$* " in
  *" -s "*) echo "Inst libc6 [2.36-9] (2.36-9+deb12u9 Debian:12.9/stable [amd64])" ;;
  *) exit 1 ;;
esac
SH
chmod +x "$bin/dpkg" "$bin/dpkg-query" "$bin/apt-get"

status=0
PATH=$bin sh "$script" --dry-run >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/err" >&2; fail "--dry-run ended with status $status"; }
grep -q "^would install:.* librsvg2-bin" "$work/out" || { cat "$work/out" >&2; fail "librsvg2-bin is not listed"; }
grep -q "^would install:.* lintian" "$work/out" || { cat "$work/out" >&2; fail "lintian is not listed"; }
grep -q "^would install:.* libgmp-dev:i386" "$work/out" || { cat "$work/out" >&2; fail "libgmp-dev:i386 is not listed"; }
grep -q "^would add dpkg's architecture i386" "$work/out" || { cat "$work/out" >&2; fail "the i386 architecture is not mentioned"; }
grep -qF "  libc6 [2.36-9] (2.36-9+deb12u9" "$work/out" || { cat "$work/out" >&2; fail "apt's simulation is not shown"; }
if grep -v -e '^dpkg --print-' -e '^apt-get install -s --no-install-recommends [^:]*$' "$work/calls" >&2; then
  fail "--dry-run asked for more than queries and a simulation of the native packages"
fi

status=0
PATH=$bin sh "$script" --bogus >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ended with status $status, not 2"
grep -q "usage: .*--dry-run" "$work/err" || fail "an unknown option said: $(cat "$work/err")"
