#!/bin/sh
# The Debian packages as `cpack --preset deb` makes them, from the deb preset configured
# and built afresh with the Python module (Debian's hardening flags, prefix /usr), with a
# builder's own maintainer name in the cache and the environment, which must not reach a
# package. All four, gendata, libgendata1, libgendata-dev and python3-gendata, pass
# `lintian -I --pedantic` without a tag, with no override but the one gendata ships; the
# library's are checked further by library/tests/deb_packages_test.sh. The programs'
# package gendata:
# - is version VERSION-1 and names the project as its maintainer, in the control file and
#   in changelog.Debian;
# - holds both programs, both manual pages (the pages as written in the source), the
#   README with its documents, the copyright file (machine-readable, Expat, the licence
#   text of LICENSE) and changelog.Debian;
# - declares the package of every shared library the programs load;
# - its programs, unpacked, give exactly the bytes of this build's gendata and dtaview
#   (tests/cross/compare.sh: the 114 clock readings, gendata's failures, dtaview's
#   table, CSV and plot of gendata's files and the edge-case files), and its gendata the
#   model's bytes.
#   deb_package_test.sh CMAKE CPACK SOURCE_DIR MODEL_RUN_FILES GENDATA DTAVIEW EDGE_FILES VERSION PYTHON
set -eu
. "$(dirname "$0")/../support/gendata_at.sh"
cmake=$1 cpack=$2 source=$3 model=$4 gendata=$5 dtaview=$6 edge_files=$7 version=$8 python=$9
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian; do
  command -v "$tool" >/dev/null || fail "$tool not found; run scripts/install-test-tools.sh"
done
maintainer="The gendata developers <maintainers@users.noreply.c-seed-e77d5856.example>"
builder="Some Builder <builder@example.org>"

cd "$source"
env DEBFULLNAME="Some Builder" DEBEMAIL=builder@example.org EMAIL=builder@example.org \
  "$cmake" --preset deb -B "$work/build" -DGENDATA_WERROR=ON -DGENDATA_PYTHON=ON "-DPython_EXECUTABLE=$python" \
  "-DGENDATA_PACKAGE_MAINTAINER=$builder" "-DCPACK_PACKAGE_CONTACT=$builder" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the deb preset does not configure"; }
"$cmake" --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the deb preset does not build"; }
env DEBFULLNAME="Some Builder" DEBEMAIL=builder@example.org EMAIL=builder@example.org \
  "$cpack" --config "$work/build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
# Every package lintian-clean at its most demanding, gendata's one override aside.
set -- "$work"/out/*.deb
[ $# -eq 4 ] || fail "expected the four packages gendata, libgendata1, libgendata-dev, python3-gendata, found: $*"
lintian -I --pedantic --show-overrides "$@" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian failed"; }
if grep -E '^[EWIPX]: ' "$work/lintian.log" >&2; then
  fail "lintian -I --pedantic tags the packages"
fi
overrides=$(grep '^O: ' "$work/lintian.log" || true)
[ "$overrides" = "O: gendata: hardening-no-fortify-functions [usr/bin/gendata]" ] ||
  fail "lintian overrides other than gendata's fortify functions: $overrides"
"$source/library/tests/deb_packages_test.sh" "$work/out" "$cmake" "$source" "$gendata" "$python"
# Every package file the documents tell a user to install is one the preset makes.
arch=$(dpkg --print-architecture)
for named in $(cat "$source/README.md" "$source"/docs/*.md | grep -o '\./build/deb/[^ *]*\.deb' | sort -u); do
  file=$(basename "$named" | sed "s/_amd64\.deb\$/_$arch.deb/")
  [ -f "$work/out/$file" ] || fail "the documents name $named, which cpack --preset deb does not make"
done

# The programs' package.
set -- "$work"/out/gendata_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package gendata in $work/out, found: $*"
deb=$1
root=$work/root
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/gendata

[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "Version is $(dpkg-deb -f "$deb" Version), not $version-1"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "Maintainer is $(dpkg-deb -f "$deb" Maintainer)"
[ "$(basename "$deb")" = "gendata_${version}-1_$(dpkg --print-architecture).deb" ] || fail "the package is named $(basename "$deb")"

for program in gendata dtaview; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not in the package"
  page=usr/share/man/man1/$program.1.gz
  [ -f "$root/$page" ] || fail "$page is not in the package"
  gzip -dc "$root/$page" | cmp - "$source/docs/man/$program.1" >&2 || fail "$page is not docs/man/$program.1"
done
for document in README.md copyright changelog.Debian.gz; do
  [ -f "$doc/$document" ] || fail "usr/share/doc/gendata/$document is not in the package"
done
"$here/markdown_links.sh" "$doc" || fail "a link of the installed documents does not resolve"

gzip -dc "$doc/changelog.Debian.gz" >"$work/changelog"
head -n 1 "$work/changelog" | grep -qF "gendata ($version-1) " || fail "changelog.Debian starts: $(head -n 1 "$work/changelog")"
grep '^ -- ' "$work/changelog" | grep -vF " -- $maintainer  " && fail "changelog.Debian names another maintainer"

# The copyright file: machine-readable, every file under Expat, and Expat's text the one
# in LICENSE (from its first paragraph after the copyright line).
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no Expat licence"
# The second "License: Expat" opens the stanza that holds the text: one space in front of
# each line, a lone "." for an empty one.
awk '/^License: Expat$/ { n++; next } n == 2 { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' \
  "$doc/copyright" >"$work/expat"
sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" >"$work/licence"
[ -s "$work/licence" ] || fail "LICENSE holds no MIT permission notice"
diff -u "$work/licence" "$work/expat" >&2 || fail "the copyright file's Expat text is not LICENSE's"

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

"$here/check_run.sh" "$root/usr/bin/gendata" "$model" 12:34:56.78
sh "$source/tests/cross/compare.sh" deb all "$gendata" "$dtaview" "$edge_files" \
  "$root/usr/bin/gendata" "$root/usr/bin/dtaview" -- env >"$work/compare.log" 2>&1 ||
  { cat "$work/compare.log" >&2; fail "the packaged programs' bytes are not this build's"; }

# The packaged dtaview has --strd (a package is built only with Boost).
mkdir "$work/strd"
gendata_at "$work/strd" 12:34:56.78 "$root/usr/bin/gendata" >/dev/null || fail "the packaged gendata fails"
(cd "$work/strd" && "$root/usr/bin/dtaview" --strd TEST.DTA >strd.dat) || fail "the packaged dtaview --strd fails"
[ "$(sed -n 41p "$work/strd/strd.dat")" = "  b1 =        2           1    9.8794023690E-01  9.2120985388E-03" ] ||
  fail "the packaged dtaview --strd gives another line 41: $(sed -n 41p "$work/strd/strd.dat")"
