#!/bin/sh
# Every link of every Markdown file under ROOT resolves inside ROOT: `[text](target)` and
# `![alt](target)` outside code (fenced blocks and `code spans` are not links), with a
# target relative to the file's folder that names an existing file or folder under ROOT,
# and an anchor (`file.md#heading`, `#heading`) that names a heading of that Markdown
# file, as GitHub makes anchors of headings (lower case; letters, digits, spaces, `-` and
# `_` kept, spaces made `-`; `-1`, `-2`, ... after a repeated one). Links to web pages
# (a scheme such as https: or mailto:) are not followed. Prints each broken link as
# FILE: TARGET: why, and exits 1 if there is one, or if ROOT holds no Markdown file.
#   markdown_links.sh ROOT
set -eu
root=$(cd "$1" && pwd -P)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The link targets of a Markdown file, one a line.
links() {
  awk '
    /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
    fenced { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)
      while (match(line, /\]\([^)]*\)/)) {
        target = substr(line, RSTART + 2, RLENGTH - 3)
        sub(/[ \t]+"[^"]*"$/, "", target)   # a title after the target
        print target
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$1"
}

# The anchors of a Markdown file's headings, one a line.
anchors() {
  awk '
    /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
    fenced || !/^#+[ \t]/ { next }
    {
      slug = tolower($0)
      sub(/^#+[ \t]+/, "", slug)
      sub(/[ \t]+#*[ \t]*$/, "", slug)
      gsub(/[^a-z0-9 _-]/, "", slug)
      gsub(/ /, "-", slug)
      if (slug in seen) { seen[slug]++; slug = slug "-" seen[slug] } else seen[slug] = 0
      print slug
    }' "$1"
}

find "$root" -name '*.md' -type f | LC_ALL=C sort >"$work/pages"
[ -s "$work/pages" ] || { echo "markdown links: no Markdown file under $root" >&2; exit 1; }

broken=0
report() { echo "$page: $target: $*" >&2; broken=1; }
while read -r page; do
  links "$page" >"$work/links"
  while read -r target; do
    case $target in
      [a-zA-Z]*:*) continue ;;  # a web page (https:, mailto:)
      '') report "empty target"; continue ;;
    esac
    path=${target%%#*}
    anchor=
    case $target in *'#'*) anchor=${target#*#} ;; esac
    if [ -z "$path" ]; then
      file=$page
    else
      file=$(dirname "$page")/$path
      if [ ! -e "$file" ]; then
        report "no such file"
        continue
      fi
      # Resolved, it must still lie under ROOT.
      resolved=$(cd "$(dirname "$file")" && pwd -P)/$(basename "$file")
      case $resolved in
        "$root"/*) ;;
        *) report "outside $root"; continue ;;
      esac
    fi
    if [ -n "$anchor" ]; then
      case $file in
        *.md) anchors "$file" | grep -qxF -- "$anchor" || report "no heading gives #$anchor" ;;
        *) report "an anchor into a file that is not Markdown" ;;
      esac
    fi
  done <"$work/links"
done <"$work/pages"
exit "$broken"
