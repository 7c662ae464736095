// The powers of ten that scale a value to its decimal digits, as double-double pairs,
// written once from a 600-bit computation (dtaview/tests/strd/double_double_constants.py)
// and checked pair by pair at 512 bits by the tests: hi the double nearest the power, lo
// the double nearest the rest.
#pragma once

#include <array>

#include "certify/double_double.h"

namespace dtaview::certified::decimal_powers {

// 10^r, r = 0..31: exact (5^31 < 2^72, so hi + lo holds each).
inline constexpr std::array<DoubleDouble, 32> Small = {{
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.4000000000000p+3, 0x0.0p+0},
    {0x1.9000000000000p+6, 0x0.0p+0},
    {0x1.f400000000000p+9, 0x0.0p+0},
    {0x1.3880000000000p+13, 0x0.0p+0},
    {0x1.86a0000000000p+16, 0x0.0p+0},
    {0x1.e848000000000p+19, 0x0.0p+0},
    {0x1.312d000000000p+23, 0x0.0p+0},
    {0x1.7d78400000000p+26, 0x0.0p+0},
    {0x1.dcd6500000000p+29, 0x0.0p+0},
    {0x1.2a05f20000000p+33, 0x0.0p+0},
    {0x1.74876e8000000p+36, 0x0.0p+0},
    {0x1.d1a94a2000000p+39, 0x0.0p+0},
    {0x1.2309ce5400000p+43, 0x0.0p+0},
    {0x1.6bcc41e900000p+46, 0x0.0p+0},
    {0x1.c6bf526340000p+49, 0x0.0p+0},
    {0x1.1c37937e08000p+53, 0x0.0p+0},
    {0x1.6345785d8a000p+56, 0x0.0p+0},
    {0x1.bc16d674ec800p+59, 0x0.0p+0},
    {0x1.158e460913d00p+63, 0x0.0p+0},
    {0x1.5af1d78b58c40p+66, 0x0.0p+0},
    {0x1.b1ae4d6e2ef50p+69, 0x0.0p+0},
    {0x1.0f0cf064dd592p+73, 0x0.0p+0},
    {0x1.52d02c7e14af6p+76, 0x1.0000000000000p+23},
    {0x1.a784379d99db4p+79, 0x1.0000000000000p+24},
    {0x1.08b2a2c280291p+83, -0x1.b000000000000p+29},
    {0x1.4adf4b7320335p+86, -0x1.1c00000000000p+32},
    {0x1.9d971e4fe8402p+89, -0x1.8c00000000000p+33},
    {0x1.027e72f1f1281p+93, 0x1.8440000000000p+38},
    {0x1.431e0fae6d721p+96, 0x1.f2a8000000000p+42},
    {0x1.93e5939a08ceap+99, -0x1.215c000000000p+44},
    {0x1.f8def8808b024p+102, 0x1.4b26800000000p+48},
}};
// 10^(32 j), j = -8..8 (index j + 8): within 2^-106 |hi| of the power (10^0 and 10^32
// exact).
inline constexpr int LargeStep = 32, LargeLeast = -8;
inline constexpr std::array<DoubleDouble, 17> Large = {{
    {0x1.8062864ac6f43p-851, 0x1.39fa911155ff0p-906},
    {0x1.d9ca79d89462ap-745, -0x1.425b0740a9caep-800},
    {0x1.23ff06eea847ap-638, -0x1.fcc24e7cae5cfp-692},
    {0x1.67e9c127b6e74p-532, 0x1.26b3da42cecadp-588},
    {0x1.bba08cf8c979dp-426, -0x1.afa9c1a60497dp-480},
    {0x1.116805effaeaap-319, 0x1.cd88ede5810c7p-373},
    {0x1.50ffd44f4a73dp-213, 0x1.a53f2398d747bp-268},
    {0x1.9f623d5a8a733p-107, -0x1.a2cc10f3892d4p-161},
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.3b8b5b5056e17p+106, -0x1.3107f00000000p+52},
    {0x1.84f03e93ff9f5p+212, -0x1.2ac340948e389p+157},
    {0x1.df67562d8b363p+318, -0x1.ae9d180b58861p+264},
    {0x1.27748f9301d32p+425, -0x1.901cc86649e4ap+371},
    {0x1.6c2d4256ffcc3p+531, -0x1.56a2119e533adp+474},
    {0x1.c0e1ef1a724ebp+637, -0x1.4abd220ed605cp+583},
    {0x1.14a52dffc6799p+744, 0x1.2f82bd6b70d9ap+689},
    {0x1.54fdd7f73bf3cp+850, -0x1.7222446fe4670p+795},
}};

}  // namespace dtaview::certified::decimal_powers
