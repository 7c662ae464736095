#!/bin/sh
# Installs the tools the test suite needs beyond the base machine. Idempotent: nothing is
# fetched when everything is already present. Run as root on Debian 12.
set -eu

# dtaview's plot test renders its SVG with a real renderer (rsvg-convert), reads the PNG
# back with libpng, and looks for the title text, which needs a font.
# The end-to-end tests inject faults with strace, run cases as an unprivileged user with
# setpriv and find a traced child with pgrep; the exact model links GMP.
# The byte-identity test builds gendata for aarch64 with Debian's cross compiler (which
# brings the aarch64 C library in /usr/aarch64-linux-gnu) and runs it under qemu's
# user-mode emulation, so a processor without the x87 unit is checked on this machine.
# The real clock path is read in several zones, one of them a right/ zone (its clock
# value counts leap seconds), from the time-zone data.
# The install tests lint the manual pages with mandoc; the package test builds the
# Debian package (CPack asks dpkg-shlibdeps for its dependencies) and runs lintian on it.
missing=""
command -v rsvg-convert >/dev/null || missing="$missing librsvg2-bin"
command -v strace >/dev/null || missing="$missing strace"
command -v setpriv >/dev/null || missing="$missing util-linux"
command -v pgrep >/dev/null || missing="$missing procps"
command -v aarch64-linux-gnu-g++ >/dev/null || missing="$missing g++-aarch64-linux-gnu"
command -v qemu-aarch64 >/dev/null || missing="$missing qemu-user"
command -v mandoc >/dev/null || missing="$missing mandoc"
command -v lintian >/dev/null || missing="$missing lintian"
command -v dpkg-shlibdeps >/dev/null || missing="$missing dpkg-dev"
for zone in right/UTC right/Asia/Kolkata Asia/Kathmandu Pacific/Chatham America/St_Johns Etc/GMT-1; do
  [ -f "/usr/share/zoneinfo/$zone" ] || { missing="$missing tzdata"; break; }
done
for pkg in libpng-dev fonts-dejavu-core libgmp-dev libgtest-dev libbenchmark-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing="$missing $pkg"
done
if [ -n "$missing" ]; then
  apt-get update
  # shellcheck disable=SC2086 # one word per package
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
