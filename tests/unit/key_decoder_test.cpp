#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>

#include "case_name.hpp"

namespace bubblesort {
namespace {

using testing::case_name;

// Returns decode_key for the bytes of text.
DecodedKey decode(const std::string& text, bool more_may_follow) {
    return decode_key(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      more_may_follow);
}

// A key case's length when the bytes could still grow: the decoder uses none yet.
constexpr std::size_t kMoreNeeded = 0;

struct KeyCase {
    const char* name;
    std::string bytes;
    bool more_may_follow;
    int code;
    std::size_t used;  // kMoreNeeded when more bytes are needed
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyDecoderTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTable, GivesCodeAndLength) {
    const KeyCase& c = GetParam();
    const DecodedKey key = decode(c.bytes, c.more_may_follow);
    EXPECT_EQ(key.what, c.used == kMoreNeeded ? Decoded::more_needed : Decoded::key);
    EXPECT_EQ(key.used, c.used);
    if (c.used != kMoreNeeded) {
        EXPECT_EQ(key.code, c.code);
    }
}

constexpr bool kMore = true;
constexpr bool kLast = false;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    ::testing::Values(
        // Character keys are their own code.
        KeyCase{"Letter", "a", kMore, 'a', 1}, KeyCase{"Capital", "Q", kMore, 'Q', 1},
        KeyCase{"Digit", "7", kMore, '7', 1}, KeyCase{"Space", " ", kMore, 32, 1},
        KeyCase{"Tilde", "~", kMore, '~', 1}, KeyCase{"EnterAsCarriageReturn", "\r", kMore, 13, 1},
        KeyCase{"CtrlJ", "\n", kMore, 10, 1}, KeyCase{"Tab", "\t", kMore, 9, 1},
        KeyCase{"BackspaceAsDel", "\x7f", kMore, 8, 1}, KeyCase{"BackspaceAsBs", "\b", kMore, 8, 1},
        KeyCase{"CtrlC", "\x03", kMore, 3, 1}, KeyCase{"CtrlZ", "\x1a", kMore, 26, 1},
        KeyCase{"CtrlSpace", std::string(1, '\0'), kMore, 0, 1},
        KeyCase{"LetterThenMore", "ab", kMore, 'a', 1},

        // Escape alone is only known once nothing more follows.
        KeyCase{"EscapeWaits", "\x1b", kMore, 0, kMoreNeeded},
        KeyCase{"EscapeAlone", "\x1b", kLast, 27, 1},

        // xterm sequences.
        KeyCase{"Up", "\x1b[A", kMore, 0, 3}, KeyCase{"Left", "\x1b[D", kMore, 0, 3},
        KeyCase{"UpApplicationMode", "\x1bOA", kMore, 0, 3}, KeyCase{"F1", "\x1bOP", kMore, 0, 3},
        KeyCase{"F4", "\x1bOS", kMore, 0, 3}, KeyCase{"F5", "\x1b[15~", kMore, 0, 5},
        KeyCase{"F12", "\x1b[24~", kMore, 0, 5}, KeyCase{"CtrlShiftF12", "\x1b[24;6~", kMore, 0, 7},
        KeyCase{"ShiftF1", "\x1b[1;2P", kMore, 0, 6}, KeyCase{"CtrlUp", "\x1b[1;5A", kMore, 0, 6},
        KeyCase{"Insert", "\x1b[2~", kMore, 0, 4}, KeyCase{"ShiftDelete", "\x1b[3;2~", kMore, 0, 6},
        KeyCase{"Home", "\x1b[H", kMore, 0, 3},
        KeyCase{"EndApplicationMode", "\x1bOF", kMore, 0, 3},
        KeyCase{"PageDown", "\x1b[6~", kMore, 0, 4}, KeyCase{"ShiftTab", "\x1b[Z", kMore, 0, 3},
        KeyCase{"SequenceThenMore", "\x1b[Ab", kMore, 0, 3},

        // Linux console sequences.
        KeyCase{"LinuxF1", "\x1b[[A", kMore, 0, 4}, KeyCase{"LinuxF5", "\x1b[[E", kMore, 0, 4},
        KeyCase{"LinuxHome", "\x1b[1~", kMore, 0, 4},
        KeyCase{"LinuxF1ThenMore", "\x1b[[Ax", kMore, 0, 4},

        // rxvt's shifted editing keys end in '$'.
        KeyCase{"RxvtShiftInsert", "\x1b[2$", kMore, 0, 4},

        // Alt sends ESC before the key.
        KeyCase{"AltLetter",
                "\x1b"
                "x",
                kMore, 0, 2},
        KeyCase{"AltEnter", "\x1b\r", kMore, 0, 2}, KeyCase{"AltUtf8", "\x1b\xc3\xa9", kMore, 0, 3},
        KeyCase{"AltUp", "\x1b\x1b[A", kMore, 0, 4},
        KeyCase{"AltEscapeWaits", "\x1b\x1b", kMore, 0, kMoreNeeded},
        KeyCase{"AltEscape", "\x1b\x1b", kLast, 0, 2},
        KeyCase{"AltEscapeThenLetter", "\x1b\x1bq", kMore, 0, 2},

        // UTF-8: Latin-1 code points keep their code, others have none.
        KeyCase{"EAcute", "\xc3\xa9", kMore, 0xE9, 2},
        KeyCase{"NoBreakSpace", "\xc2\xa0", kMore, 0xA0, 2},
        KeyCase{"Euro", "\xe2\x82\xac", kMore, 0, 3},
        KeyCase{"Emoji", "\xf0\x9f\x98\x80", kMore, 0, 4},
        KeyCase{"EAcuteThenMore", "\xc3\xa9z", kMore, 0xE9, 2},
        KeyCase{"LeastTwoByte", "\xc2\x80", kMore, 0x80, 2},
        KeyCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", kMore, 0, 4},

        // Malformed UTF-8 has no code and is read whole, so that no byte of it
        // is left for the shell: overlong forms (a shorter one would hold the
        // code point), surrogates, and forms beyond U+10FFFF.
        KeyCase{"OverlongParenthesis", "\xe0\x80\xa9", kMore, 0, 3},
        KeyCase{"OverlongParenthesisFourBytes", "\xf0\x80\x80\xa9", kMore, 0, 4},
        KeyCase{"OverlongCapitalA", "\xe0\x81\x81", kMore, 0, 3},
        KeyCase{"OverlongEAcute", "\xe0\x83\xa9", kMore, 0, 3},
        KeyCase{"OverlongTwoByteA", "\xc1\x81", kMore, 0, 2},
        KeyCase{"OverlongTwoByteNul", "\xc0\x80", kMore, 0, 2},
        KeyCase{"OverlongEuro", "\xf0\x82\x82\xac", kMore, 0, 4},
        KeyCase{"FirstSurrogate", "\xed\xa0\x80", kMore, 0, 3},
        KeyCase{"LastSurrogate", "\xed\xbf\xbf", kMore, 0, 3},
        KeyCase{"BeyondLastCodePoint", "\xf4\x90\x80\x80", kMore, 0, 4},
        KeyCase{"BeyondWithLeadF7", "\xf7\xbf\xbf\xbf", kMore, 0, 4},
        KeyCase{"OverlongThenMore", "\xe0\x80\xa9)", kMore, 0, 3},
        KeyCase{"OverlongWaits", "\xe0\x80", kMore, 0, kMoreNeeded},
        KeyCase{"BeyondWaits", "\xf5\x80\x80", kMore, 0, kMoreNeeded},

        // Incomplete while more may follow.
        KeyCase{"CsiWaits", "\x1b[", kMore, 0, kMoreNeeded},
        KeyCase{"ParametersWait", "\x1b[1;5", kMore, 0, kMoreNeeded},
        KeyCase{"Ss3Waits", "\x1bO", kMore, 0, kMoreNeeded},
        KeyCase{"LinuxPrefixWaits", "\x1b[[", kMore, 0, kMoreNeeded},
        KeyCase{"AltCsiWaits", "\x1b\x1b[", kMore, 0, kMoreNeeded},
        KeyCase{"Utf8Waits", "\xe2\x82", kMore, 0, kMoreNeeded},
        KeyCase{"AltUtf8Waits", "\x1b\xc3", kMore, 0, kMoreNeeded},

        // Cut short: what came is one key.
        KeyCase{"AltBracket", "\x1b[", kLast, 0, 2}, KeyCase{"AltO", "\x1bO", kLast, 0, 2},
        KeyCase{"CutParameters", "\x1b[1;5", kLast, 0, 5},
        KeyCase{"CutLinuxPrefix", "\x1b[[", kLast, 0, 3},
        KeyCase{"CutUtf8", "\xe2\x82", kLast, 0, 2},
        // A lone lead byte is taken as a character of an 8-bit terminal.
        KeyCase{"Latin1Byte", "\xe9", kLast, 0xE9, 1},
        // So does one that only malformed forms start.
        KeyCase{"Latin1ByteC0", "\xc0", kLast, 0xC0, 1},
        KeyCase{"Latin1ByteF5", "\xf5", kLast, 0xF5, 1},
        KeyCase{"Latin1ByteC1ThenLetter", "\xc1x", kMore, 0xC1, 1},

        // Broken: the key ends before the byte that cannot belong to it.
        KeyCase{"ControlInsideSequence", "\x1b[1\x03", kMore, 0, 3},
        KeyCase{"EscapeInsideSequence", "\x1b[\x1b", kMore, 0, 2},
        KeyCase{"LeadThenAscii",
                "\xc3"
                "a",
                kMore, 0xC3, 1},
        KeyCase{"StrayContinuation", "\x80", kMore, 0x80, 1},
        KeyCase{"InvalidLead", "\xff", kMore, 0xFF, 1},

        KeyCase{"Nothing", "", kLast, 0, kMoreNeeded}),
    case_name<KeyCase>);

// Keys whose bytes may arrive one at a time: each must ask for more until its
// last byte and then give the same key as all at once.
struct SplitCase {
    const char* name;
    std::string bytes;
    Decoded what = Decoded::key;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyDecoderSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(KeyDecoderSplit, ByteByByteGivesTheSameKeyAsWhole) {
    const std::string& bytes = GetParam().bytes;
    const DecodedKey whole = decode(bytes, kMore);
    ASSERT_EQ(whole.used, bytes.size());
    for (std::size_t size = 1; size < bytes.size(); ++size) {
        EXPECT_EQ(decode(bytes.substr(0, size), kMore).what, Decoded::more_needed)
            << "after " << size << " bytes";
    }
    EXPECT_EQ(whole.what, GetParam().what);
    const DecodedKey followed = decode(bytes + "z", kMore);
    EXPECT_EQ(followed.what, whole.what);
    EXPECT_EQ(followed.used, whole.used);
    EXPECT_EQ(followed.code, whole.code);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyDecoderSplit,
    ::testing::Values(
        SplitCase{"Up", "\x1b[A"}, SplitCase{"F1", "\x1bOP"}, SplitCase{"F5", "\x1b[15~"},
        SplitCase{"CtrlUp", "\x1b[1;5A"}, SplitCase{"CtrlShiftF12", "\x1b[24;6~"},
        SplitCase{"LinuxF1", "\x1b[[A"}, SplitCase{"AltUp", "\x1b\x1b[A"},
        SplitCase{"AltF1", "\x1b\x1bOP"}, SplitCase{"EAcute", "\xc3\xa9"},
        SplitCase{"Euro", "\xe2\x82\xac"}, SplitCase{"Emoji", "\xf0\x9f\x98\x80"},
        SplitCase{"AltEuro", "\x1b\xe2\x82\xac"}, SplitCase{"OverlongParenthesis", "\xe0\x80\xa9"},
        SplitCase{"Surrogate", "\xed\xa0\x80"},
        SplitCase{"BeyondLastCodePoint", "\xf4\x90\x80\x80"},
        SplitCase{"OldestMouseReport", "\x1b[M !!", Decoded::report},
        SplitCase{"UrxvtMouseReport", "\x1b[32;10;5M", Decoded::report},
        SplitCase{"CursorPositionReport", "\x1b[24;1R", Decoded::report},
        SplitCase{"ModeReport", "\x1b[4;2$y", Decoded::report},
        SplitCase{"ModifiedF3", "\x1b[1;5R"}, SplitCase{"RxvtShiftInsert", "\x1b[2$"}),
    case_name<SplitCase>);

// Bytes a terminal sends on its own: reports and replies, which are no key,
// beside the keys that share a prefix with them. A reply of any length is
// only begun here (sequence_open, string_open): its reader follows it to its end.
struct ReportCase {
    const char* name;
    std::string bytes;
    bool more_may_follow;
    Decoded what;
    std::size_t used;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

class ReportTable : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTable, TellsReportsFromKeys) {
    const ReportCase& c = GetParam();
    const DecodedKey found = decode(c.bytes, c.more_may_follow);
    EXPECT_EQ(found.what, c.what);
    EXPECT_EQ(found.used, c.used);
    if (c.what == Decoded::key) {
        EXPECT_EQ(found.code, 0);
    }
}

constexpr Decoded kKey = Decoded::key;
constexpr Decoded kReport = Decoded::report;
constexpr Decoded kSequence = Decoded::sequence_open;
constexpr Decoded kString = Decoded::string_open;
constexpr Decoded kNeedsMore = Decoded::more_needed;

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportTable,
    ::testing::Values(
        // Mouse reports: the oldest form takes three bytes after ESC [ M.
        ReportCase{"OldestMouse", "\x1b[M !!q", kMore, kReport, 6},
        ReportCase{"OldestMouseHighCoordinates", "\x1b[M#\xff\xff", kMore, kReport, 6},
        ReportCase{"OldestMouseCut", "\x1b[M !", kLast, kReport, 5},
        ReportCase{"OldestMouseWaits", "\x1b[M !", kMore, kNeedsMore, 0},
        // ESC [ M alone, or before a control byte, is a key (F1 of SCO consoles).
        ReportCase{"BracketMAlone", "\x1b[M", kLast, kKey, 3},
        ReportCase{"BracketMWaits", "\x1b[M", kMore, kNeedsMore, 0},
        ReportCase{"BracketMThenEscape", "\x1b[M\x1b[A", kMore, kKey, 3},
        ReportCase{"SgrMouse", "\x1b[<0;12;5M", kMore, kSequence, 2},
        ReportCase{"SgrMouseRelease", "\x1b[<0;12;5m", kMore, kSequence, 2},
        ReportCase{"UrxvtMouse", "\x1b[32;12;5M", kMore, kReport, 10},
        ReportCase{"ModifiedKeypadKeyIsNoMouse", "\x1b[1;5M", kMore, kKey, 6},
        // Focus reports.
        ReportCase{"FocusIn", "\x1b[I", kMore, kReport, 3},
        ReportCase{"FocusOut", "\x1b[Oq", kMore, kReport, 3},
        ReportCase{"ModifiedIIsAKey", "\x1b[1;5I", kMore, kKey, 6},
        // Cursor position reports, but F3 with modifiers is a key.
        ReportCase{"CursorPosition", "\x1b[24;1R", kMore, kReport, 7},
        ReportCase{"CursorPositionRowOneFarRight", "\x1b[1;40R", kMore, kReport, 7},
        ReportCase{"ShiftF3", "\x1b[1;2R", kMore, kKey, 6},
        ReportCase{"CtrlAltShiftMetaF3", "\x1b[1;16R", kMore, kKey, 7},
        ReportCase{"PlainCsiR", "\x1b[R", kMore, kKey, 3},
        // Replies: private markers, intermediates, lower-case finals.
        ReportCase{"DeviceAttributes", "\x1b[?62;c", kMore, kSequence, 2},
        ReportCase{"SecondaryAttributes", "\x1b[>41;354;0c", kMore, kSequence, 2},
        ReportCase{"PrivateModeReport", "\x1b[?1;2$y", kMore, kSequence, 2},
        ReportCase{"PrivateMarkerWaitsForNothing", "\x1b[?", kMore, kSequence, 2},
        ReportCase{"AnsiModeReport", "\x1b[4;2$y", kMore, kReport, 7},
        ReportCase{"StatusReport", "\x1b[0n", kMore, kReport, 4},
        ReportCase{"WindowSizeReport", "\x1b[8;24;80t", kMore, kReport, 10},
        ReportCase{"TerminalParameters", "\x1b[2;1;1;112;112;1;0x", kMore, kReport, 20},
        ReportCase{"IntermediateSpace", "\x1b[1 q", kMore, kReport, 5},
        ReportCase{"LongerThanAnyKey", "\x1b[" + std::string(29, '1') + ";", kMore, kSequence, 2},
        ReportCase{"Ss3LongerThanAnyKey", "\x1bO" + std::string(30, '1'), kMore, kSequence, 2},
        ReportCase{"LongestKeyLength", "\x1b[" + std::string(29, '1') + "~", kMore, kKey, 32},
        // Keys in the same neighbourhood.
        ReportCase{"CsiU", "\x1b[97;5u", kMore, kKey, 7},
        ReportCase{"RxvtShiftRight", "\x1b[c", kMore, kKey, 3},
        ReportCase{"RxvtCtrlInsert", "\x1b[2^", kMore, kKey, 4},
        ReportCase{"ModifyOtherKeys", "\x1b[27;5;13~", kMore, kKey, 10},
        // Strings begin once a byte follows the introducer; alone it is Alt
        // with that key.
        ReportCase{"OperatingSystemCommand", "\x1b]11;rgb:0/0/0\x07", kMore, kString, 2},
        ReportCase{"DeviceControlString", "\x1bP1$r0m\x1b\\", kMore, kString, 2},
        ReportCase{"StartOfString", "\x1bXa", kMore, kString, 2},
        ReportCase{"PrivacyMessage", "\x1b^a", kMore, kString, 2},
        ReportCase{"ApplicationCommand", "\x1b_G", kMore, kString, 2},
        ReportCase{"AltRightBracket", "\x1b]", kLast, kKey, 2},
        ReportCase{"AltShiftP", "\x1bP", kLast, kKey, 2},
        ReportCase{"AltShiftX", "\x1bX", kLast, kKey, 2},
        ReportCase{"AltCaret", "\x1b^", kLast, kKey, 2},
        ReportCase{"AltUnderscore", "\x1b_", kLast, kKey, 2},
        ReportCase{"IntroducerWaits", "\x1bP", kMore, kNeedsMore, 0},
        // Alt+Escape before a report: the report is read after it.
        ReportCase{"AltEscapeThenFocus", "\x1b\x1b[I", kMore, kKey, 2},
        ReportCase{"AltEscapeThenReply", "\x1b\x1b[?1c", kMore, kKey, 2}),
    case_name<ReportCase>);

}  // namespace
}  // namespace bubblesort
