// The key reader against bytes with their arrival times: each timing case of
// the key wait as a table row, run on a clock of the test's own, no sleeping.
#include "console/key_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "console/console.hpp"
#include "timed_key_source.hpp"

namespace bubblesort {
namespace {

using testing::case_name;

using testing::Arrival;
using testing::TimedKeySource;

constexpr std::optional<int> kNeverEnds = std::nullopt;
constexpr int kAnyTime = -1;

struct TimingCase {
    const char* name;
    std::vector<Arrival> arrivals;
    std::optional<int> ends_at_ms;  // the input's end (a hang-up), if it ends
    int code;
    std::string unread;  // left for whoever reads the terminal next
    int returns_at_ms = kAnyTime;
};

class KeyReaderTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(KeyReaderTiming, GivesTheCodeAndLeavesOnlyWholeKeys) {
    const TimingCase& c = GetParam();
    TimedKeySource source(c.arrivals, c.ends_at_ms);
    const KeyRead read = read_key_press(source);
    EXPECT_EQ(read.code, c.code);
    EXPECT_EQ(source.unread(), c.unread);
    EXPECT_FALSE(source.waited_for_ever()) << "it waited for a byte after the key had come";
    EXPECT_LE(source.reads_at_the_end(), 1) << "it read again after the input had ended";
    std::size_t sent = 0;
    for (const Arrival& arrival : c.arrivals) {
        sent += arrival.bytes.size();
    }
    EXPECT_EQ(read.consumed, sent - source.unread().size());
    if (c.returns_at_ms != kAnyTime) {
        EXPECT_EQ(source.now(), c.returns_at_ms);
    }
}

const std::string kLongColour = "\x1b]52;c;" + std::string(5000, 'A') + "\x07";

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyReaderTiming,
    ::testing::Values(
        // The pause tells Escape alone from the start of a longer key.
        TimingCase{"EscapeAlone", {{0, "\x1b"}}, kNeverEnds, 27, "", kKeyPauseMs},
        TimingCase{"EscapeThenALaterKey", {{0, "\x1b"}, {300, "q"}}, kNeverEnds, 27, "q"},
        TimingCase{"KeyBytesWithinThePause",
                   {{0, "\x1b"}, {150, "["}, {300, "1"}, {450, "5~"}},
                   kNeverEnds,
                   0,
                   "",
                   450},
        TimingCase{"KeyBytesAfterThePause", {{0, "\x1b"}, {201, "[A"}}, kNeverEnds, 27, "[A"},
        TimingCase{"LetterAtOnce", {{5, "q"}}, kNeverEnds, 'q', "", 5},
        TimingCase{"KeysTypedAheadAreLeft", {{0, "\x1b[Bls\r"}}, kNeverEnds, 0, "ls\r"},
        // A key whose end shows only in the next key's first byte: that next
        // key is read whole too, and what follows it is left.
        TimingCase{"Latin1ByteThenUp", {{0, "\xe9\x1b[Als\r"}}, kNeverEnds, 0xE9, "ls\r"},
        TimingCase{"Latin1ByteThenUpTrickling",
                   {{0, "\xe9"}, {100, "\x1b"}, {250, "["}, {400, "A"}, {450, "l"}},
                   kNeverEnds,
                   0xE9,
                   "l"},
        TimingCase{"Latin1ByteAlone", {{0, "\xe9"}, {300, "q"}}, kNeverEnds, 0xE9, "q"},
        TimingCase{"Latin1ByteThenLetter", {{0, "\xe9q"}}, kNeverEnds, 0xE9, ""},
        TimingCase{"AltEscapeThenUp", {{0, "\x1b\x1b\x1b[A"}}, kNeverEnds, 0, ""},
        TimingCase{"Latin1ByteTwiceThenUp", {{0, "\xe9\xe9\x1b[Ak"}}, kNeverEnds, 0xE9, "k"},
        // The input ending: before a key, or in the middle of one.
        TimingCase{"HangUpBeforeAKey", {}, 50, kNoInput, ""},
        TimingCase{"HangUpMidKey", {{0, "\x1b[1;"}}, 50, 0, "", 50},
        TimingCase{"HangUpMidUtf8", {{0, "\xe2\x82"}}, 20, 0, ""},
        TimingCase{"HangUpAfterAReply", {{0, "\x1b[?62c"}}, 20, kNoInput, ""},
        // Ending together with the last bytes: the reader returns at once.
        TimingCase{"EndsAfterCsi", {{0, "\x1b["}}, 0, 0, "", 0},
        TimingCase{"EndsInsideAColourReply", {{0, "\x1b]11;rgb"}}, 0, kNoInput, "", 0}),
    case_name<TimingCase>);

INSTANTIATE_TEST_SUITE_P(
    Reports, KeyReaderTiming,
    ::testing::Values(
        // Every form of mouse report and the focus reports are passed over;
        // the key after them ends the wait.
        TimingCase{"OldestMouseThenKey", {{0, "\x1b[M !!"}, {900, "q"}}, kNeverEnds, 'q', ""},
        TimingCase{"OldestMouseBurst",
                   {{0, "\x1b[M@!!\x1b[M@\"!\x1b[M@#!\x1b[M@$!"}, {400, "x"}},
                   kNeverEnds,
                   'x',
                   ""},
        // The oldest mouse report's first byte comes with its ESC [ M; the
        // rest may follow within the pause.
        TimingCase{"OldestMouseSplit",
                   {{0, "\x1b[M "}, {20, "!"}, {40, "!"}, {500, "q"}},
                   kNeverEnds,
                   'q',
                   ""},
        TimingCase{
            "SgrMouseThenKeyInOneBurst", {{0, "\x1b[<0;12;5M\x1b[<0;12;5mq"}}, kNeverEnds, 'q', ""},
        TimingCase{"SgrMouseSplit",
                   {{0, "\x1b[<"}, {50, "35;1"}, {100, "00;2"}, {150, "00M"}, {900, "z"}},
                   kNeverEnds,
                   'z',
                   ""},
        TimingCase{"UrxvtMouse", {{0, "\x1b[32;12;5M"}, {300, "\r"}}, kNeverEnds, 13, ""},
        TimingCase{
            "FocusOutAndIn", {{0, "\x1b[O"}, {1000, "\x1b[I"}, {5000, "9"}}, kNeverEnds, '9', ""},
        TimingCase{"KeyThenShellInputAfterReports",
                   {{0, "\x1b[I\x1b[<0;1;1Mqls\r"}},
                   kNeverEnds,
                   'q',
                   "ls\r"},
        // Replies of any length, whole in one read or split.
        TimingCase{"DeviceAttributes", {{0, "\x1b[?62;22c"}, {300, "a"}}, kNeverEnds, 'a', ""},
        TimingCase{
            "SecondaryAttributes", {{0, "\x1b[>41;354;0c"}, {300, "b"}}, kNeverEnds, 'b', ""},
        TimingCase{"ModeReport", {{0, "\x1b[?2004;2$y"}, {300, "c"}}, kNeverEnds, 'c', ""},
        TimingCase{"CursorPosition", {{0, "\x1b[24;1R"}, {300, "d"}}, kNeverEnds, 'd', ""},
        TimingCase{"AttributesLongerThanAnyKey",
                   {{0, "\x1b[?65;1;2;6;7;8;9;15;18;21;22;28;29;42;44c"}, {300, "e"}},
                   kNeverEnds,
                   'e',
                   ""},
        TimingCase{"ColourByBell",
                   {{0, "\x1b]11;rgb:0000/0000/0000\x07"}, {300, "f"}},
                   kNeverEnds,
                   'f',
                   ""},
        TimingCase{"ColourByStringTerminator",
                   {{0, "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"}, {300, "g"}},
                   kNeverEnds,
                   'g',
                   ""},
        TimingCase{"ColourSplitAtTheTerminator",
                   {{0, "\x1b]10;rgb:ffff/ffff/ffff\x1b"}, {100, "\\h"}},
                   kNeverEnds,
                   'h',
                   ""},
        TimingCase{"SequenceFarLongerThanTheBuffer",
                   {{0, "\x1b[" + std::string(100, '1') + "t"}, {300, "u"}},
                   kNeverEnds,
                   'u',
                   ""},
        TimingCase{
            "ClipboardFarLongerThanTheBuffer", {{0, kLongColour + "i"}}, kNeverEnds, 'i', ""},
        TimingCase{"DeviceControlString",
                   {{0, "\x1bP>|xterm(390)\x1b\\"}, {300, "j"}},
                   kNeverEnds,
                   'j',
                   ""},
        TimingCase{"StartOfString", {{0, "\x1bXsos\x1b\\k"}}, kNeverEnds, 'k', ""},
        TimingCase{"PrivacyMessage", {{0, "\x1b^pm\x1b\\l"}}, kNeverEnds, 'l', ""},
        TimingCase{"ApplicationCommand", {{0, "\x1b_Gi=1;OK\x1b\\m"}}, kNeverEnds, 'm', ""},
        TimingCase{"BellEndsOnlyACommand",
                   {{0,
                     "\x1bPa\x07"
                     "b\x1b\\n"}},
                   kNeverEnds,
                   'n',
                   ""},
        TimingCase{"KeyRightAfterTheBell",
                   {{0,
                     "\x1b]11;rgb:0/0/0\x07"
                     "f"}},
                   kNeverEnds,
                   'f',
                   ""},
        TimingCase{"RepliesInABurst",
                   {{0, "\x1b[?62c\x1b]11;rgb:0/0/0\x07\x1b[24;1R\x1bP1$r0m\x1b\\"}, {300, "o"}},
                   kNeverEnds,
                   'o',
                   ""},
        // A string cut by an ESC that does not end it: what the ESC begins
        // is read next.
        TimingCase{"StringCutByAKey", {{0, "\x1b]0;title\x1b[A"}}, kNeverEnds, 0, ""},
        // A reply that never ends is taken as ended once no byte of it comes
        // within the pause; the wait goes on.
        TimingCase{"ReplyThatNeverEnds", {{0, "\x1bP1$r"}, {1000, "p"}}, kNeverEnds, 'p', ""},
        // The pause that ended the reply is over: a key after it waits anew.
        TimingCase{"ReplyCutByThePauseThenUp",
                   {{0, "\x1bP1$r"}, {1000, "\x1b[A"}},
                   kNeverEnds,
                   0,
                   "",
                   1000},
        TimingCase{"ReplyCutAfterItsEscape",
                   {{0, "\x1b]11;rgb:0/0/0\x1b"}, {1000, "r"}},
                   kNeverEnds,
                   'r',
                   ""},
        TimingCase{"SequenceThatNeverEnds", {{0, "\x1b[?1;2"}, {1000, "s"}}, kNeverEnds, 's', ""},
        TimingCase{"OldestMouseCutShort", {{0, "\x1b[M !"}, {1000, "t"}}, kNeverEnds, 't', ""}),
    case_name<TimingCase>);

INSTANTIATE_TEST_SUITE_P(
    KeysLikeReports, KeyReaderTiming,
    ::testing::Values(
        // ESC and a string's introducer with nothing after it within the
        // pause is Alt with that key.
        TimingCase{"AltShiftP", {{0, "\x1bP"}, {300, "q"}}, kNeverEnds, 0, "q", kKeyPauseMs},
        TimingCase{"AltRightBracket", {{0, "\x1b]"}, {300, "q"}}, kNeverEnds, 0, "q"},
        TimingCase{"AltShiftX", {{0, "\x1bX"}}, kNeverEnds, 0, ""},
        TimingCase{"AltCaret", {{0, "\x1b^"}}, kNeverEnds, 0, ""},
        TimingCase{"AltUnderscore", {{0, "\x1b_"}}, kNeverEnds, 0, ""},
        TimingCase{"AltBracket", {{0, "\x1b["}}, kNeverEnds, 0, ""},
        // ESC [ M alone is a key, not the start of a mouse report.
        TimingCase{"BracketMAlone", {{0, "\x1b[M"}, {300, "q"}}, kNeverEnds, 0, "q"},
        // st's Ctrl+Delete: ESC [ M with nothing there after it ends the wait
        // at once, and the keys typed after it are left for the shell, even
        // when they could be the rest of a mouse report.
        TimingCase{"StCtrlDeleteThenLetter", {{0, "\x1b[M"}, {40, "b"}}, kNeverEnds, 0, "b", 0},
        TimingCase{"BracketMThenReportBytesLater",
                   {{0, "\x1b[M"}, {20, " "}, {40, "!!"}},
                   kNeverEnds,
                   0,
                   " !!",
                   0},
        // st's Insert and Shift+Insert set and reset a mode, which no reply does.
        TimingCase{"StInsert", {{0, "\x1b[4h"}, {300, "q"}}, kNeverEnds, 0, "q", 0},
        TimingCase{"StShiftInsert", {{0, "\x1b[4l"}, {300, "q"}}, kNeverEnds, 0, "q", 0},
        TimingCase{"StCtrlDeleteThenStInsert",
                   {{0, "\x1b[M"}, {60, "\x1b[4h"}},
                   kNeverEnds,
                   0,
                   "\x1b[4h",
                   0},
        TimingCase{"ModifiedF3", {{0, "\x1b[1;5R"}}, kNeverEnds, 0, "", 0},
        TimingCase{"RxvtShiftInsert", {{0, "\x1b[2$q"}}, kNeverEnds, 0, "q"}),
    case_name<TimingCase>);

// A control sequence with an intermediate byte is a reply's form: cut short
// by the pause it is a reply that ended, and the wait goes on.
INSTANTIATE_TEST_SUITE_P(
    IntermediateCutShort, KeyReaderTiming,
    ::testing::Values(
        TimingCase{"ThenAKeyLater", {{0, "\x1b[%"}, {1000, "q"}}, kNeverEnds, 'q', ""},
        TimingCase{"EightBitThenAKeyLater", {{0, "\x9b/"}, {1000, "q"}}, kNeverEnds, 'q', ""},
        TimingCase{"HangUpInside", {{0, "\x1b[1;2$"}}, 50, kNoInput, ""}),
    case_name<TimingCase>);

// The longest key the reader holds whole: Alt with the longest sequence
// taken for a key.
INSTANTIATE_TEST_SUITE_P(HeldWhole, KeyReaderTiming,
                         ::testing::Values(TimingCase{
                             "AltWithTheLongestKey",
                             {{0, "\x1b\x1b[" + std::string(29, '1') + "~"}, {40, "q"}},
                             kNeverEnds,
                             0,
                             "q",
                             0}),
                         case_name<TimingCase>);

// Escape with a report or reply right after it: Escape, and the report
// read whole after it, none of it left for the shell.
INSTANTIATE_TEST_SUITE_P(
    EscapeBeforeAReport, KeyReaderTiming,
    ::testing::Values(
        TimingCase{"ReplyWithinThePause",
                   {{0, "\x1b"}, {100, "\x1b[?62c"}, {400, "q"}},
                   kNeverEnds,
                   27,
                   "q"},
        TimingCase{"FocusInTheSameRead", {{0, "\x1b\x1b[I"}, {400, "q"}}, kNeverEnds, 27, "q"}),
    case_name<TimingCase>);

const std::string kLongPaste = "\x1b[200~" + std::string(5000, 'P') + "\x1b[201~";

INSTANTIATE_TEST_SUITE_P(
    Paste, KeyReaderTiming,
    ::testing::Values(
        // A paste is one key, its first character, read through its closing
        // marker; a key typed after it is the shell's.
        TimingCase{"Whole", {{0, "\x1b[200~xyz\x1b[201~"}, {300, "q"}}, kNeverEnds, 'x', "q", 0},
        TimingCase{"FarLongerThanTheBuffer", {{0, kLongPaste + "q"}}, kNeverEnds, 'P', "q"},
        TimingCase{"InThreePieces",
                   {{0, "\x1b[200~xy"}, {30, "z\x1b[2"}, {60, "01~"}, {90, "q"}},
                   kNeverEnds,
                   'x',
                   "q",
                   60},
        TimingCase{"ThenAKey40msLater",
                   {{0, "\x1b[200~xyz\x1b[201~"}, {40, "k"}},
                   kNeverEnds,
                   'x',
                   "k",
                   0},
        // One whose closing marker never comes is bounded by the pause.
        TimingCase{"NeverClosed", {{0, "\x1b[200~xyz"}, {1000, "q"}}, kNeverEnds, 'x', "q", 200},
        TimingCase{"ClosingMarkerCutShort",
                   {{0, "\x1b[200~xyz\x1b[20"}, {1000, "q"}},
                   kNeverEnds,
                   'x',
                   "q",
                   200},
        // An empty one is no key: the key after it ends the wait.
        TimingCase{"EmptyThenAKey", {{0, "\x1b[200~\x1b[201~"}, {40, "k"}}, kNeverEnds, 'k', ""},
        TimingCase{
            "OpenerAloneThenAKeyLater", {{0, "\x1b[200~"}, {1000, "k"}}, kNeverEnds, 'k', ""},
        TimingCase{
            "ClosingMarkerAloneThenAKey", {{0, "\x1b[201~"}, {40, "k"}}, kNeverEnds, 'k', ""},
        TimingCase{"AfterAReport", {{0, "\x1b[I\x1b[200~\xc3\xa9\x1b[201~"}}, kNeverEnds, 0xE9, ""},
        TimingCase{"HangUpInside", {{0, "\x1b[200~ab"}}, 50, 'a', ""}),
    case_name<TimingCase>);

INSTANTIATE_TEST_SUITE_P(
    NewKeyForms, KeyReaderTiming,
    ::testing::Values(
        // Keys once taken for replies, with a key 40 ms after them left.
        TimingCase{"SunF1", {{0, "\x1b[224z"}, {40, "q"}}, kNeverEnds, 0, "q", 0},
        TimingCase{"BsdConsoleGraveAccent", {{0, "\x1b[`"}, {40, "q"}}, kNeverEnds, 0, "q", 0},
        TimingCase{"BsdConsoleOpeningBrace", {{0, "\x1b[{"}, {40, "q"}}, kNeverEnds, 0, "q", 0},
        TimingCase{"ScoF42", {{0, "\x1b[["}, {40, "q"}}, kNeverEnds, 0, "q", 0},
        TimingCase{
            "WindowReportStillPassedOver", {{0, "\x1b[8;24;80t"}, {40, "q"}}, kNeverEnds, 'q', ""},
        // An 8-bit introducer with its sequence, or alone.
        TimingCase{"EightBitUp",
                   {{0,
                     "\x9b"
                     "A"},
                    {40, "q"}},
                   kNeverEnds,
                   0,
                   "q",
                   0},
        TimingCase{"EightBitF1",
                   {{0,
                     "\x8f"
                     "P"},
                    {40, "q"}},
                   kNeverEnds,
                   0,
                   "q",
                   0},
        TimingCase{"EightBitCsiAlone", {{0, "\x9b"}, {40, "A"}}, kNeverEnds, 0x9B, "A", 0},
        TimingCase{"EightBitReplyThenKey",
                   {{0,
                     "\x9b?62c\x90"
                     "1$r0m\x9c"},
                    {40, "q"}},
                   kNeverEnds,
                   'q',
                   ""}),
    case_name<TimingCase>);

}  // namespace
}  // namespace bubblesort
