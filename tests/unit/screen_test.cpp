// The one reader of the program's output (terminal_runner/screen.hpp), on
// tables of bytes: what a terminal shows, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"
#include "demo/demonstration.hpp"
#include "screen.hpp"

namespace bubblesort::testing {
namespace {

using terminal_runner::Cell;
using terminal_runner::json_of;
using terminal_runner::lines_of;
using terminal_runner::screen_rows;
using terminal_runner::ScreenRow;
using terminal_runner::UnreadableOutput;

TEST(ScreenRows, LinesGiveTextForegroundAndWeightOneCharacterACell) {
    const std::vector<ScreenRow> rows = {
        {Cell{'a', 2, false}, Cell{' ', std::nullopt, false}, Cell{'b', 15, true}},
        {},
        {Cell{'c', std::nullopt, true}}};
    EXPECT_EQ(lines_of(rows), "a b\t2-f\t--b\n\t\t\nc\t-\tb\n");
}

TEST(ScreenRows, JsonGivesEachCellItsCharacterForegroundAndWeight) {
    const std::vector<ScreenRow> rows = {
        {Cell{'a', 11, false}, Cell{'"', std::nullopt, true}, Cell{'\\', 0, false}}, {}};
    EXPECT_EQ(json_of(rows), R"([[["a",11,false],["\"",null,true],["\\",0,false]],[]])");
    EXPECT_EQ(json_of({}), "[]");
}

struct ScreenCase {
    const char* name;
    std::string bytes;
    std::size_t columns;
    std::string rows;  // as lines_of writes them
};

class Shown : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Shown, AsATerminalShowsThem) {
    EXPECT_EQ(lines_of(screen_rows(GetParam().bytes, GetParam().columns)), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Shown,
    ::testing::Values(
        ScreenCase{"Nothing", "", 80, ""},
        ScreenCase{"TextInTheDefaultForeground", "ab\r\ncd", 80, "ab\t--\t--\ncd\t--\t--\n"},
        // LF keeps the column, CR goes back to the first.
        ScreenCase{"LineFeedAloneKeepsTheColumn", "ab\ncd", 80, "ab\t--\t--\n  cd\t----\t----\n"},
        ScreenCase{"CarriageReturnWritesOver", "abc\rX", 80, "Xbc\t---\t---\n"},
        // Each of the program's sequences: normal colours in ANSI order, the
        // bright ones 8 on, the default foreground none.
        ScreenCase{"TheProgramsColours", "\x1b[93mY\x1b[22;32mG\x1b[97mW\x1b[22;39mD\x1b[22;31mR",
                   80, "YGWDR\tb2f-1\t-----\n"},
        ScreenCase{"EveryColourNumber", "\x1b[30ma\x1b[37mb\x1b[90mc\x1b[97md\x1b[34me\x1b[94mf",
                   80, "abcdef\t078f4c\t------\n"},
        ScreenCase{"BoldUntilNormalIntensityOrReset",
                   "\x1b[1;32ma\x1b[22mb\x1b[1mc\x1b[0md\x1b[1;95me\x1b[mf", 80,
                   "abcdef\t222-d-\tb-b-b-\n"},
        ScreenCase{"ParametersTakenInTurn", "\x1b[31;39;1;22;93ma", 80, "a\tb\t-\n"},
        // A space shows nothing of its colour: trailing ones are dropped,
        // written or not, and so are rows left with nothing.
        ScreenCase{"TrailingSpacesAndEmptyRowsDropped", "\x1b[97m01 02 \r\n   \r\n\r\n", 80,
                   "01 02\tfffff\t-----\n"},
        ScreenCase{"AnEmptyRowBetweenStays", "a\r\n\r\nb", 80, "a\t-\t-\n\t\t\nb\t-\t-\n"},
        ScreenCase{"LeadingSpacesKeepTheirColour", "\x1b[93m  01", 80, "  01\tbbbb\t----\n"},
        ScreenCase{"UnwrittenCellsBeforeTextAreDefaultSpaces", "\x1b[32m\n\n\x1b[93mab\rz", 80,
                   "\t\t\n\t\t\nzb\tbb\t--\n"},
        // Written in the last column, the cursor waits there: the next
        // character wraps, CR LF after it does not add a row.
        ScreenCase{"WrapsPastTheRightEdge", "abcde", 3, "abc\t---\t---\nde\t--\t--\n"},
        ScreenCase{"TheLastColumnThenCrLfAddsNoRow", "abc\r\nd", 3, "abc\t---\t---\nd\t-\t-\n"},
        ScreenCase{"TheWorkedExampleRowFitsSixtyFourColumns",
                   "\x1b[93m00. \x1b[22;32m46 30 82 90 56 17 95 15 48 26 04 58 71 79 92 60 12 21 "
                   "63 47 \r\n",
                   kRowWidth,
                   "00. 46 30 82 90 56 17 95 15 48 26 04 58 71 79 92 60 12 21 63 47\t" +
                       std::string(4, 'b') + std::string(59, '2') + "\t" + std::string(63, '-') +
                       "\n"}),
    case_name<ScreenCase>);

struct RefusedCase {
    const char* name;
    std::string bytes;
    std::size_t offset;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithWhereTheByteStands) {
    try {
        screen_rows(GetParam().bytes);
        FAIL() << "read as a screen";
    } catch (const UnreadableOutput& error) {
        EXPECT_EQ(error.offset(), GetParam().offset) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, Refused,
                         ::testing::Values(RefusedCase{"ATab", "ab\tc", 2},
                                           RefusedCase{"ABackspace", "ab\bc", 2},
                                           RefusedCase{"AByteAbove126", "a\xe9", 1},
                                           RefusedCase{"AnEscapeAlone", "ab\x1b", 2},
                                           RefusedCase{"AnEscapeThatIsNoCsi",
                                                       "a\x1b"
                                                       "7",
                                                       1},
                                           RefusedCase{"ACursorMovement", "a\x1b[2A", 1},
                                           RefusedCase{"AClearing", "\x1b[2J", 0},
                                           RefusedCase{"APrivateMode", "\x1b[?25l", 0},
                                           RefusedCase{"ASequenceCutShort", "a\x1b[22;3", 1},
                                           RefusedCase{"ABackground", "a\x1b[93;44mb", 1},
                                           RefusedCase{"AnExtendedColour", "\x1b[38;5;1m", 0},
                                           RefusedCase{"Underline", "ab\x1b[4m", 2}),
                         case_name<RefusedCase>);

}  // namespace
}  // namespace bubblesort::testing
