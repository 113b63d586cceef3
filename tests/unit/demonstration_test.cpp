#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "demo/demonstration.hpp"
#include "recording_console.hpp"
#include "table_rows.hpp"
#include "worked_example.hpp"

namespace bubblesort {
namespace {

using testing::case_name;
using testing::palette;
using testing::RecordingConsole;

// Returns row with every value below 100 taken from the list, in order.
Row make_row(std::initializer_list<int> values) {
    Row row{};
    std::transform(values.begin(), values.end(), row.begin(),
                   [](int v) { return static_cast<std::int8_t>(v); });
    return row;
}

TEST(Demonstration, WorkedExampleTableWithItsColours) {
    RecordingConsole console(120);
    EXPECT_EQ(demonstrate(console, draw_values(1)), 120);

    const std::vector<std::string> expected(testing::kWorkedExample.begin(),
                                            testing::kWorkedExample.end());
    EXPECT_EQ(console.lines(), expected);
    ASSERT_EQ(console.text().size(), expected.size() * (kRowWidth + 2))
        << "every row is kRowWidth characters and CR LF";

    // Bright yellow header and labels, green starting values, bright white pass values.
    const auto& pieces = console.pieces();
    ASSERT_EQ(pieces.size(), 2 + 2 * (expected.size() - 2));
    EXPECT_EQ(pieces[0].colour, palette(Colour::bright_yellow));
    EXPECT_EQ(pieces[0].text, expected[0] + "\r\n00. ");
    EXPECT_EQ(pieces[1].colour, palette(Colour::green));
    EXPECT_EQ(pieces[1].text, expected[1].substr(4) + "\r\n");
    for (std::size_t k = 1; k + 1 < expected.size(); ++k) {
        EXPECT_EQ(pieces[2 * k].colour, palette(Colour::bright_yellow));
        EXPECT_EQ(pieces[2 * k].text, expected[k + 1].substr(0, 4));
        EXPECT_EQ(pieces[2 * k + 1].colour, palette(Colour::bright_white));
        EXPECT_EQ(pieces[2 * k + 1].text, expected[k + 1].substr(4) + "\r\n");
    }

    // One key read, after the table, in bright white.
    EXPECT_EQ(console.key_reads(), 1);
    EXPECT_EQ(console.colour_at_key(), palette(Colour::bright_white));
    EXPECT_FALSE(console.writes_after_key());
}

struct SortCase {
    const char* name;
    Row start;
    std::size_t pass_rows;
    Row last;
};

// Names the case in a failure's report, as its test name does.
class SortTrace : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTrace, PrintsOneRowPerCountedPass) {
    const SortCase& c = GetParam();
    RecordingConsole console(0);
    demonstrate(console, c.start);
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 2 + c.pass_rows);
    EXPECT_EQ(lines[0], testing::header_row());
    EXPECT_EQ(lines[1], testing::table_row(0, c.start));
    for (std::size_t k = 1; k <= c.pass_rows; ++k) {
        EXPECT_EQ(lines[1 + k].substr(0, 4), testing::label_text(static_cast<int>(k)));
    }
    EXPECT_EQ(lines.back(), testing::table_row(static_cast<int>(c.pass_rows), c.last));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortTrace,
    ::testing::Values(
        // The first pass is printed even though it exchanges nothing; the second
        // exchanges nothing and ends the sort unprinted. Exchanging equal
        // neighbours would print a second row.
        SortCase{"AllEqual", make_row({42, 42, 42, 42, 42, 42, 42, 42, 42, 42,
                                       42, 42, 42, 42, 42, 42, 42, 42, 42, 42}),
                 1, make_row({42, 42, 42, 42, 42, 42, 42, 42, 42, 42,
                              42, 42, 42, 42, 42, 42, 42, 42, 42, 42})},
        SortCase{
            "AlreadySortedWithEqualNeighbours",
            make_row({0, 0, 1, 1, 5, 5, 5, 9, 10, 10, 20, 30, 30, 40, 50, 60, 70, 80, 99, 99}), 1,
            make_row({0, 0, 1, 1, 5, 5, 5, 9, 10, 10, 20, 30, 30, 40, 50, 60, 70, 80, 99, 99})},
        // Nineteen passes, each exchanging; no twentieth pass runs.
        SortCase{"StrictlyDecreasing", make_row({99, 98, 97, 96, 95, 94, 93, 92, 91, 90,
                                                 89, 88, 87, 86, 85, 84, 83, 82, 81, 80}),
                 19, make_row({80, 81, 82, 83, 84, 85, 86, 87, 88, 89,
                               90, 91, 92, 93, 94, 95, 96, 97, 98, 99})},
        // The smallest value moves one cell left per pass, past equal values.
        SortCase{"SmallestLast",
                 make_row({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 3}), 19,
                 make_row({3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5})},
        // One exchange in the first pass: printed; the second pass ends the sort.
        SortCase{"OneExchange",
                 make_row({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 18}),
                 1,
                 make_row({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})},
        // Exchanges in the first two passes: both printed.
        SortCase{"TwoPasses",
                 make_row({2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
                 2,
                 make_row({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})}),
    case_name<SortCase>);

// Returns the values of a table line (label and spaces dropped).
std::vector<int> values_of(const std::string& line) {
    std::vector<int> values;
    for (std::size_t cell = 0; cell < kCells; ++cell) {
        const std::size_t at = 4 + 3 * cell;
        values.push_back((line.at(at) - '0') * 10 + (line.at(at + 1) - '0'));
    }
    return values;
}

TEST(SortTrace, OverManySeedsTheTraceEndsSortedAndEveryLaterRowShowsAnExchange) {
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        RecordingConsole console(0);
        demonstrate(console, draw_values(seed));
        const auto lines = console.lines();
        ASSERT_GE(lines.size(), 3U) << "seed " << seed;
        ASSERT_LE(lines.size(), 21U) << "seed " << seed;

        const auto start = values_of(lines[1]);
        auto start_sorted = start;
        std::sort(start_sorted.begin(), start_sorted.end());
        for (std::size_t k = 2; k < lines.size(); ++k) {
            const auto row = values_of(lines[k]);
            auto row_sorted = row;
            std::sort(row_sorted.begin(), row_sorted.end());
            ASSERT_EQ(row_sorted, start_sorted) << "seed " << seed << ", row " << k - 1;
            if (k >= 3) {
                // A pass after the first is printed only when it exchanged something.
                ASSERT_NE(row, values_of(lines[k - 1])) << "seed " << seed << ", row " << k - 1;
            }
        }
        const auto last = values_of(lines.back());
        EXPECT_TRUE(std::is_sorted(last.begin(), last.end())) << "seed " << seed;
    }
}

}  // namespace
}  // namespace bubblesort
