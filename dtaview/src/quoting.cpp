#include "src/quoting.h"

#include <cstddef>

#include "src/utf8.h"

namespace dtaview {

namespace {

// The length of the printable character starting at s[i], or 0 when the byte there
// must be escaped: a control character, or not the start of a well-formed sequence.
std::size_t printable_length(std::string_view s, std::size_t i) {
  const Utf8Char c = decode_utf8(s, i);
  const char32_t cp = c.code_point;
  if (c.length == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return 0;
  return c.length;
}

// Bytes the shell reads as themselves anywhere in a word.
bool plain(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '%': case '+': case ',': case '-': case '.': case '/': case ':': case '@': case '_':
      return true;
    default:
      return false;
  }
}

bool needs_no_quotes(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t len = printable_length(s, i);
      if (len == 0) return false;
      i += len - 1;
    } else if (!plain(s[i]) && !((s[i] == '~' || s[i] == '#') && i > 0)) {
      return false;
    }
  }
  return true;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default:
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
  }
}

}  // namespace

std::string quote_always(std::string_view s) {
  // Runs of printable characters in '...' (a quote as '\''), runs of the rest in $'...',
  // side by side: the shell joins adjacent quoted parts into one word.
  std::string out;
  bool in_plain = false, in_escape = false;
  const auto close = [&] {
    if (in_plain || in_escape) out += '\'';
    in_plain = in_escape = false;
  };
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = printable_length(s, i);
    if (len == 0) {
      if (!in_escape) {
        close();
        out += "$'";
        in_escape = true;
      }
      append_escape(out, static_cast<unsigned char>(s[i]));
      ++i;
    } else if (s[i] == '\'') {
      close();
      out += "\\'";
      ++i;
    } else {
      if (!in_plain) {
        close();
        out += '\'';
        in_plain = true;
      }
      out.append(s.substr(i, len));
      i += len;
    }
  }
  if (s.empty()) out = "''";
  close();
  return out;
}

std::string quote_name(std::string_view s) {
  return needs_no_quotes(s) ? std::string(s) : quote_always(s);
}

}  // namespace dtaview
