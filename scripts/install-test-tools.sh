#!/bin/sh
# Installs the tools the test suite needs beyond the base machine. Idempotent: nothing is
# fetched when everything is already present. Run as root on Debian 12.
#   install-test-tools.sh [--dry-run]
# --dry-run changes nothing: it lists the packages that are missing and what apt would
# install and upgrade for them (apt's own simulation, from the package lists as they
# are). Mind the i386 C library: apt keeps a multiarch package at one version on every
# architecture, so libc6:i386 (which the i386 packages below bring) upgrades the host's
# libc6, libc6-dev and locales when the archive's are newer.
set -eu
dry_run=false
case $# in
  0) ;;
  1) [ "$1" = --dry-run ] || { echo "usage: $0 [--dry-run]" >&2; exit 2; }; dry_run=true ;;
  *) echo "usage: $0 [--dry-run]" >&2; exit 2 ;;
esac
add_i386=false
# Whether a package is installed: for a name without an architecture, the native or
# the architecture-independent one (`dpkg -s NAME` fails as ambiguous once an i386
# instance of NAME is installed too, as libgmp-dev's is).
native=$(dpkg --print-architecture)
installed() {
  case $1 in
    *:*) dpkg-query -W -f='${db:Status-Abbrev}\n' "$1" 2>/dev/null | grep -q '^ii' ;;
    *) dpkg-query -W -f='${Architecture} ${db:Status-Abbrev}\n' "$1" 2>/dev/null | grep -Eq "^($native|all) ii" ;;
  esac
}

# dtaview's plot test renders its SVG with a real renderer (rsvg-convert), reads the PNG
# back with libpng, and looks for the title text, which needs a font.
# The end-to-end tests inject faults with strace, run cases as an unprivileged user with
# setpriv and find a traced child with pgrep; the exact model links GMP.
# The byte-identity tests build gendata and dtaview for each of Debian's release
# architectures other than amd64, and riscv64, with Debian's cross compilers (each brings
# its C library in /usr/TRIPLET), and run them under qemu's user-mode emulation (i386
# runs directly, through its own loader). The i386 build also runs the software unit's
# tests against its x87 unit: GoogleTest from its sources (googletest, with libgtest-dev)
# and Debian's i386 GMP (multiarch: the i386 architecture is added to dpkg first), whose
# i386 C library also lets this kernel run the i386 fault probe directly.
# The real clock path is read in several zones, one of them a right/ zone (its clock
# value counts leap seconds), from the time-zone data.
# The install tests lint the manual pages with mandoc; the package test builds the
# Debian package (CPack asks dpkg-shlibdeps for its dependencies) and runs lintian on it.
# The README's lines that read TEST.DTA from Python (NumPy) and R are run by the install
# tests, with Debian's python3-numpy and R (r-base-core, four packages).
# dtaview's fuzz targets are built by clang 14 with libFuzzer and the sanitizer runtimes.
# The Windows build is made with Debian's mingw-w64 cross compiler and run under wine64,
# whose loader lives in /usr/lib/wine (the tests make their own Wine prefix).
# dtaview --strd computes in Boost.Multiprecision (headers only, libboost-dev; the cross
# and Windows builds use the same headers); its tests check the certified digits with
# mpmath and fit the problems with SciPy and lmfit, in Debian's own Python.
# The library computes in Boost.Multiprecision as --strd does; the Python module is
# built with pybind11 for Debian's python3 and tested with pytest, NumPy and SciPy, and
# installed with pip into a virtual environment (venv, setuptools); the C++ example is
# also built through pkg-config. Its stubs are checked with mypy, its progress bar is
# tqdm's.
missing=""
command -v rsvg-convert >/dev/null || missing="$missing librsvg2-bin"
command -v strace >/dev/null || missing="$missing strace"
command -v setpriv >/dev/null || missing="$missing util-linux"
command -v pgrep >/dev/null || missing="$missing procps"
for triplet in aarch64-linux-gnu arm-linux-gnueabi arm-linux-gnueabihf i686-linux-gnu \
  mips64el-linux-gnuabi64 powerpc64le-linux-gnu s390x-linux-gnu riscv64-linux-gnu; do
  command -v "$triplet-g++" >/dev/null || missing="$missing g++-$triplet"
done
for qemu in qemu-aarch64 qemu-arm qemu-mips64el qemu-ppc64le qemu-s390x qemu-riscv64; do
  command -v "$qemu" >/dev/null || { missing="$missing qemu-user"; break; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] || missing="$missing googletest"
if ! installed libgmp-dev:i386; then
  dpkg --print-foreign-architectures | grep -qx i386 || add_i386=true
  if $add_i386 && ! $dry_run; then
    dpkg --add-architecture i386
  fi
  missing="$missing libgmp-dev:i386"
fi
command -v mandoc >/dev/null || missing="$missing mandoc"
command -v lintian >/dev/null || missing="$missing lintian"
command -v dpkg-shlibdeps >/dev/null || missing="$missing dpkg-dev"
command -v clang++-14 >/dev/null || missing="$missing clang-14"
command -v Rscript >/dev/null || missing="$missing r-base-core"
for zone in right/UTC right/Asia/Kolkata Asia/Kathmandu Pacific/Chatham America/St_Johns Etc/GMT-1; do
  [ -f "/usr/share/zoneinfo/$zone" ] || { missing="$missing tzdata"; break; }
done
command -v x86_64-w64-mingw32-g++ >/dev/null || missing="$missing g++-mingw-w64-x86-64"
[ -x /usr/lib/wine/wine64 ] || missing="$missing wine64"
for pkg in libpng-dev fonts-dejavu-core libgmp-dev libgtest-dev libbenchmark-dev libclang-rt-14-dev \
  libboost-dev python3-numpy python3-scipy python3-mpmath python3-lmfit \
  pybind11-dev python3-dev python3-pybind11 python3-pytest python3-venv python3-setuptools python3-pip pkgconf \
  python3-tqdm mypy; do
  installed "$pkg" || missing="$missing $pkg"
done
if $dry_run; then
  if $add_i386; then
    echo "would add dpkg's architecture i386 (dpkg --add-architecture i386)"
  fi
  if [ -z "$missing" ]; then
    echo "nothing to install"
    exit 0
  fi
  echo "would install:$missing"
  simulated=$missing
  if $add_i386; then
    # apt knows no i386 package before the architecture is added.
    simulated=$(echo "$missing" | tr ' ' '\n' | grep -v ':i386$' | tr '\n' ' ')
    echo "not simulated before i386 is added: the i386 packages, with libc6:i386 (which upgrades libc6, libc6-dev and locales to the archive's version)"
  fi
  echo "apt's simulation (a version in brackets is the installed one it would upgrade):"
  # shellcheck disable=SC2086 # one word per package
  apt-get install -s --no-install-recommends $simulated | sed -n 's/^Inst /  /p'
  exit 0
fi
if [ -n "$missing" ]; then
  apt-get update
  # shellcheck disable=SC2086 # one word per package
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
