// The two statistics on standard output, variance first. Each line is one statement:
// label, 23-character field, CR LF, then its check.
#include "synthesis/format_scientific.h"
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"

namespace {
constexpr int FieldWidth = 23;
}

void WriteReport() {
  WriteTextField(Text("Variance : "), 0);
  WriteRealField(Variance, FieldWidth);
  EndLine();
  CheckIo(VarianceLineSite);

  WriteTextField(Text("Expectation : "), 0);
  WriteRealField(Expectation, FieldWidth);
  EndLine();
  CheckIo(ExpectationLineSite);
}
