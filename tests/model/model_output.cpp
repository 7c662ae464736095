/*
 * Renders a modelled run as the bytes of its report and its data file. ModelRunOutput runs the
 * model once and feeds both renderers from that result, so statistics and records share one seed.
 */
#include "tests/model/model_output.h"

#include "tests/model/format_model.h"

namespace model {

namespace {

constexpr int FieldWidth = 23;
constexpr int SignificantDigits = 15;
constexpr int DoubleBytes = 8;

std::string Field(uint64_t bits) {
  const std::string text = ModelFormatScientific(ToExtendedPattern(FromDoubleBits(bits)), SignificantDigits);
  // At 15 digits a finite value already fills all 23 characters, so just INF, -INF and NAN are
  // padded. The comparison keeps the unsigned subtraction from wrapping.
  return std::string(text.size() < FieldWidth ? FieldWidth - text.size() : 0, ' ') + text;
}

// Shifting makes the byte order independent of the host.
void AppendLittleEndian(std::string& bytes, uint64_t bits) {
  for (int i = 0; i < DoubleBytes; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

} // namespace

std::string ModelReport(uint64_t varianceBits, uint64_t expectationBits) {
  return "Variance : " + Field(varianceBits) + "\r\n" + "Expectation : " + Field(expectationBits) + "\r\n";
}

std::string ModelDataFile(const SampleBits& x, const SampleBits& y) {
  std::string bytes;
  for (size_t k = 0; k < x.size(); ++k) {
    AppendLittleEndian(bytes, x[k]);
    AppendLittleEndian(bytes, y[k]);
  }
  return bytes;
}

ModelOutput ModelRunOutput(uint32_t seededState) {
  const RunResult run = ModelBuildSamples(seededState);
  return {ModelReport(run.variance, run.expectation), ModelDataFile(run.x, run.y)};
}

} // namespace model
