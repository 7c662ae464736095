#!/bin/sh
# The library's Debian packages made by CPack from this build, beside the programs'
# (tests/install/deb_package_test.sh): libgendata1 (the shared library, with its shlibs
# and ldconfig trigger), libgendata-dev and, with the Python module built,
# python3-gendata. Each passes lintian without an error and declares the package of every
# shared library it loads; examples/cpp builds against the unpacked packages and writes
# gendata's TEST.DTA, and the unpacked module, run by Debian's python3, gives gendata's
# bytes.
#   deb_packages_test.sh CPACK CPACK_CONFIG CMAKE SOURCE_DIR GENDATA [PYTHON]
set -eu
. "$(dirname "$0")/../../tests/support/gendata_at.sh"
cpack=$1 config=$2 cmake=$3 source=$4 gendata=$5 python=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "library packages: $*" >&2; exit 1; }
for tool in dpkg-deb lintian; do
  command -v "$tool" >/dev/null || fail "$tool not found; run scripts/install-test-tools.sh"
done

"$cpack" --config "$config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
packages="libgendata1 libgendata-dev"
[ -z "$python" ] || packages="$packages python3-gendata"
root=$work/root
for package in $packages; do
  set -- "$work"/out/"${package}"_*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package $package, found: $*"
  eval "deb_$(echo "$package" | tr -c 'a-z0-9\n' _)=\$1"
  lintian --fail-on error "$1" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian reports errors in $package"; }
  dpkg-deb -x "$1" "$root"
  [ -f "$root/usr/share/doc/$package/copyright" ] || fail "$package has no copyright file"
done

# The shared library's package declares it; the development package needs this very one.
dpkg-deb -I "$deb_libgendata1" shlibs | grep -qx 'libgendata 1 libgendata1 (= [0-9.]*-[0-9]*)' ||
  fail "libgendata1 declares no shlibs for libgendata.so.1"
dpkg-deb -I "$deb_libgendata1" triggers | grep -qx 'activate-noawait ldconfig' || fail "libgendata1 has no ldconfig trigger"
depends=$(dpkg-deb -f "$deb_libgendata_dev" Depends)
[ "$depends" = "libgendata1 (= $(dpkg-deb -f "$deb_libgendata1" Version))" ] || fail "libgendata-dev depends on: $depends"

# Every library a shared object loads comes from a package its package depends on.
check_loads() { # DEB OBJECT
  depends=$(dpkg-deb -f "$1" Depends)
  for library in $(ldd "$2" | awk '$2 == "=>" { print $3 }'); do
    owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(readlink -f "$library")") || fail "no package owns $library, which $2 loads"
    owner=${owner%%:*}
    case ", $depends," in
      *", $owner "* | *", $owner,"*) ;;
      *) fail "$2 loads $library from $owner, which Depends ($depends) does not name" ;;
    esac
  done
}
check_loads "$deb_libgendata1" "$root/usr/lib/libgendata.so.1"

mkdir "$work/run"
gendata_at "$work/run" 12:34:56.78 "$gendata" >"$work/run/stdout" || fail "gendata failed"
"$cmake" -S "$source/examples/cpp" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" \
  >"$work/example.log" 2>&1 && "$cmake" --build "$work/example" >>"$work/example.log" 2>&1 ||
  { cat "$work/example.log" >&2; fail "the example does not build against the packages"; }
"$work/example/example" 12:34:56.78 | cmp - "$work/run/TEST.DTA" >&2 || fail "the example is not gendata's TEST.DTA"

if [ -n "$python" ]; then
  depends=$(dpkg-deb -f "$deb_python3_gendata" Depends)
  for needed in python3 python3-numpy; do
    case ", $depends," in
      *", $needed,"*) ;;
      *) fail "python3-gendata does not depend on $needed: $depends" ;;
    esac
  done
  check_loads "$deb_python3_gendata" "$(echo "$root"/usr/lib/python3/dist-packages/gendata/_gendata*.so)"
  (cd "$work/run" && PYTHONPATH=$root/usr/lib/python3/dist-packages "$python" -c '
import gendata, sys
assert gendata.__file__.startswith(sys.argv[1]), gendata.__file__
d = gendata.dataset("12:34:56.78")
assert d.tobytes() == open("TEST.DTA", "rb").read() and d.report == open("stdout", "rb").read()
' "$root") || fail "the packaged module is not gendata's"
fi
