#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "model/fraction.h"

namespace nv {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct Expect {
    int64_t num, den;
};

void expectIs(const Fraction& f, Expect e) {
    EXPECT_EQ(f.num(), e.num);
    EXPECT_EQ(f.den(), e.den);
}

TEST(Fraction, ArithmeticIsExactAndReduced) {
    const Fraction third(1, 3), sixth(1, 6);
    const struct {
        const char* what;
        Fraction result;
        Expect expect;
    } cases[] = {
        {"sum reduced", sixth + third, {1, 2}},
        {"difference to zero", Fraction(3, 4) - Fraction(6, 8), {0, 1}},
        {"negative difference", sixth - third, {-1, 6}},
        {"sign on the numerator", Fraction(2, -4), {-1, 2}},
        {"two signs cancel", Fraction(-3, -9), {1, 3}},
        {"product", Fraction(2, 3) * Fraction(9, 4), {3, 2}},
        {"quotient", Fraction(2, 3) / Fraction(4, 9), {3, 2}},
        {"quotient by a negative", third / Fraction(-2), {-1, 6}},
        // Terms that overflow 64 bits in between but not in the reduced result.
        {"large terms cancel", Fraction(kMax, 3) * Fraction(3, kMax), {1, 1}},
        {"large sum reduced", Fraction(kMax - 1, kMax) + Fraction(1, kMax), {1, 1}},
        // No fraction has a zero denominator: it and a division by zero give 0.
        {"zero denominator", Fraction(5, 0), {0, 1}},
        {"division by zero", third / Fraction(0, 7), {0, 1}},
        // Beyond 64 bits: magnitudes stop at the largest, tiny values round to a convergent.
        {"product too large", Fraction(kMax) * Fraction(2), {kMax, 1}},
        {"negative product too large", Fraction(-kMax, 1) * Fraction(kMax, 1), {-kMax, 1}},
        {"smallest integer", Fraction(kMin), {-kMax, 1}},
        {"smallest integer as denominator", Fraction(1, kMin), {0, 1}},
        {"even smallest integer halves", Fraction(kMin, 2), {kMin / 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectIs(c.result, c.expect);
    }
}

TEST(Fraction, ComparisonIsExactWhereCrossProductsPassSixtyFourBits) {
    const struct {
        Fraction a, b;
        int order; // -1 a < b, 0 equal, 1 a > b
    } cases[] = {
        {Fraction(1, 3), Fraction(2, 6), 0},
        {Fraction(-1, 2), Fraction(1, -2), 0},
        {Fraction(-1, 2), Fraction(1, 3), -1},
        {Fraction(kMax, kMax - 1), Fraction(kMax - 1, kMax - 2), -1},
        {Fraction(1, kMax), Fraction(1, kMax - 1), -1},
        {Fraction(-kMax, 3), Fraction(-kMax, 2), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a.num() << "/" << c.a.den() << " vs " << c.b.num() << "/" << c.b.den());
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a == c.b, c.order == 0);
        EXPECT_EQ(c.a > c.b, c.order > 0);
        EXPECT_EQ(c.b<c.a, c.order> 0);
    }
}

// Lengths whose denominators share no factor: the sum's exact denominator passes 2^63, and the
// result is the last convergent that fits, closer than 1 / (den × INT64_MAX) to the sum.
TEST(Fraction, SumTooFineForSixtyFourBitsStaysCloseToTheExactValue) {
    __extension__ using Wide = __int128;
    const struct {
        int64_t p, q;
    } cases[] = {{4294967291, 4294967279}, {3037000493, 4294967291}, {2147483647, 4611686018427387847}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << " " << c.q);
        const Fraction sum = Fraction(1, c.p) + Fraction(1, c.q);
        ASSERT_GT(sum.den(), 0);
        // |num/den − (p+q)/(pq)| · den · pq = |num·pq − (p+q)·den|, which must stay below pq / INT64_MAX.
        const Wide pq = Wide(c.p) * c.q;
        Wide off = Wide(sum.num()) * pq - Wide(c.p + c.q) * sum.den();
        if (off < 0) off = -off;
        EXPECT_LT(off * kMax, pq);
        EXPECT_GT(sum, Fraction(1, c.p));
        EXPECT_GT(sum, Fraction(1, c.q));
    }
}

TEST(Fraction, NearFractionOfAFloatingPointTime) {
    const struct {
        double v;
        int64_t maxDen;
        Expect expect;
    } cases[] = {
        {1.0 / 3, 4096, {1, 3}},
        {0.1, 4096, {1, 10}},
        {2.75, 4096, {11, 4}},
        {-1.5, 4096, {-3, 2}},
        {std::numbers::pi, 100, {22, 7}},
        {std::numbers::pi, 1000, {355, 113}},
        {1.0 / 4099, 4096, {0, 1}}, // its next convergent is past the limit
        {1e30, 4096, {kMax, 1}},
        {-1e30, 4096, {-kMax, 1}},
        {std::nan(""), 4096, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        expectIs(NearFraction(c.v, c.maxDen), c.expect);
    }
}

} // namespace
} // namespace nv
