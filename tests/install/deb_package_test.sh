#!/bin/sh
# The Debian package made by CPack from this build: it holds both programs and both
# manual pages (the pages as written in the source), declares the package of every
# shared library the programs load, passes lintian without an error, and its gendata,
# unpacked and run in an empty directory, writes exactly the model's bytes.
#   deb_package_test.sh CPACK CPACK_CONFIG SOURCE_DIR MODEL_RUN_FILES
set -eu
cpack=$1 config=$2 source=$3 model=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || fail "$tool not found; run scripts/install-test-tools.sh"
done

"$cpack" --config "$config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
# The programs' package; the library's beside it are library/tests/deb_packages_test.sh's.
set -- "$work"/out/gendata_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package gendata in $work/out, found: $*"
deb=$1
root=$work/root
dpkg-deb -x "$deb" "$root"

for program in gendata dtaview; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not in the package"
  page=usr/share/man/man1/$program.1.gz
  [ -f "$root/$page" ] || fail "$page is not in the package"
  gzip -dc "$root/$page" | cmp - "$source/docs/man/$program.1" >&2 || fail "$page is not docs/man/$program.1"
done
for document in README.md copyright changelog.gz; do
  [ -f "$root/usr/share/doc/gendata/$document" ] || fail "usr/share/doc/gendata/$document is not in the package"
done

# Every library the programs load must come from a package the package depends on.
depends=$(dpkg-deb -f "$deb" Depends)
for program in gendata dtaview; do
  for library in $(ldd "$root/usr/bin/$program" | awk '$2 == "=>" { print $3 }'); do
    owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(readlink -f "$library")") ||
      fail "no package owns $library, which $program loads"
    owner=${owner%%:*}
    case ", $depends," in
      *", $owner "* | *", $owner,"*) ;;
      *) fail "$program loads $library from $owner, which Depends ($depends) does not name" ;;
    esac
  done
done

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }

"$here/check_run.sh" "$root/usr/bin/gendata" "$model" 12:34:56.78
