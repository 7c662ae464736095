// The two statistics on standard output, variance first. Each line is one statement:
// label, 23-character field, CR LF, then its check.
#include "synthesis/format_scientific.h"
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"

namespace {
constexpr TextView VarianceLabel = Text("Variance : ");
constexpr TextView ExpectationLabel = Text("Expectation : ");
constexpr int FieldWidth = 23;
constexpr int LineEndSize = 2; // CR LF
static_assert(VarianceLabel.length + FieldWidth + LineEndSize + ExpectationLabel.length + FieldWidth +
                      LineEndSize ==
                  ReportSize,
              "the report's size is its two lines'");
static_assert(ReportSize <= TextBufferSize, "both report lines fit standard output's buffer");
} // namespace

void WriteReport() {
  WriteTextField(VarianceLabel, 0);
  WriteRealField(Program.Variance, FieldWidth);
  EndLine();
  CheckIo(VarianceLineSite);

  WriteTextField(ExpectationLabel, 0);
  WriteRealField(Program.Expectation, FieldWidth);
  EndLine();
  CheckIo(ExpectationLineSite);
}
