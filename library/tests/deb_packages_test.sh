#!/bin/sh
# The library's Debian packages in OUT (made by tests/install/deb_package_test.sh from the
# deb preset, beside the programs' package, which runs lintian -I --pedantic on all of
# them): libgendata1 (the shared library in the multiarch folder, with its shlibs,
# symbols file and ldconfig trigger, and no maintainer script), libgendata-dev (its
# pkg-config file in the multiarch folder) and python3-gendata. Each declares the package
# of every shared library it loads; examples/cpp builds against the unpacked packages
# and writes gendata's TEST.DTA, and the unpacked module, run by Debian's python3, gives
# gendata's bytes.
#   deb_packages_test.sh OUT CMAKE SOURCE_DIR GENDATA PYTHON
set -eu
. "$(dirname "$0")/../../tests/support/gendata_at.sh"
out=$1 cmake=$2 source=$3 gendata=$4 python=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "library packages: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-architecture; do
  command -v "$tool" >/dev/null || fail "$tool not found; run scripts/install-test-tools.sh"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

root=$work/root
for package in libgendata1 libgendata-dev python3-gendata; do
  set -- "$out"/"${package}"_*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package $package, found: $*"
  eval "deb_$(echo "$package" | tr -c 'a-z0-9\n' _)=\$1"
  dpkg-deb -x "$1" "$root"
  [ -f "$root/usr/share/doc/$package/copyright" ] || fail "$package has no copyright file"
done
library=$root/usr/lib/$multiarch/libgendata.so.1
[ -f "$library" ] || fail "libgendata1 has no usr/lib/$multiarch/libgendata.so.1"
[ -f "$root/usr/lib/$multiarch/pkgconfig/gendata.pc" ] || fail "libgendata-dev has no usr/lib/$multiarch/pkgconfig/gendata.pc"

# The shared library's package declares it (shlibs, and the symbols file, which the build
# holds to what the library exports), has ldconfig run by the trigger and runs no
# maintainer script; the development package needs this very one.
version=$(dpkg-deb -f "$deb_libgendata1" Version)
dpkg-deb -I "$deb_libgendata1" shlibs | grep -qx "libgendata 1 libgendata1 (>= ${version%-*})" ||
  fail "libgendata1 declares no shlibs for libgendata.so.1: $(dpkg-deb -I "$deb_libgendata1" shlibs)"
dpkg-deb -I "$deb_libgendata1" symbols >"$work/symbols" || fail "libgendata1 has no symbols file"
head -n 1 "$work/symbols" | grep -qx 'libgendata.so.1 libgendata1 #MINVER#' || fail "the symbols file starts: $(head -n 1 "$work/symbols")"
grep -q '^ _ZN7gendata7datasetEl@Base ' "$work/symbols" || fail "the symbols file does not name gendata::dataset(long)"
dpkg-deb -I "$deb_libgendata1" triggers | grep -qx 'activate-noawait ldconfig' || fail "libgendata1 has no ldconfig trigger"
dpkg-deb -e "$deb_libgendata1" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "libgendata1 has a $script: $(cat "$work/control/$script")"
done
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
check_loads "$deb_libgendata1" "$library"

mkdir "$work/run"
gendata_at "$work/run" 12:34:56.78 "$gendata" >"$work/run/stdout" || fail "gendata failed"
"$cmake" -S "$source/examples/cpp" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" \
  >"$work/example.log" 2>&1 && "$cmake" --build "$work/example" >>"$work/example.log" 2>&1 ||
  { cat "$work/example.log" >&2; fail "the example does not build against the packages"; }
"$work/example/example" 12:34:56.78 | cmp - "$work/run/TEST.DTA" >&2 || fail "the example is not gendata's TEST.DTA"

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
