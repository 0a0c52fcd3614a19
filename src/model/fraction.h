// An exact fraction, for lengths and onsets in whole notes or crotchets read from outside files.
#pragma once

#include <compare>
#include <cstdint>

namespace nv {

// A fraction of 64-bit integers, kept in lowest terms with a positive denominator; numerators
// stay within ±INT64_MAX. Sums, differences, products and quotients are worked out exactly in
// 128 bits and reduced. A result that still does not fit (an imported file can add up lengths
// whose denominators have no common factor until they pass 2^63) is never undefined: it becomes
// the closest fraction of the continued-fraction expansion that fits, within 1 / den² of the
// exact value, and a result too large for any fraction (beyond ±INT64_MAX) stops at ±INT64_MAX.
// A zero denominator, given or divided by, gives 0. Comparisons are always exact.
class Fraction {
public:
    constexpr Fraction() = default;
    Fraction(int64_t num, int64_t den = 1);

    int64_t num() const { return m_num; }
    int64_t den() const { return m_den; }
    double value() const { return static_cast<double>(m_num) / static_cast<double>(m_den); }

    Fraction operator+(const Fraction& o) const;
    Fraction operator-(const Fraction& o) const;
    Fraction operator*(const Fraction& o) const;
    Fraction operator/(const Fraction& o) const;

    bool operator==(const Fraction& o) const { return m_num == o.m_num && m_den == o.m_den; }
    std::strong_ordering operator<=>(const Fraction& o) const;

private:
    friend struct FractionMaker;
    int64_t m_num = 0;
    int64_t m_den = 1;
};

// A fraction near `v`: the last convergent of its continued fraction with a denominator of at
// most `maxDen`, stopping once one is within 1e-9 of `v` (`v` rounded to a whole number when no
// convergent has such a denominator). It finds the divisions a time kept in floating point needs.
Fraction NearFraction(double v, int64_t maxDen);

} // namespace nv
