// The control sequences the program colours its text with, held to their
// literal bytes: every other test takes its expectations from
// colour_sequences.hpp, so a wrong byte there would pass them.
#include "console/colour_sequences.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/console.hpp"

namespace bubblesort {
namespace {

// Returns the bytes of a control sequence.
std::string bytes_of(const Sequence& sequence) {
    return {sequence.bytes.data(), sequence.size};
}

// Every palette colour's sequence, written out: 0 to 7 at normal intensity in
// ANSI order (red is ANSI 1, blue 4), 8 to 15 bright.
constexpr std::array<const char*, 16> kPaletteBytes = {
    "\x1b[22;30m", "\x1b[22;34m", "\x1b[22;32m", "\x1b[22;36m", "\x1b[22;31m", "\x1b[22;35m",
    "\x1b[22;33m", "\x1b[22;37m", "\x1b[90m",    "\x1b[94m",    "\x1b[92m",    "\x1b[96m",
    "\x1b[91m",    "\x1b[95m",    "\x1b[93m",    "\x1b[97m"};

TEST(ControlSequences, EveryPaletteColourHasItsBytes) {
    for (std::size_t n = 0; n < kPaletteBytes.size(); ++n) {
        EXPECT_EQ(bytes_of(colour_sequence(static_cast<int>(n))), kPaletteBytes.at(n))
            << "palette colour " << n;
    }
}

TEST(ControlSequences, TheProgramsColoursAndTheDefaultHaveTheirBytes) {
    EXPECT_EQ(bytes_of(colour_sequence(static_cast<int>(Colour::bright_yellow))), "\x1b[93m");
    EXPECT_EQ(bytes_of(colour_sequence(static_cast<int>(Colour::green))), "\x1b[22;32m");
    EXPECT_EQ(bytes_of(colour_sequence(static_cast<int>(Colour::bright_white))), "\x1b[97m");
    EXPECT_EQ(bytes_of(kDefaultForegroundSequence), "\x1b[22;39m");
}

}  // namespace
}  // namespace bubblesort
