#include "model/fraction.h"

#include <cmath>
#include <limits>

namespace nv {

namespace {

__extension__ using Wide = __int128;
__extension__ using UWide = unsigned __int128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr double kRange = 9.2e18; // the doubles that convert to int64_t

UWide gcd(UWide a, UWide b) {
    while (b != 0) {
        const UWide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace

// Built from `p` / `q` of up to 127 bits: reduced, and when still too large for 64 bits, the
// last convergent of its continued fraction whose terms fit (or ±kMax when even the whole part
// does not fit).
struct FractionMaker {
    static Fraction make(Wide p, Wide q) {
        Fraction f;
        if (q == 0 || p == 0) return f;
        const bool negative = (p < 0) != (q < 0);
        UWide up = p < 0 ? static_cast<UWide>(-p) : static_cast<UWide>(p);
        UWide uq = q < 0 ? static_cast<UWide>(-q) : static_cast<UWide>(q);
        const UWide g = gcd(up, uq);
        up /= g, uq /= g;
        if (up > kMax || uq > kMax) {
            UWide h0 = 0, h1 = 1, k0 = 1, k1 = 0;
            while (uq != 0) {
                const UWide a = up / uq;
                if ((h1 != 0 && a > (kMax - h0) / h1) || (k1 != 0 && a > (kMax - k0) / k1)) break;
                const UWide h2 = a * h1 + h0, k2 = a * k1 + k0;
                h0 = h1, h1 = h2, k0 = k1, k1 = k2;
                const UWide r = up - a * uq;
                up = uq, uq = r;
            }
            if (k1 == 0) h1 = kMax, k1 = 1; // larger than any fraction of 64 bits
            up = h1, uq = k1;
        }
        f.m_num = negative ? -static_cast<int64_t>(up) : static_cast<int64_t>(up);
        f.m_den = static_cast<int64_t>(uq);
        return f;
    }
};

Fraction::Fraction(int64_t num, int64_t den) : Fraction(FractionMaker::make(num, den)) {}

Fraction Fraction::operator+(const Fraction& o) const {
    return FractionMaker::make(Wide(m_num) * o.m_den + Wide(o.m_num) * m_den, Wide(m_den) * o.m_den);
}

Fraction Fraction::operator-(const Fraction& o) const {
    return FractionMaker::make(Wide(m_num) * o.m_den - Wide(o.m_num) * m_den, Wide(m_den) * o.m_den);
}

Fraction Fraction::operator*(const Fraction& o) const {
    return FractionMaker::make(Wide(m_num) * o.m_num, Wide(m_den) * o.m_den);
}

Fraction Fraction::operator/(const Fraction& o) const {
    return FractionMaker::make(Wide(m_num) * o.m_den, Wide(m_den) * o.m_num);
}

std::strong_ordering Fraction::operator<=>(const Fraction& o) const {
    const Wide a = Wide(m_num) * o.m_den, b = Wide(o.m_num) * m_den;
    return a < b   ? std::strong_ordering::less
           : a > b ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
}

Fraction NearFraction(double v, int64_t maxDen) {
    // Continued fractions: the convergents approach v from both sides.
    int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double x = v;
    for (int i = 0; i < 40; ++i) {
        const double a = std::floor(x);
        if (!(std::fabs(a) < kRange)) break; // no whole part a fraction of 64 bits can hold
        const int64_t ai = static_cast<int64_t>(a);
        const Wide h2 = Wide(ai) * h1 + h0, k2 = Wide(ai) * k1 + k0;
        if (k2 > maxDen || h2 > kMax || h2 < -kMax) break;
        h0 = h1, h1 = static_cast<int64_t>(h2), k0 = k1, k1 = static_cast<int64_t>(k2);
        const double frac = x - a;
        if (frac < 1e-9 || std::fabs(static_cast<double>(h1) / static_cast<double>(k1) - v) < 1e-9) break;
        x = 1 / frac;
    }
    if (k1 == 0) {
        if (!(std::fabs(v) < kRange)) return Fraction(v < 0 ? -kMax : v > 0 ? kMax : 0);
        return Fraction(std::llround(v));
    }
    return Fraction(h1, k1);
}

} // namespace nv
