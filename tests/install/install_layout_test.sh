#!/bin/sh
# cmake --install of this build into an empty prefix installs exactly: both programs
# (the built binaries) in bin, both manual pages (the pages as written in the source) in
# share/man/man1, and the README with the documents it links to, the copyright and the
# changelog in share/doc/gendata; and the library's files named in LIBRARY_FILES.
#   install_layout_test.sh CMAKE BUILD_DIR SOURCE_DIR LIBRARY_FILES
set -eu
cmake=$1 build=$2 source=$3 library_files=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install: $*" >&2; exit 1; }
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

cat >"$work/expected" <<'LIST'
bin/dtaview
bin/gendata
share/doc/gendata/README.md
share/doc/gendata/changelog.gz
share/doc/gendata/copyright
share/doc/gendata/docs/dtaview-sample.png
share/doc/gendata/docs/dtaview.md
share/doc/gendata/docs/library.md
share/doc/gendata/docs/reference.md
share/man/man1/dtaview.1.gz
share/man/man1/gendata.1.gz
LIST
grep -v '^$' "$library_files" >>"$work/expected" || true
LC_ALL=C sort -o "$work/expected" "$work/expected"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" >&2 || fail "the installed files are not the expected ones"

for program in gendata dtaview; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  gzip -dc "$prefix/share/man/man1/$program.1.gz" | cmp - "$source/docs/man/$program.1" >&2 ||
    fail "share/man/man1/$program.1.gz is not docs/man/$program.1"
done
cmp "$build/gendata" "$prefix/bin/gendata" >&2 || fail "bin/gendata is not the built gendata"
cmp "$build/dtaview/dtaview" "$prefix/bin/dtaview" >&2 || fail "bin/dtaview is not the built dtaview"
cmp "$source/README.md" "$prefix/share/doc/gendata/README.md" >&2 || fail "the README differs"
for document in reference.md dtaview.md library.md dtaview-sample.png; do
  cmp "$source/docs/$document" "$prefix/share/doc/gendata/docs/$document" >&2 || fail "docs/$document differs"
done
