// The sine of an angle of at most an eighth of a turn in magnitude, in double precision, from
// plain multiplies and adds in a fixed order. The C library's double sine picks its code
// by processor (with or without fused multiply-adds) and then differs in the last bit for
// about one angle in 1,400; a coefficient that a double-precision filter runs on must be
// the same bits on every processor.
#pragma once

// [any thread] sin(x) for |x| <= pi/4, within an ulp and a half of the true sine (within
// two up to pi/2); no allocation.
inline double kxSmallSine(double x)
{
    // sin x = x + x^3 (-1/3! + x^2/5! - ... - x^20/23!): the first term left out is below
    // 1e-20 of the result. The bracket by Horner's rule, from its last coefficient.
    constexpr double kCoefficients[] = {
        -1.0 / 6.0,                         // 3!
        1.0 / 120.0,                        // 5!
        -1.0 / 5040.0,                      // 7!
        1.0 / 362880.0,                     // 9!
        -1.0 / 39916800.0,                  // 11!
        1.0 / 6227020800.0,                 // 13!
        -1.0 / 1307674368000.0,             // 15!
        1.0 / 355687428096000.0,            // 17!
        -1.0 / 121645100408832000.0,        // 19!
        1.0 / 51090942171709440000.0,       // 21!
        -1.0 / 25852016738884976640000.0,   // 23!
    };
    const double x2 = x * x;
    double bracket = 0.0;
    for (int k = static_cast<int>(sizeof kCoefficients / sizeof kCoefficients[0]) - 1; k >= 0; --k)
        bracket = kCoefficients[k] + x2 * bracket;
    return x + x * x2 * bracket;
}
