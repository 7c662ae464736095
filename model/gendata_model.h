// What dtaview knows of gendata's model: the curve arctan(x / ModelScale) the data is
// drawn around and the bound of the generator's relative error, as numbers and as the
// texts the help, the table, the plot and --strd show for them; each text is checked
// against its number here. Header-only, so that every dtaview target can use it, --seed
// below the viewer's library too.
#pragma once

#include <cstdint>
#include <string_view>

namespace dtaview {

inline constexpr double ModelScale = 0.1;
// The generator's relative error is uniform in [-ErrorBound, ErrorBound).
inline constexpr double ErrorBound = 0.075;

// The texts as macros, so that they also join string literals (the help text).
#define DTAVIEW_MODEL_TEXT "arctan(x / 0.1)"
#define DTAVIEW_MODEL_COLUMN_TEXT "arctan(x/0.1)"  // the table's column heading
#define DTAVIEW_ERROR_BOUND_TEXT "7.5 %"
inline constexpr const char* ModelText = DTAVIEW_MODEL_TEXT;
inline constexpr const char* ModelColumnText = DTAVIEW_MODEL_COLUMN_TEXT;
inline constexpr const char* ErrorBoundText = DTAVIEW_ERROR_BOUND_TEXT;

namespace model_text {

// The value of the decimal (digits, one point at most) that starts `text`, divided by
// `divisor`: one correctly rounded division of exact integers, so it is the double
// nearest to the exact value, as the literal of ModelScale or ErrorBound is.
constexpr double leading_decimal(std::string_view text, double divisor) {
  std::uint64_t digits = 0;
  double scale = divisor;
  bool point = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) scale *= 10;
    } else {
      break;
    }
  }
  return static_cast<double>(digits) / scale;
}

// The scale of a model text "arctan(x" SEPARATOR "/" SEPARATOR SCALE ")".
constexpr double scale_of(std::string_view text) {
  const std::string_view prefix = "arctan(x";
  if (text.substr(0, prefix.size()) != prefix || text.back() != ')') return -1;
  text.remove_prefix(text.find('/') + 1);
  while (text.front() == ' ') text.remove_prefix(1);
  return leading_decimal(text, 1);
}

}  // namespace model_text

static_assert(model_text::scale_of(ModelText) == ModelScale);
static_assert(model_text::scale_of(ModelColumnText) == ModelScale);
static_assert(model_text::leading_decimal(ErrorBoundText, 100) == ErrorBound &&
              std::string_view(ErrorBoundText).ends_with(" %"));

}  // namespace dtaview
