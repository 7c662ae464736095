#!/bin/sh
# cmake --install of this build into an empty prefix installs exactly: both programs
# (the built binaries) in bin, both manual pages (the pages as written in the source) in
# share/man/man1, the README and CONTRIBUTING.md, every page and picture of docs/ (read
# from the source folder here, so a page the install rules forget is missed), the
# copyright and changelog.Debian in share/doc/gendata, and the library's files named in
# LIBRARY_FILES (not the package's lintian override, which only the package needs); and
# every Markdown link of the installed documents resolves there.
#   install_layout_test.sh CMAKE BUILD_DIR SOURCE_DIR LIBRARY_FILES
set -eu
cmake=$1 build=$2 source=$3 library_files=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install: $*" >&2; exit 1; }
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

documents=$(cd "$source/docs" && for f in *.md *.svg *.png; do if [ -f "$f" ]; then echo "$f"; fi; done)
{
  cat <<'LIST'
bin/dtaview
bin/gendata
share/doc/gendata/CONTRIBUTING.md
share/doc/gendata/README.md
share/doc/gendata/changelog.Debian.gz
share/doc/gendata/copyright
share/man/man1/dtaview.1.gz
share/man/man1/gendata.1.gz
LIST
  for document in $documents; do echo "share/doc/gendata/docs/$document"; done
  grep -v '^$' "$library_files" || true
} | LC_ALL=C sort >"$work/expected"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" >&2 || fail "the installed files are not the expected ones"

for program in gendata dtaview; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  gzip -dc "$prefix/share/man/man1/$program.1.gz" | cmp - "$source/docs/man/$program.1" >&2 ||
    fail "share/man/man1/$program.1.gz is not docs/man/$program.1"
done
cmp "$build/gendata" "$prefix/bin/gendata" >&2 || fail "bin/gendata is not the built gendata"
cmp "$build/dtaview" "$prefix/bin/dtaview" >&2 || fail "bin/dtaview is not the built dtaview"
for document in README.md CONTRIBUTING.md; do
  cmp "$source/$document" "$prefix/share/doc/gendata/$document" >&2 || fail "$document differs"
done
for document in $documents; do
  cmp "$source/docs/$document" "$prefix/share/doc/gendata/docs/$document" >&2 || fail "docs/$document differs"
done
"$(dirname "$0")/markdown_links.sh" "$prefix/share/doc/gendata" || fail "a link of the installed documents does not resolve"
