/*
 * Pins the generator to known numbers, so that a change in its arithmetic shows: first the raw
 * draws for three seeds, then the whole row drawn from seed 1.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "demo/demonstration.hpp"

namespace bubblesort {
namespace {

struct DrawCase {
    std::uint32_t seed;
    // In the order drawn, since each draw depends on those before it: seed 0 gives 0, then 346 and
    // 130, the first two draws of seed 1.
    std::array<int, 3> first_draws;
};

// Names the case by its seed in a failure's report.
void PrintTo(const DrawCase& c, std::ostream* out) {
    *out << "seed " << c.seed;
}

class RandomSourceTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(RandomSourceTest, FirstDrawsFollowTheGenerator) {
    RandomSource source(GetParam().seed);
    for (const int expected : GetParam().first_draws) {
        EXPECT_EQ(source.next(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSourceTest,
                         ::testing::Values(DrawCase{1, {346, 130, 10982}},  // the worked example
                                           DrawCase{0, {0, 346, 130}},
                                           // the state wraps modulo 2^32
                                           DrawCase{0xFFFFFFFFU, {32421, 561, 22046}}),
                         [](const ::testing::TestParamInfo<DrawCase>& param) {
                             // GoogleTest takes only letters, digits and underscores here, and
                             // each name must be unique, so no seed may appear twice.
                             return "Seed" + std::to_string(param.param.seed);
                         });

TEST(DrawValues, SeedOneGivesTheWorkedExample) {
    // The first three are the last two digits of seed 1's draws: 346 gives 46, 130 gives 30, 10982
    // gives 82.
    const Row expected = {46, 30, 82, 90, 56, 17, 95, 15, 48, 26,
                          4,  58, 71, 79, 92, 60, 12, 21, 63, 47};
    EXPECT_EQ(draw_values(1), expected);
}

}  // namespace
}  // namespace bubblesort
