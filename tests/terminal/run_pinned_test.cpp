// run_pinned, which the Windows comparison and the web page's reference run
// the native build with: the program it starts draws the values seeded with
// exactly the second given.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "demo/demonstration.hpp"
#include "screen.hpp"
#include "table_rows.hpp"
#include "terminal_session.hpp"

namespace bubblesort::testing {
namespace {

using terminal_runner::screen_rows;
using terminal_runner::ScreenRow;
using terminal_runner::SessionOptions;
using terminal_runner::TerminalSession;
using terminal_runner::text_of;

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

    const std::vector<ScreenRow> rows = screen_rows(session.output());
    ASSERT_GE(rows.size(), 3U) << "second " << second;
    EXPECT_EQ(text_of(rows[0]), as_seen(header_row()));
    EXPECT_EQ(text_of(rows[1]),
              as_seen(table_row(0, draw_values(static_cast<std::uint32_t>(second)))))
        << "second " << second;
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
