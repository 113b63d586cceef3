// run_pinned, which the Windows comparison uses to run the native build for
// each second the Windows run may have read: the program it starts draws the
// values seeded with exactly that second.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>

#include "demo/demonstration.hpp"
#include "terminal_session.hpp"

namespace bubblesort::testing {
namespace {

using terminal_runner::SessionOptions;
using terminal_runner::TerminalSession;

// Returns the bytes with the colour sequences (ESC [ ... m) taken out.
std::string without_colours(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b') {
            i = bytes.find('m', i);
            if (i == std::string::npos) {
                break;
            }
        } else {
            text += bytes[i];
        }
    }
    return text;
}

// Returns the starting row's line as the program writes it for seed.
std::string starting_row(std::uint32_t seed) {
    std::string line = "00. ";
    for (const std::int8_t value : draw_values(seed)) {
        line += static_cast<char>('0' + value / 10);
        line += static_cast<char>('0' + value % 10);
        line += ' ';
    }
    return line + "\r\n";
}

class RunPinned : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(RunPinned, StartsTheProgramWithItsClockAtTheSecondGiven) {
    const std::int64_t second = GetParam();
    SessionOptions options;
    options.program = RUN_PINNED;
    options.arguments = {std::to_string(second), BUBBLESORT_PROGRAM};
    options.clock_pinned = false;  // run_pinned pins it
    options.stdin_is_terminal = false;
    TerminalSession session(options);
    const std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the program did not end by itself";
    EXPECT_EQ(WEXITSTATUS(*status), 255) << "standard input is not a terminal";

    const std::string text = without_colours(session.output());
    EXPECT_NE(text.find(starting_row(static_cast<std::uint32_t>(second))), std::string::npos)
        << "second " << second << ", the program wrote:\n"
        << text;
}

// The worked example's second; the second of a new day, month and year; a
// leap day; and a second beyond 32 bits, whose seed is its low 32 bits.
INSTANTIATE_TEST_SUITE_P(Seconds, RunPinned,
                         ::testing::Values(1, 86401, 2678400 + 13, 31536000 + 59, 951782400 + 7,
                                           4102444800 + 3),
                         [](const ::testing::TestParamInfo<std::int64_t>& param) {
                             return "Second" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace bubblesort::testing
