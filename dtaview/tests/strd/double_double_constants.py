"""The double-double constants of certify/arctangent_constants.h and
certify/decimal_powers.h, from a 600-bit computation in mpmath: each value as the
double nearest it and the double nearest the rest.

  double_double_constants.py

Prints the tables' rows as C++ hex-float pairs (and three doubles). The tests check every pair of the headers
at 512 bits (Boost.Multiprecision), so a row edited by hand is caught there."""
import mpmath

mpmath.mp.prec = 600


def pair(v):
    hi = float(v)  # rounds to nearest
    lo = float(v - mpmath.mpf(hi))
    return f"{{{float.hex(hi)}, {float.hex(lo)}}}"


def main():
    print("// arctan(k/64)")
    for k in range(65):
        print(f"    {pair(mpmath.atan(mpmath.mpf(k) / 64))},")
    print("// pi/2, 1/3, 1/5, 1/7")
    for v in (mpmath.pi / 2, mpmath.mpf(1) / 3, mpmath.mpf(1) / 5, mpmath.mpf(1) / 7):
        print(f"    {pair(v)},")
    print("// 1/9, 1/11, 1/13 (doubles)")
    for n in (9, 11, 13):
        print(f"    {float.hex(float(mpmath.mpf(1) / n))},")
    print("// 10^r, r = 0..31 (exact)")
    for r in range(32):
        print(f"    {pair(mpmath.mpf(10) ** r)},")
    print("// 10^(32 j), j = -8..8")
    for j in range(-8, 9):
        print(f"    {pair(mpmath.mpf(10) ** (32 * j))},")


if __name__ == "__main__":
    main()
