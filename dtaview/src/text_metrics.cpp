#include "src/text_metrics.h"

#include <array>
#include <cstdint>

#include "src/utf8.h"

namespace dtaview {

namespace {

// Advances of U+0020 to U+007E in 1/1000 em, rounded up, read from DejaVu Sans 2.37
// (DejaVuSans.ttf and DejaVuSans-Bold.ttf, 2048 units to the em).
constexpr std::array<std::uint16_t, 95> Regular = {
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337, 637, 637, 637, 637,
    637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 531, 1000, 685, 687, 699, 771, 632, 576, 775,
    752, 295, 295, 656, 558, 863, 749, 788, 604, 788, 695, 635, 611, 732, 685, 989, 686, 611, 686, 391,
    337, 391, 838, 500, 500, 613, 635, 550, 635, 616, 353, 635, 634, 278, 278, 580, 278, 975, 634, 612,
    635, 635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838};
constexpr std::array<std::uint16_t, 95> Bold = {
    349, 457, 521, 838, 696, 1002, 873, 307, 458, 458, 523, 838, 380, 416, 380, 366, 696, 696, 696, 696,
    696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 581, 1000, 774, 763, 734, 831, 684, 684, 821,
    837, 373, 373, 775, 638, 996, 837, 851, 733, 851, 771, 721, 683, 813, 774, 1104, 771, 725, 726, 458,
    366, 458, 838, 500, 500, 675, 716, 593, 716, 679, 436, 716, 712, 343, 343, 666, 343, 1042, 712, 688,
    716, 716, 494, 596, 479, 712, 652, 924, 646, 652, 583, 712, 366, 712, 838};

// The other characters the plot writes, the wider of the two weights.
struct Wide {
  char32_t c;
  std::uint16_t width;
};
constexpr Wide Others[] = {
    {0x00B1, 838},  {0x00B2, 438}, {0x00B3, 438}, {0x00B9, 438}, {0x00D7, 838},  // ± ² ³ ¹ ×
    {0x2014, 1000}, {0x2026, 1000},                                             // — …
    {0x2070, 438},  {0x2074, 438}, {0x2075, 438}, {0x2076, 438}, {0x2077, 438},  // ⁰ ⁴ ⁵ ⁶ ⁷
    {0x2078, 438},  {0x2079, 438}, {0x207B, 528}, {0x2212, 838},                // ⁸ ⁹ ⁻ −
};
constexpr double Unknown = 1.25;

}  // namespace

double glyph_width(char32_t c, FontWeight weight) {
  if (c >= 0x20 && c <= 0x7E) return (weight == FontWeight::bold ? Bold : Regular)[c - 0x20] / 1000.0;
  for (const Wide& w : Others) {
    if (w.c == c) return w.width / 1000.0;
  }
  return Unknown;
}

double text_width(std::string_view utf8, double font_size, FontWeight weight) {
  double ems = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = decode_utf8(utf8, i);
    ems += c.length == 0 ? Unknown : glyph_width(c.code_point, weight);
    i += c.length == 0 ? 1 : c.length;
  }
  return ems * font_size;
}

}  // namespace dtaview
