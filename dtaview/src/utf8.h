// One character of UTF-8 text, for names that may hold any bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace dtaview {

struct Utf8Char {
  std::size_t length = 0;  // 0: s[i] does not start a well-formed sequence
  char32_t code_point = 0;
};

// The character starting at s[i] (i < s.size()). Well-formed means the shortest form,
// no surrogate, nothing past U+10FFFF.
Utf8Char decode_utf8(std::string_view s, std::size_t i);

}  // namespace dtaview
