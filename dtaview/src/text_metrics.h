// How much room text takes in the plot's declared font (DejaVu Sans), for laying the
// plot out without a renderer.
#pragma once

#include <string_view>

namespace dtaview {

enum class FontWeight { normal, bold };

// Advance width of one character, in ems: the font's own advance rounded up to
// 1/1000 em for printable ASCII and the few other characters the plot writes; 1.25 em
// (wider than all but a few rare symbols) for any other, and for U+FFFD.
double glyph_width(char32_t c, FontWeight weight);

// Width in pixels of UTF-8 text at font_size pixels; a byte that does not start a
// well-formed sequence counts as U+FFFD (as a renderer shows it).
double text_width(std::string_view utf8, double font_size, FontWeight weight = FontWeight::normal);

// The font's extent above and below the baseline, in ems: every glyph lies within it.
inline constexpr double FontAscent = 0.929;
inline constexpr double FontDescent = 0.236;

}  // namespace dtaview
