// The text of special values in the table and the CSV, as bytes: zeros keep their sign,
// infinities are "inf" in the shortest form and "INF" in the scientific one, and every
// NaN, whatever its sign or payload (a file holding one is refused before it is shown,
// but the model and the errors can come to one), is "nan" / "NAN"
// without a sign, so that every processor prints the same text.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "src/text_output.h"
#include "tests/test_files.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

using fixture::from_bits;

const std::vector<Record> SpecialRecords = {
    {-0.0, 0.0},
    {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
    {from_bits(0x7FF8000000000000), from_bits(0xFFF8000000000000)},  // quiet NaNs, both signs
    {from_bits(0xFFF0000000000001), from_bits(0x0000000000000001)},  // a signalling NaN; 5e-324
    {std::numeric_limits<double>::max(), -std::numeric_limits<double>::min()},
};

TEST(SpecialValues, CsvText) {
  EXPECT_EQ(format_csv(SpecialRecords),
            "x,y\n"
            "-0,0\n"
            "inf,-inf\n"
            "nan,nan\n"
            "nan,5e-324\n"
            "1.7976931348623157e+308,-2.2250738585072014e-308\n");
}

TEST(SpecialValues, TableText) {
  EXPECT_EQ(format_table(SpecialRecords),
            "     #             x                       y           arctan(x/0.1)             y/model - 1\n"
            "     1            -0    0.00000000000000E+00   -0.00000000000000E+00\n"
            "     2           inf                    -INF    1.57079632679490E+00                    -INF\n"
            "     3           nan                     NAN                     NAN                     NAN\n"
            "     4           nan   4.94065645841247E-324                     NAN                     NAN\n"
            "     5  1.7976931348623157e+308  -2.22507385850720E-308    1.57079632679490E+00   -1.00000000000000E+00\n"
            "\n"
            "records: 5\n"
            "relative error over the 4 of 5 records where the model is not 0:\n"
            "  mean:                                  -INF\n"
            "  population variance:                    NAN\n");
}

// A NaN's sign changes nothing: the same bytes with every NaN of the other sign.
TEST(SpecialValues, TheSignOfANaNIsNotShown) {
  std::vector<Record> flipped = SpecialRecords;
  for (Record& r : flipped) {
    for (double* v : {&r.x, &r.y}) {
      if (*v != *v) *v = -*v;
    }
  }
  EXPECT_EQ(format_table(flipped), format_table(SpecialRecords));
  EXPECT_EQ(format_csv(flipped), format_csv(SpecialRecords));
}

}  // namespace
}  // namespace dtaview
