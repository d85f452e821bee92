// A row's running sums taken as a progression of exact values give exactly
// the floats of adding the step one pixel after another, and are taken so
// only where they do.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "sdk/gx/gx_span_vector_sums.h"

namespace {

// The sums as the scalar loop adds them.
std::vector<f32> added(f32 start, f32 step, int last) {
    std::vector<f32> v(size_t(last) + 1);
    v[0] = start;
    for (int i = 0; i < last; ++i) v[size_t(i) + 1] = v[size_t(i)] + step;
    return v;
}

// Whether the progression was taken; where it was, every value must be the added one.
bool checkAlong(f32 start, f32 step, int last, const char* what) {
    f32 d = 0.0f;
    if (!gxi::sumsAlongRun(start, step, last, d)) return false;
    const std::vector<f32> want = added(start, step, last);
    for (int j = 0; j <= last; ++j) {
        const volatile f32 jd = f32(j) * d;  // as the lanes form it: the product, then the sum
        const f32 got = start + jd;
        EXPECT_EQ(std::bit_cast<u32>(got), std::bit_cast<u32>(want[size_t(j)]))
            << what << ": start " << start << " step " << step << " last " << last << " value " << j << " (" << got
            << " for " << want[size_t(j)] << ")";
        if (got != want[size_t(j)]) return true;
    }
    return true;
}

constexpr f32 kUlpOfOne = 0x1p-23f;  // the floats' spacing in [1, 2)
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

struct SumCase {
    const char* name;
    f32 start, step;
    bool taken;  // for rows of 8 pixels and of 640
};
void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }

const SumCase kCases[] = {
    {"inside one power of two", 1.25f, 0.001f, true},
    {"falling inside one power of two", 1.99f, -0.0013f, true},
    {"falling out of one power of two", 1.75f, -0.0013f, false},
    {"negative values", -1.3f, 0.0004f, true},
    {"texels of a large texture", 600.5f, 0.37f, true},
    {"1/w of a far row", 0.0123f, -1.1e-6f, true},
    {"up across a power of two", 0.49f, 0.0007f, false},
    {"down across a power of two", 0.5003f, -0.0001f, false},
    {"through zero", -0.02f, 0.0031f, false},
    {"from zero", 0.0f, 0.25f / 64, false},
    {"from negative zero", -0.0f, -0.01f, false},
    {"onto a power of two exactly", 0.75f, 0.125f / 256, false},
    {"just under a power of two", 2.0f - kUlpOfOne, kUlpOfOne, false},
    {"at a power of two, a step under half a spacing down", 1.0f, -0.4f * kUlpOfOne, false},
    {"a step rounding to nothing", 1.5f, 0.3f * kUlpOfOne, true},
    {"a step of half a spacing from an even value (ties to even)", 1.5f, 0.5f * kUlpOfOne, false},
    {"a step of half a spacing from an odd value", 1.5f + kUlpOfOne, 0.5f * kUlpOfOne, false},
    {"a step of one and a half spacings", 1.5f, 1.5f * kUlpOfOne, false},
    {"a step of no size", 3.7f, 0.0f, true},
    {"a step larger than the value", 0.01f, 3.0f, false},
    {"a step past a whole power of two each time", 1.5f, 1e9f, false},
    {"near the largest floats", 3e38f, 1e31f, false},
    {"near the smallest normal floats", 1e-37f, 1e-42f, false},
    {"below the normal floats", 1e-44f, 1e-45f, false},
    {"a step below the normal floats", 1.5f, 1e-40f, true},
    {"an infinite start", kInf, 1.0f, false},
    {"an infinite step", 1.5f, -kInf, false},
    {"not a number", std::numeric_limits<f32>::quiet_NaN(), 0.5f, false},
    {"a step not a number", 1.5f, std::numeric_limits<f32>::quiet_NaN(), false},
};

class RunningSums : public ::testing::TestWithParam<SumCase> {};

TEST_P(RunningSums, ExactWhereTakenForEveryLength) {
    const SumCase& c = GetParam();
    for (int last = 0; last <= 17; ++last) checkAlong(c.start, c.step, last, c.name);
    // Rows of 8 pixels and of 640: the lanes' last values are 7 and 639 steps on.
    EXPECT_EQ(checkAlong(c.start, c.step, 7, c.name) && checkAlong(c.start, c.step, 639, c.name), c.taken) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunningSums, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string s;
    for (const char* p = info.param.name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
});

// Starts and steps of every size a row's texture coordinates and 1/w take,
// steps of whole and half spacings, and rows ending by a power of two, drawn
// at random; most rows must take the progression.
TEST(RunningSums, ExactWhereTakenAtRandom) {
    std::mt19937 rng(61);
    std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> power(-30, 30), length(0, 700), spacings(-40, 40);
    int taken = 0;
    const int kRows = 4000;
    for (int k = 0; k < kRows; ++k) {
        const f32 start = std::ldexp(unit(rng), power(rng));
        const int last = length(rng);
        const int e = std::ilogb(start == 0.0f ? 1.0f : start);
        f32 step = std::ldexp(unit(rng), e - 12);  // a row in which the start moves little
        if (k % 4 == 1) step = std::ldexp(f32(spacings(rng)), e - 24);  // a whole or half number of spacings
        if (k % 4 == 2 && last > 0) {
            // Ending at or just past the next power of two up or down.
            const f32 end = std::ldexp(start > 0 ? 1.0f : -1.0f, e + (k % 8 < 4 ? 1 : 0)) * (1.0f + f32(k % 3) * 1e-7f);
            step = (end - start) / f32(last);
        }
        taken += checkAlong(start, step, last, "random");
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(taken, kRows / 3);
}

}  // namespace
