// The input parser's table: bytes, what follows them, and what they are:
// a key with its code, a report, more needed, or part of a reply, and how
// many bytes it ends at.
#include "console/input_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_name.hpp"

namespace bubblesort {
namespace {

using testing::case_name;

// Returns what a fresh parser finds at the start of text's first size bytes
// (all of them unless size is given), given what follows.
ParsedInput parse(const std::string& text, Follows follows, std::size_t size = std::string::npos) {
    bubblesort::InputParser parser;
    return parser.parse(reinterpret_cast<const unsigned char*>(text.data()),
                        std::min(size, text.size()), follows);
}

struct InputCase {
    const char* name;
    std::string bytes;
    Follows follows;
    Parsed what;
    int code;
    std::size_t used;
    std::size_t given = std::string::npos;  // the size passed, when less than the bytes held
};

class InputParser : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputParser, TellsWhatTheBytesAreAndWhereTheyEnd) {
    const InputCase& c = GetParam();
    const ParsedInput found = parse(c.bytes, c.follows, c.given);
    EXPECT_EQ(found.what, c.what);
    EXPECT_EQ(found.used, c.used);
    EXPECT_EQ(found.code, c.code);
}

// What follows the bytes: more already there, perhaps more within the
// pause, or nothing (the pause has passed).
constexpr Follows kMore = Follows::now;
constexpr Follows kLater = Follows::within_pause;
constexpr Follows kLast = Follows::nothing;

constexpr Parsed kKey = Parsed::key;
constexpr Parsed kReport = Parsed::report;
constexpr Parsed kReplyPart = Parsed::reply_part;
constexpr Parsed kNeedsMore = Parsed::more_needed;

INSTANTIATE_TEST_SUITE_P(
    Keys, InputParser,
    ::testing::Values(
        // Character keys are their own code.
        InputCase{"Letter", "a", kMore, kKey, 'a', 1},
        InputCase{"Capital", "Q", kMore, kKey, 'Q', 1},
        InputCase{"Digit", "7", kMore, kKey, '7', 1}, InputCase{"Space", " ", kMore, kKey, 32, 1},
        InputCase{"Tilde", "~", kMore, kKey, '~', 1},
        InputCase{"EnterAsCarriageReturn", "\r", kMore, kKey, 13, 1},
        InputCase{"CtrlJ", "\n", kMore, kKey, 10, 1}, InputCase{"Tab", "\t", kMore, kKey, 9, 1},
        InputCase{"BackspaceAsDel", "\x7f", kMore, kKey, 8, 1},
        InputCase{"BackspaceAsBs", "\b", kMore, kKey, 8, 1},
        InputCase{"CtrlC", "\x03", kMore, kKey, 3, 1},
        InputCase{"CtrlZ", "\x1a", kMore, kKey, 26, 1},
        InputCase{"CtrlSpace", std::string(1, '\0'), kMore, kKey, 0, 1},
        InputCase{"LetterThenMore", "ab", kMore, kKey, 'a', 1},

        // Escape alone is only known once nothing more follows.
        InputCase{"EscapeWaits", "\x1b", kMore, kNeedsMore, 0, 0},
        InputCase{"EscapeAlone", "\x1b", kLast, kKey, 27, 1},

        // xterm sequences.
        InputCase{"Up", "\x1b[A", kMore, kKey, 0, 3},
        InputCase{"Left", "\x1b[D", kMore, kKey, 0, 3},
        InputCase{"UpApplicationMode", "\x1bOA", kMore, kKey, 0, 3},
        InputCase{"F1", "\x1bOP", kMore, kKey, 0, 3}, InputCase{"F4", "\x1bOS", kMore, kKey, 0, 3},
        InputCase{"F5", "\x1b[15~", kMore, kKey, 0, 5},
        InputCase{"F12", "\x1b[24~", kMore, kKey, 0, 5},
        InputCase{"CtrlShiftF12", "\x1b[24;6~", kMore, kKey, 0, 7},
        InputCase{"ShiftF1", "\x1b[1;2P", kMore, kKey, 0, 6},
        InputCase{"CtrlUp", "\x1b[1;5A", kMore, kKey, 0, 6},
        InputCase{"Insert", "\x1b[2~", kMore, kKey, 0, 4},
        InputCase{"ShiftDelete", "\x1b[3;2~", kMore, kKey, 0, 6},
        InputCase{"Home", "\x1b[H", kMore, kKey, 0, 3},
        InputCase{"EndApplicationMode", "\x1bOF", kMore, kKey, 0, 3},
        InputCase{"PageDown", "\x1b[6~", kMore, kKey, 0, 4},
        InputCase{"PageUp", "\x1b[5~", kMore, kKey, 0, 4},
        InputCase{"Delete", "\x1b[3~", kMore, kKey, 0, 4},
        InputCase{"CtrlShiftRight", "\x1b[1;6C", kMore, kKey, 0, 6},
        InputCase{"ShiftTab", "\x1b[Z", kMore, kKey, 0, 3},
        InputCase{"SequenceThenMore", "\x1b[Ab", kMore, kKey, 0, 3},
        // SS3 ends at its final byte or at $, and before a byte that cannot
        // belong to it.
        InputCase{"Ss3EndedByDollar", "\x1bO2$", kMore, kKey, 0, 4},
        InputCase{"Ss3CutByAControl", "\x1bO\r", kMore, kKey, 0, 2},

        // Linux console sequences.
        InputCase{"LinuxF1", "\x1b[[A", kMore, kKey, 0, 4},
        InputCase{"LinuxF5", "\x1b[[E", kMore, kKey, 0, 4},
        InputCase{"LinuxHome", "\x1b[1~", kMore, kKey, 0, 4},
        InputCase{"LinuxF1ThenMore", "\x1b[[Ax", kMore, kKey, 0, 4},
        // Around A to E, ESC [ [ is SCO's F42 and the byte after it is not its end.
        InputCase{"BelowLinuxF1", "\x1b[[@", kMore, kKey, 0, 3},
        InputCase{"AboveLinuxF5", "\x1b[[F", kMore, kKey, 0, 3},

        // rxvt's shifted editing keys end in '$'.
        InputCase{"RxvtShiftInsert", "\x1b[2$", kMore, kKey, 0, 4},

        // Alt sends ESC before the key.
        InputCase{"AltLetter",
                  "\x1b"
                  "x",
                  kMore, kKey, 0, 2},
        InputCase{"AltEnter", "\x1b\r", kMore, kKey, 0, 2},
        InputCase{"AltUtf8", "\x1b\xc3\xa9", kMore, kKey, 0, 3},
        InputCase{"AltUp", "\x1b\x1b[A", kMore, kKey, 0, 4},
        InputCase{"AltEscapeWaits", "\x1b\x1b", kMore, kNeedsMore, 0, 0},
        InputCase{"AltEscape", "\x1b\x1b", kLast, kKey, 0, 2},
        InputCase{"AltEscapeThenLetter", "\x1b\x1bq", kMore, kKey, 0, 2},
        InputCase{"AltCtrlSpace", std::string("\x1b\0", 2), kMore, kKey, 0, 2},

        // UTF-8: Latin-1 code points keep their code, others have none.
        InputCase{"EAcute", "\xc3\xa9", kMore, kKey, 0xE9, 2},
        InputCase{"NoBreakSpace", "\xc2\xa0", kMore, kKey, 0xA0, 2},
        InputCase{"Euro", "\xe2\x82\xac", kMore, kKey, 0, 3},
        InputCase{"Emoji", "\xf0\x9f\x98\x80", kMore, kKey, 0, 4},
        InputCase{"EAcuteThenMore", "\xc3\xa9z", kMore, kKey, 0xE9, 2},
        InputCase{"LeastTwoByte", "\xc2\x80", kMore, kKey, 0x80, 2},
        InputCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", kMore, kKey, 0, 4},
        // The edges of each form: the last lead of two and of three bytes,
        // the last Latin-1 character and the first beyond it, one whose low
        // byte would be a Latin-1 code (U+04C0), and a stray continuation
        // byte after a character, which is not part of it.
        InputCase{"LastTwoByteLead", "\xdf\xbf", kMore, kKey, 0, 2},
        InputCase{"LastThreeByteLead", "\xef\xbf\xbf", kMore, kKey, 0, 3},
        InputCase{"LastLatin1", "\xc3\xbf", kMore, kKey, 0xFF, 2},
        InputCase{"FirstBeyondLatin1", "\xc4\x80", kMore, kKey, 0, 2},
        InputCase{"BeyondLatin1WithALatin1LowByte", "\xd3\x80", kMore, kKey, 0, 2},
        InputCase{"CharacterThenStrayContinuation", "\xc3\xa9\x80", kMore, kKey, 0xE9, 2},

        // Malformed UTF-8 has no code and is read whole, so that no byte of it
        // is left for the shell: overlong forms (a shorter one would hold the
        // code point), surrogates, and forms beyond U+10FFFF.
        InputCase{"OverlongParenthesis", "\xe0\x80\xa9", kMore, kKey, 0, 3},
        InputCase{"OverlongParenthesisFourBytes", "\xf0\x80\x80\xa9", kMore, kKey, 0, 4},
        InputCase{"OverlongCapitalA", "\xe0\x81\x81", kMore, kKey, 0, 3},
        InputCase{"OverlongEAcute", "\xe0\x83\xa9", kMore, kKey, 0, 3},
        InputCase{"OverlongTwoByteA", "\xc1\x81", kMore, kKey, 0, 2},
        InputCase{"OverlongTwoByteNul", "\xc0\x80", kMore, kKey, 0, 2},
        InputCase{"OverlongTwoByteDelete", "\xc1\xbf", kMore, kKey, 0, 2},
        InputCase{"OverlongEuro", "\xf0\x82\x82\xac", kMore, kKey, 0, 4},
        InputCase{"FirstSurrogate", "\xed\xa0\x80", kMore, kKey, 0, 3},
        InputCase{"LastSurrogate", "\xed\xbf\xbf", kMore, kKey, 0, 3},
        InputCase{"BeyondLastCodePoint", "\xf4\x90\x80\x80", kMore, kKey, 0, 4},
        InputCase{"BeyondWithLeadF7", "\xf7\xbf\xbf\xbf", kMore, kKey, 0, 4},
        InputCase{"OverlongThenMore", "\xe0\x80\xa9)", kMore, kKey, 0, 3},
        InputCase{"OverlongWaits", "\xe0\x80", kMore, kNeedsMore, 0, 0},
        InputCase{"BeyondWaits", "\xf5\x80\x80", kMore, kNeedsMore, 0, 0},

        // Incomplete while more may follow.
        InputCase{"CsiWaits", "\x1b[", kMore, kNeedsMore, 0, 0},
        InputCase{"ParametersWait", "\x1b[1;5", kMore, kNeedsMore, 0, 0},
        InputCase{"Ss3Waits", "\x1bO", kMore, kNeedsMore, 0, 0},
        InputCase{"LinuxPrefixWaits", "\x1b[[", kMore, kNeedsMore, 0, 0},
        InputCase{"AltCsiWaits", "\x1b\x1b[", kMore, kNeedsMore, 0, 0},
        InputCase{"Utf8Waits", "\xe2\x82", kMore, kNeedsMore, 0, 0},
        InputCase{"AltUtf8Waits", "\x1b\xc3", kMore, kNeedsMore, 0, 0},

        // Cut short: what came is one key.
        InputCase{"AltBracket", "\x1b[", kLast, kKey, 0, 2},
        InputCase{"AltO", "\x1bO", kLast, kKey, 0, 2},
        InputCase{"CutParameters", "\x1b[1;5", kLast, kKey, 0, 5},
        InputCase{"CutLinuxPrefix", "\x1b[[", kLast, kKey, 0, 3},
        InputCase{"CutUtf8", "\xe2\x82", kLast, kKey, 0, 2},
        // A lone lead byte is taken as a character of an 8-bit terminal.
        InputCase{"Latin1Byte", "\xe9", kLast, kKey, 0xE9, 1},
        // So does one that only malformed forms start.
        InputCase{"Latin1ByteC0", "\xc0", kLast, kKey, 0xC0, 1},
        InputCase{"Latin1ByteF5", "\xf5", kLast, kKey, 0xF5, 1},
        InputCase{"Latin1ByteC1ThenLetter", "\xc1x", kMore, kKey, 0xC1, 1},

        // Broken: the key ends before the byte that cannot belong to it.
        InputCase{"ControlInsideSequence", "\x1b[1\x03", kMore, kKey, 0, 3},
        InputCase{"EscapeInsideSequence", "\x1b[\x1b", kMore, kKey, 0, 2},
        InputCase{"LeadThenAscii",
                  "\xc3"
                  "a",
                  kMore, kKey, 0xC3, 1},
        InputCase{"StrayContinuation", "\x80", kMore, kKey, 0x80, 1},
        InputCase{"InvalidLead", "\xff", kMore, kKey, 0xFF, 1},
        InputCase{"LastContinuationByte", "\xbf\x80", kMore, kKey, 0xBF, 1},
        InputCase{"FirstLeadOfNoForm", "\xf8\x88\x80\x80", kMore, kKey, 0xF8, 1},
        // The byte classes of a control sequence at their edges: @ is the
        // lowest final; DEL, 0x1F and an 8-bit byte belong to none; ? after
        // the first parameter is a parameter, not a private marker.
        InputCase{"AtIsAFinal", "\x1b[@", kMore, kKey, 0, 3},
        InputCase{"DeleteInsideSequence", "\x1b[1\x7f", kMore, kKey, 0, 3},
        InputCase{"UnitSeparatorInsideSequence", "\x1b[1\x1f", kMore, kKey, 0, 3},
        InputCase{"EightBitByteInsideSequence", "\x1b[1\xc3\xa9", kMore, kKey, 0, 3},
        InputCase{"QuestionMarkAfterAParameter", "\x1b[1?~", kMore, kKey, 0, 5},
        // Only the bytes given are read, whatever lies after them.
        InputCase{"Utf8BeyondTheSizeGiven", "\xc3\xa9", kLast, kKey, 0xC3, 1, 1},
        InputCase{"CsiBeyondTheSizeGiven",
                  "\x9b"
                  "A",
                  kLater, kKey, 0x9B, 1, 1},

        InputCase{"Nothing", "", kLast, kNeedsMore, 0, 0},
        // With none there yet, a key waits the same as with more there.
        InputCase{"EscapeWaitsForThePause", "\x1b", kLater, kNeedsMore, 0, 0},
        InputCase{"CsiWaitsForThePause", "\x1b[1;", kLater, kNeedsMore, 0, 0},
        InputCase{"Utf8WaitsForThePause", "\xc3", kLater, kNeedsMore, 0, 0}),
    case_name<InputCase>);

// Bytes a terminal sends on its own: reports and replies, which are no key,
// beside the keys that share a prefix with them.
INSTANTIATE_TEST_SUITE_P(
    Reports, InputParser,
    ::testing::Values(
        // Mouse reports: the oldest form takes three bytes after ESC [ M.
        InputCase{"OldestMouse", "\x1b[M !!q", kMore, kReport, 0, 6},
        InputCase{"OldestMouseHighCoordinates", "\x1b[M#\xff\xff", kMore, kReport, 0, 6},
        InputCase{"OldestMouseCut", "\x1b[M !", kLast, kReport, 0, 5},
        InputCase{"OldestMouseWaits", "\x1b[M !", kMore, kNeedsMore, 0, 0},
        // ESC [ M alone, or before a control byte, is a key (F1 of SCO consoles).
        InputCase{"BracketMAlone", "\x1b[M", kLast, kKey, 0, 3},
        InputCase{"BracketMWaits", "\x1b[M", kMore, kNeedsMore, 0, 0},
        // st's Ctrl+Delete is ESC [ M alone: with no byte there after it
        // without waiting, it is a key, and a key typed after it is not taken
        // for the rest of a report. Once the report's first byte came with
        // it, the rest may follow within the pause.
        InputCase{"StCtrlDelete", "\x1b[M", kLater, kKey, 0, 3},
        InputCase{"OldestMouseWhole", "\x1b[M !!", kLater, kReport, 0, 6},
        InputCase{"OldestMouseRestWithinThePause", "\x1b[M !", kLater, kNeedsMore, 0, 0},
        InputCase{"BracketMThenEscape", "\x1b[M\x1b[A", kMore, kKey, 0, 3},
        InputCase{"BracketMThenUnitSeparator", "\x1b[M\x1f!!", kMore, kKey, 0, 3},
        InputCase{"SgrMouse", "\x1b[<0;12;5M", kMore, kReport, 0, 10},
        InputCase{"SgrMouseRelease", "\x1b[<0;12;5m", kMore, kReport, 0, 10},
        InputCase{"UrxvtMouse", "\x1b[32;12;5M", kMore, kReport, 0, 10},
        InputCase{"ModifiedKeypadKeyIsNoMouse", "\x1b[1;5M", kMore, kKey, 0, 6},
        // Focus reports.
        InputCase{"FocusIn", "\x1b[I", kMore, kReport, 0, 3},
        InputCase{"FocusOut", "\x1b[Oq", kMore, kReport, 0, 3},
        InputCase{"ModifiedIIsAKey", "\x1b[1;5I", kMore, kKey, 0, 6},
        // Cursor position reports, but F3 with modifiers is a key.
        InputCase{"CursorPosition", "\x1b[24;1R", kMore, kReport, 0, 7},
        InputCase{"CursorPositionRowOneFarRight", "\x1b[1;40R", kMore, kReport, 0, 7},
        InputCase{"ShiftF3", "\x1b[1;2R", kMore, kKey, 0, 6},
        InputCase{"CtrlAltShiftMetaF3", "\x1b[1;16R", kMore, kKey, 0, 7},
        InputCase{"PlainCsiR", "\x1b[R", kMore, kKey, 0, 3},
        // The edges of the rule: column 1 and 17 in row 1, row 2, the digits
        // 0 and 9, a column beyond any machine number (2^64 + 2), and fields
        // that are no number (empty, or with a colon) or one too many.
        InputCase{"CursorAtHome", "\x1b[1;1R", kMore, kReport, 0, 6},
        InputCase{"CursorRowOneColumn17", "\x1b[1;17R", kMore, kReport, 0, 7},
        InputCase{"CursorRowTwoColumnTwo", "\x1b[2;2R", kMore, kReport, 0, 6},
        InputCase{"CursorWithANineAndAZero", "\x1b[19;80R", kMore, kReport, 0, 8},
        InputCase{"CursorColumnBeyondAnyNumber", "\x1b[1;18446744073709551618R", kMore, kReport, 0,
                  25},
        InputCase{"CsiREmptyField", "\x1b[;5R", kMore, kKey, 0, 5},
        InputCase{"CsiRColonField", "\x1b[24;1:R", kMore, kKey, 0, 8},
        InputCase{"CsiRThreeNumbers", "\x1b[1;1;1R", kMore, kKey, 0, 8},
        // Replies: private markers, intermediates, lower-case finals.
        InputCase{"DeviceAttributes", "\x1b[?62;c", kMore, kReport, 0, 7},
        InputCase{"SecondaryAttributes", "\x1b[>41;354;0c", kMore, kReport, 0, 12},
        InputCase{"PrivateModeReport", "\x1b[?1;2$y", kMore, kReport, 0, 8},
        InputCase{"PrivateMarkerBeginsAReply", "\x1b[?", kMore, kReplyPart, 0, 3},
        InputCase{"AnsiModeReport", "\x1b[4;2$y", kMore, kReport, 0, 7},
        InputCase{"StatusReport", "\x1b[0n", kMore, kReport, 0, 4},
        InputCase{"WindowSizeReport", "\x1b[8;24;80t", kMore, kReport, 0, 10},
        InputCase{"TerminalParameters", "\x1b[2;1;1;112;112;1;0x", kMore, kReport, 0, 20},
        InputCase{"PrivateModeSet", "\x1b[?25h", kMore, kReport, 0, 6},
        InputCase{"IntermediateSpace", "\x1b[1 q", kMore, kReport, 0, 5},
        InputCase{"IntermediateSlash", "\x1b[1/A", kMore, kReport, 0, 5},
        InputCase{"LongerThanAnyKey", "\x1b[" + std::string(29, '1') + ";", kMore, kReplyPart, 0,
                  32},
        InputCase{"Ss3LongerThanAnyKey", "\x1bO" + std::string(30, '1'), kMore, kReplyPart, 0, 32},
        InputCase{"Ss3LongestKeyLength", "\x1bO" + std::string(29, '1') + "P", kMore, kKey, 0, 32},
        InputCase{"LongestKeyLength", "\x1b[" + std::string(29, '1') + "~", kMore, kKey, 0, 32},
        // Keys in the same neighbourhood.
        InputCase{"CsiU", "\x1b[97;5u", kMore, kKey, 0, 7},
        InputCase{"RxvtShiftRight", "\x1b[c", kMore, kKey, 0, 3},
        InputCase{"RxvtCtrlInsert", "\x1b[2^", kMore, kKey, 0, 4},
        InputCase{"ModifyOtherKeys", "\x1b[27;5;13~", kMore, kKey, 0, 10},
        // The finals beside those of the reports, in the reports' forms.
        InputCase{"BesideFocusOut", "\x1b[N", kMore, kKey, 0, 3},
        InputCase{"BesideUrxvtMouseL", "\x1b[32;12;5L", kMore, kKey, 0, 10},
        InputCase{"BesideUrxvtMouseN", "\x1b[32;12;5N", kMore, kKey, 0, 10},
        InputCase{"BesideCursorPositionQ", "\x1b[2;2Q", kMore, kKey, 0, 6},
        InputCase{"BesideCursorPositionS", "\x1b[2;2S", kMore, kKey, 0, 6},
        InputCase{"BesideLinuxPrefix", "\x1b[\\", kMore, kKey, 0, 3},
        InputCase{"BesideDeviceAttributesB", "\x1b[1b", kMore, kKey, 0, 4},
        InputCase{"BesideDeviceAttributesD", "\x1b[1d", kMore, kKey, 0, 4},
        InputCase{"BesideDeviceStatus", "\x1b[1o", kMore, kKey, 0, 4},
        InputCase{"BesideWindowReport", "\x1b[1s", kMore, kKey, 0, 4},
        InputCase{"BesideTerminalParametersW", "\x1b[1w", kMore, kKey, 0, 4},
        InputCase{"BesideTerminalParametersY", "\x1b[1y", kMore, kKey, 0, 4},
        // st's keys: set and reset mode (ESC [ 4 h, ESC [ 4 l) and the
        // erase and insert forms are keys, since no terminal replies with them.
        InputCase{"StInsert", "\x1b[4h", kMore, kKey, 0, 4},
        InputCase{"StShiftInsert", "\x1b[4l", kMore, kKey, 0, 4},
        InputCase{"StCtrlInsert", "\x1b[L", kMore, kKey, 0, 3},
        InputCase{"StDelete", "\x1b[P", kMore, kKey, 0, 3},
        InputCase{"StShiftDelete", "\x1b[2K", kMore, kKey, 0, 4},
        InputCase{"StShiftHome", "\x1b[2J", kMore, kKey, 0, 4},
        InputCase{"StCtrlEnd", "\x1b[J", kMore, kKey, 0, 3},
        InputCase{"StShiftEnd", "\x1b[K", kMore, kKey, 0, 3},
        InputCase{"StAltBackspace", "\x1b\x7f", kMore, kKey, 0, 2},
        // Strings begin once a byte follows the introducer; alone it is Alt
        // with that key.
        InputCase{"OperatingSystemCommand", "\x1b]11;rgb:0/0/0\x07", kMore, kReport, 0, 15},
        InputCase{"DeviceControlString", "\x1bP1$r0m\x1b\\", kMore, kReport, 0, 9},
        InputCase{"StartOfString", "\x1bXa", kMore, kReplyPart, 0, 3},
        InputCase{"PrivacyMessage", "\x1b^a", kMore, kReplyPart, 0, 3},
        InputCase{"ApplicationCommand", "\x1b_G", kMore, kReplyPart, 0, 3},
        InputCase{"AltRightBracket", "\x1b]", kLast, kKey, 0, 2},
        InputCase{"AltShiftP", "\x1bP", kLast, kKey, 0, 2},
        InputCase{"AltShiftX", "\x1bX", kLast, kKey, 0, 2},
        InputCase{"AltCaret", "\x1b^", kLast, kKey, 0, 2},
        InputCase{"AltUnderscore", "\x1b_", kLast, kKey, 0, 2},
        InputCase{"IntroducerWaits", "\x1bP", kMore, kNeedsMore, 0, 0},
        // A string runs to its terminator: ESC \, or BEL for a command
        // alone; an ESC before anything else ends it and begins what follows.
        InputCase{"BellEndsOnlyACommand",
                  "\x1bPa\x07"
                  "b\x1b\\c",
                  kMore, kReport, 0, 7},
        InputCase{"BellEndsACommand",
                  "\x1b]0;t\x07"
                  "c",
                  kMore, kReport, 0, 6},
        InputCase{"StringCutByAKey", "\x1b]0;t\x1b[A", kMore, kReport, 0, 5},
        InputCase{"StringWaitsAfterItsEscape", "\x1b]0;t\x1b", kMore, kReplyPart, 0, 5},
        InputCase{"StringCutAfterItsEscape", "\x1b]0;t\x1b", kLast, kReport, 0, 6},
        InputCase{"StringCut", "\x1b_Gi", kLast, kReport, 0, 4},
        // BEL ends none of the other strings.
        InputCase{"BellGoesOnInStartOfString",
                  "\x1bXa\x07"
                  "b\x1b\\c",
                  kMore, kReport, 0, 7},
        InputCase{"BellGoesOnInPrivacyMessage",
                  "\x1b^a\x07"
                  "b\x1b\\c",
                  kMore, kReport, 0, 7},
        InputCase{"BellGoesOnInApplicationCommand",
                  "\x1b_a\x07"
                  "b\x1b\\c",
                  kMore, kReport, 0, 7},
        // A reply's control sequence ends at its final byte, or before a
        // byte that cannot belong to it.
        InputCase{"ReplyCutByAControl", "\x1b[?1\x03", kMore, kReport, 0, 4},
        InputCase{"ReplyCutByUnitSeparator", "\x1b[?1\x1f", kMore, kReport, 0, 4},
        InputCase{"ReplyCutByDelete", "\x1b[?1\x7f", kMore, kReport, 0, 4},
        InputCase{"ReplyCutByAnEightBitByte", "\x1b[?1\xc3\xa9", kMore, kReport, 0, 4},
        InputCase{"ReplyCut", "\x1b[?1;2", kLast, kReport, 0, 6},
        // Escape before a report, whose ESC is the second: the report is read after it.
        InputCase{"EscapeThenFocus", "\x1b\x1b[I", kMore, kKey, 27, 1},
        InputCase{"EscapeThenReply", "\x1b\x1b[?1c", kMore, kKey, 27, 1}),
    case_name<InputCase>);

// An intermediate byte makes a control sequence a reply's, whole or cut
// short: cut short by the pause or by a byte that cannot belong to it, it is
// a reply that ended, no key. Digits and $ (rxvt's Shift with an editing
// key) stay a key.
INSTANTIATE_TEST_SUITE_P(
    IntermediateCutShort, InputParser,
    ::testing::Values(InputCase{"Waits", "\x1b[%", kMore, kNeedsMore, 0, 0},
                      InputCase{"WaitsForThePause", "\x1b[%", kLater, kNeedsMore, 0, 0},
                      InputCase{"Cut", "\x1b[%", kLast, kReport, 0, 3},
                      InputCase{"ModeReportCutBeforeItsFinal", "\x1b[4;2$", kLast, kReport, 0, 6},
                      InputCase{"CutByAControl", "\x1b[1 \r", kMore, kReport, 0, 4},
                      InputCase{"EightBitCut", "\x9b/", kLast, kReport, 0, 2},
                      InputCase{"RxvtShiftInsertCut", "\x1b[2$", kLast, kKey, 0, 4}),
    case_name<InputCase>);

// Sequences of the form a keyboard sends: a lower-case final without
// parameters, and the function keys that end in z or q with them.
INSTANTIATE_TEST_SUITE_P(
    KeyboardForms, InputParser,
    ::testing::Values(
        // The BSD console's (and SCO's) keys without parameters, letters or not.
        InputCase{"BsdConsoleE", "\x1b[e", kMore, kKey, 0, 3},
        InputCase{"BsdConsoleZ", "\x1b[z", kMore, kKey, 0, 3},
        InputCase{"BsdConsoleGraveAccent", "\x1b[`", kMore, kKey, 0, 3},
        InputCase{"BsdConsoleOpeningBrace", "\x1b[{", kMore, kKey, 0, 3},
        InputCase{"BsdConsoleN", "\x1b[n", kMore, kKey, 0, 3},
        InputCase{"BsdConsoleT", "\x1b[t", kMore, kKey, 0, 3},
        InputCase{"BsdConsoleX", "\x1b[x", kMore, kKey, 0, 3},
        InputCase{"BsdConsoleM", "\x1b[m", kMore, kKey, 0, 3},
        // The Sun and SCO function keys, and IBM's.
        InputCase{"SunF1", "\x1b[224z", kMore, kKey, 0, 6},
        InputCase{"SunF12", "\x1b[235z", kMore, kKey, 0, 6},
        InputCase{"SunInsert", "\x1b[2z", kMore, kKey, 0, 4},
        InputCase{"IbmF1", "\x1b[001q", kMore, kKey, 0, 6},
        InputCase{"RxvtShiftUpWithParameters", "\x1b[1;2a", kMore, kKey, 0, 6},
        // SCO's F42 is ESC [ [ alone: with no byte there after it without
        // waiting it is a key, and a byte after it other than A to E is
        // not its end.
        InputCase{"ScoF42", "\x1b[[", kLater, kKey, 0, 3},
        InputCase{"ScoF42Cut", "\x1b[[", kLast, kKey, 0, 3},
        InputCase{"ScoF42ThenLetter", "\x1b[[q", kMore, kKey, 0, 3},
        InputCase{"LinuxF5AfterScoF42Form", "\x1b[[E", kMore, kKey, 0, 4},
        // The lower-case replies terminals send, with their parameters.
        InputCase{"DeviceStatusMalfunction", "\x1b[3n", kMore, kReport, 0, 4},
        InputCase{"WindowDeiconified", "\x1b[1t", kMore, kReport, 0, 4},
        InputCase{"WindowPosition", "\x1b[3;10;20t", kMore, kReport, 0, 10},
        InputCase{"RenditionReport", "\x1b[0;1;31m", kMore, kReport, 0, 9},
        InputCase{"UnmarkedDeviceAttributes", "\x1b[6c", kMore, kReport, 0, 4},
        InputCase{"TerminalParametersShort", "\x1b[3x", kMore, kReport, 0, 4}),
    case_name<InputCase>);

// The 8-bit forms of the introducers: with the rest of the sequence there
// at once, read as the 7-bit form; alone, a key with its own code.
INSTANTIATE_TEST_SUITE_P(
    EightBit, InputParser,
    ::testing::Values(InputCase{"Up",
                                "\x9b"
                                "A",
                                kMore, kKey, 0, 2},
                      InputCase{"F1",
                                "\x8f"
                                "P",
                                kMore, kKey, 0, 2},
                      InputCase{"F5",
                                "\x9b"
                                "15~",
                                kMore, kKey, 0, 4},
                      InputCase{"CtrlUp",
                                "\x9b"
                                "1;5A",
                                kLater, kKey, 0, 5},
                      InputCase{"UpThenLetter",
                                "\x9b"
                                "Aq",
                                kMore, kKey, 0, 2},
                      InputCase{"ParametersWait",
                                "\x9b"
                                "1;",
                                kLater, kNeedsMore, 0, 0},
                      InputCase{"ParametersCut",
                                "\x9b"
                                "1;",
                                kLast, kKey, 0, 3},
                      InputCase{"CsiWaitsForWhatCameWithIt", "\x9b", kMore, kNeedsMore, 0, 0},
                      InputCase{"CsiAlone", "\x9b", kLater, kKey, 0x9B, 1},
                      InputCase{"CsiCut", "\x9b", kLast, kKey, 0x9B, 1},
                      InputCase{"Ss3Alone", "\x8f", kLater, kKey, 0x8F, 1},
                      InputCase{"CommandAlone", "\x9d", kLast, kKey, 0x9D, 1},
                      InputCase{"CsiBeforeAControl", "\x9b\r", kMore, kKey, 0x9B, 1},
                      // The bytes that go on a sequence are 0x20 to 0x7E.
                      InputCase{"CsiBeforeUnitSeparator", "\x9b\x1f", kMore, kKey, 0x9B, 1},
                      InputCase{"CsiBeforeSpace", "\x9b q", kMore, kReport, 0, 3},
                      InputCase{"CsiBeforeTilde", "\x9b~", kMore, kKey, 0, 2},
                      InputCase{"CsiBeforeDelete", "\x9b\x7f", kMore, kKey, 0x9B, 1},
                      InputCase{"CsiBeforeEscape", "\x9b\x1b[A", kMore, kKey, 0x9B, 1},
                      InputCase{"CsiBeforeUtf8", "\x9b\xc3\xa9", kMore, kKey, 0x9B, 1},
                      InputCase{"OtherC1Byte",
                                "\x85"
                                "A",
                                kMore, kKey, 0x85, 1},
                      InputCase{"DeviceAttributes", "\x9b?62c", kMore, kReport, 0, 5},
                      InputCase{"FocusIn", "\x9bIq", kMore, kReport, 0, 2},
                      InputCase{"OldestMouse", "\x9bM !!", kMore, kReport, 0, 5},
                      InputCase{"CommandByBell",
                                "\x9d"
                                "11;rgb:0/0/0\x07",
                                kMore, kReport, 0, 14},
                      InputCase{"StatusByTerminator",
                                "\x90"
                                "1$r0m\x9c"
                                "q",
                                kMore, kReport, 0, 7},
                      InputCase{"StringBegins",
                                "\x90"
                                "1",
                                kMore, kReplyPart, 0, 2},
                      // In a string begun by ESC the byte 0x9C is text, as in the UTF-8 of
                      // a title (U+015C, C5 9C).
                      InputCase{"TerminatorIsTextIn7BitString", "\x1b]l\xc5\x9c\x1b\\", kMore,
                                kReport, 0, 7}),
    case_name<InputCase>);

// A bracketed paste is one key, its first character; its markers are no key.
INSTANTIATE_TEST_SUITE_P(
    Paste, InputParser,
    ::testing::Values(
        InputCase{"IsItsFirstCharacter", "\x1b[200~xyz\x1b[201~", kMore, kKey, 'x', 7},
        InputCase{"OfALatin1Character", "\x1b[200~\xc3\xa9t\x1b[201~", kMore, kKey, 0xE9, 8},
        InputCase{"OfAnEmoji", "\x1b[200~\xf0\x9f\x98\x80\x1b[201~", kMore, kKey, 0, 10},
        InputCase{"OfEnter", "\x1b[200~\r", kLast, kKey, 13, 7},
        InputCase{"StartingWithEscape", "\x1b[200~\x1bx", kMore, kKey, 27, 7},
        InputCase{"Empty", "\x1b[200~\x1b[201~q", kMore, kReport, 0, 12},
        InputCase{"OpeningMarkerWaits", "\x1b[200~", kLater, kReplyPart, 0, 6},
        InputCase{"OpeningMarkerCut", "\x1b[200~", kLast, kReport, 0, 6},
        InputCase{"FirstCharacterWaits", "\x1b[200~\xc3", kMore, kNeedsMore, 0, 0},
        InputCase{"FirstCharacterCut", "\x1b[200~\xc3", kLast, kKey, 0xC3, 7},
        InputCase{"ClosingMarkerWaits", "\x1b[200~\x1b[20", kMore, kNeedsMore, 0, 0},
        InputCase{"ClosingMarkerCut", "\x1b[200~\x1b[20", kLast, kReport, 0, 10},
        InputCase{"ClosingMarkerAlone", "\x1b[201~", kMore, kReport, 0, 6},
        InputCase{"EightBit",
                  "\x9b"
                  "200~ab\x9b"
                  "201~",
                  kMore, kKey, 'a', 6},
        InputCase{"EightBitEmpty",
                  "\x9b"
                  "200~\x9b"
                  "201~",
                  kMore, kReport, 0, 10},
        // Other parameters with ~ are keys as ever.
        InputCase{"F5NotAMarker", "\x1b[20~", kMore, kKey, 0, 5},
        InputCase{"ThreeDigitsNotAMarker", "\x1b[202~", kMore, kKey, 0, 6},
        InputCase{"ThreeHundredNotAMarker", "\x1b[300~", kMore, kKey, 0, 6},
        InputCase{"FourDigitsNotAMarker", "\x1b[2001~", kMore, kKey, 0, 7}),
    case_name<InputCase>);

// A paste given piece after piece to one parser: each piece's result, and
// whether the parser is still inside the paste after it.
struct PastePiece {
    std::string bytes;
    Follows follows;
    Parsed what;
    int code;
    std::size_t used;
    bool inside;
};

struct PasteCase {
    const char* name;
    std::vector<PastePiece> pieces;
};

class InputParserPaste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(InputParserPaste, IsReadThroughItsClosingMarker) {
    bubblesort::InputParser parser;
    std::size_t n = 0;
    for (const PastePiece& piece : GetParam().pieces) {
        const ParsedInput found =
            parser.parse(reinterpret_cast<const unsigned char*>(piece.bytes.data()),
                         piece.bytes.size(), piece.follows);
        EXPECT_EQ(found.what, piece.what) << "piece " << n;
        EXPECT_EQ(found.code, piece.code) << "piece " << n;
        EXPECT_EQ(found.used, piece.used) << "piece " << n;
        EXPECT_EQ(parser.inside_reply(), piece.inside) << "piece " << n;
        ++n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, InputParserPaste,
    ::testing::Values(
        PasteCase{"WholeThenAKey",
                  {{"\x1b[200~xyz\x1b[201~q", kMore, kKey, 'x', 7, true},
                   {"yz\x1b[201~q", kMore, kReport, 0, 8, false},
                   {"q", kLast, kKey, 'q', 1, false}}},
        // Keys and replies inside the paste are its text.
        PasteCase{"TextLikeKeysAndReplies",
                  {{"\x1b[200~a\x1b[A\x1b[?62c\x1b]0;t\x07\x1b[201~", kMore, kKey, 'a', 7, true},
                   {"\x1b[A\x1b[?62c\x1b]0;t\x07\x1b[201~", kMore, kReport, 0, 21, false}}},
        PasteCase{"ClosingMarkerInPieces",
                  {{"\x1b[200~xy", kLater, kKey, 'x', 7, true},
                   {"y\x1b[2", kLater, kReplyPart, 0, 1, true},
                   {"\x1b[20", kLater, kReplyPart, 0, 0, true},
                   {"\x1b[201~", kMore, kReport, 0, 6, false}}},
        PasteCase{"NeverClosed",
                  {{"\x1b[200~xyz", kLater, kKey, 'x', 7, true},
                   {"yz", kLater, kReplyPart, 0, 2, true},
                   {"", kLast, kReport, 0, 0, false}}},
        PasteCase{"OpenerThenItsKeyLater",
                  {{"\x1b[200~", kLater, kReplyPart, 0, 6, true},
                   {"\xc3", kLater, kNeedsMore, 0, 0, true},
                   {"\xc3\xa9", kLater, kKey, 0xE9, 2, true},
                   {"\x1b[201~", kLater, kReport, 0, 6, false}}},
        PasteCase{"EmptyAfterAPause",
                  {{"\x1b[200~", kLater, kReplyPart, 0, 6, true},
                   {"\x1b[201~", kLater, kReport, 0, 6, false}}},
        // A marker's first bytes that turn out to be text.
        PasteCase{"TextLikeTheClosingMarker",
                  {{"\x1b[200~a\x1b[202~b\x1b[201~", kMore, kKey, 'a', 7, true},
                   {"\x1b[202~b\x1b[201~", kMore, kReport, 0, 13, false}}},
        // Only the 8-bit marker ends a paste begun with one, and the reverse.
        PasteCase{"EightBitClosedOnlyByItsForm",
                  {{"\x9b"
                    "200~a\x1b[201~b\x9b"
                    "201~",
                    kMore, kKey, 'a', 6, true},
                   {"\x1b[201~b\x9b"
                    "201~",
                    kMore, kReport, 0, 12, false}}},
        PasteCase{"SevenBitNotClosedByTheEightBitForm",
                  {{"\x1b[200~\xc3\x9b"
                    "201~\x1b[201~",
                    kMore, kKey, 0xDB, 8, true},
                   {"201~\x1b[201~", kMore, kReport, 0, 10, false}}}),
    case_name<PasteCase>);

// A parser in the middle of a reply: the reply's bytes given in pieces, as
// a terminal's bytes come, end where the reply ends, and what follows is
// read as a fresh start.
struct ReplyCase {
    const char* name;
    std::string first;  // the reply's start, with more to come
    std::string rest;   // the bytes given after it
    Parsed what;
    std::size_t used;
};

class InputParserReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(InputParserReply, GoesOnWhereThePieceBeforeEnded) {
    const ReplyCase& c = GetParam();
    bubblesort::InputParser parser;
    const auto* first = reinterpret_cast<const unsigned char*>(c.first.data());
    const ParsedInput begun = parser.parse(first, c.first.size(), kLater);
    ASSERT_EQ(begun.what, kReplyPart);
    EXPECT_TRUE(parser.inside_reply());
    const auto* rest = reinterpret_cast<const unsigned char*>(c.rest.data());
    const ParsedInput found = parser.parse(rest, c.rest.size(), kMore);
    EXPECT_EQ(found.what, c.what);
    EXPECT_EQ(found.used, c.used);
    EXPECT_EQ(parser.inside_reply(), c.what == kReplyPart);
    if (c.what == kReport) {
        const ParsedInput next = parser.parse(rest + c.used, c.rest.size() - c.used, kLast);
        EXPECT_EQ(next.what, kKey) << "what follows the reply is read afresh";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, InputParserReply,
    ::testing::Values(ReplyCase{"SequenceEnds", "\x1b[?1;",
                                "2c"
                                "q",
                                kReport, 2},
                      ReplyCase{"SequenceGoesOn", "\x1b[?1;", "2;3", kReplyPart, 3},
                      ReplyCase{"SequenceEndsBeforeAControl", "\x1b[?1", "\rq", kReport, 0},
                      ReplyCase{"LongSequenceEnds", "\x1b[" + std::string(40, '1'), "tq", kReport,
                                1},
                      ReplyCase{"CommandEndsByBell", "\x1b]11;",
                                "rgb:0/0/0\x07"
                                "q",
                                kReport, 10},
                      ReplyCase{"CommandEndsByTerminator", "\x1b]11;", "x\x1b\\q", kReport, 3},
                      ReplyCase{"BellGoesOnInAControlString", "\x1bP1",
                                "\x07"
                                "a",
                                kReplyPart, 2},
                      ReplyCase{"TerminatorAfterAPause", "\x1b_G", "\x1b\\q", kReport, 2}),
    case_name<ReplyCase>);

// Bytes that arrived together with none to follow, as a key event brings
// them: the first key among them, reports and replies passed over.
struct TogetherCase {
    const char* name;
    std::string bytes;
    bool found;
    int code;
};

class InputParserTogether : public ::testing::TestWithParam<TogetherCase> {};

TEST_P(InputParserTogether, GivesTheFirstKeyAmongThem) {
    const TogetherCase& c = GetParam();
    const KeyInBytes key =
        key_in(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(key.found, c.found);
    EXPECT_EQ(key.code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Events, InputParserTogether,
    ::testing::Values(
        TogetherCase{"Letter", "q", true, 'q'}, TogetherCase{"FirstOfTwoKeys", "ab", true, 'a'},
        TogetherCase{"EscapeAlone", "\x1b", true, 27}, TogetherCase{"CutUtf8", "\xe2\x82", true, 0},
        TogetherCase{"StCtrlDelete", "\x1b[M", true, 0},
        TogetherCase{"StInsert", "\x1b[4h", true, 0},
        TogetherCase{"KeyAfterReports", "\x1b[I\x1b[<0;1;1M\x1b[M !!q", true, 'q'},
        TogetherCase{"ReportThenEscapeAlone", "\x1b[I\x1b", true, 27},
        TogetherCase{"KeyAfterALongReply", "\x1b[?" + std::string(100, '1') + "cz", true, 'z'},
        TogetherCase{"OnlyReports", "\x1b[O\x1b[M !!\x1b]11;rgb:0/0/0\x07", false, 0},
        TogetherCase{"ReplyCutShort", "\x1bP1$r0", false, 0},
        TogetherCase{"Paste", "\x1b[200~xyz\x1b[201~", true, 'x'},
        TogetherCase{"EmptyPasteThenKey", "\x1b[200~\x1b[201~k", true, 'k'},
        TogetherCase{"EmptyPasteOnly", "\x1b[200~\x1b[201~", false, 0},
        TogetherCase{"EightBitUp",
                     "\x9b"
                     "A",
                     true, 0},
        TogetherCase{"EightBitCsiAlone", "\x9b", true, 0x9B},
        TogetherCase{"Nothing", "", false, 0}),
    case_name<TogetherCase>);

// Keys whose bytes may arrive one at a time: each must ask for more until its
// last byte and then give the same key as all at once.
struct SplitCase {
    const char* name;
    std::string bytes;
    Parsed what = kKey;
};

class InputParserSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(InputParserSplit, ByteByByteGivesTheSameAsWhole) {
    const std::string& bytes = GetParam().bytes;
    const ParsedInput whole = parse(bytes, kMore);
    ASSERT_EQ(whole.used, bytes.size());
    for (std::size_t size = 1; size < bytes.size(); ++size) {
        EXPECT_EQ(parse(bytes.substr(0, size), kMore).what, kNeedsMore)
            << "after " << size << " bytes";
    }
    EXPECT_EQ(whole.what, GetParam().what);
    const ParsedInput followed = parse(bytes + "z", kMore);
    EXPECT_EQ(followed.what, whole.what);
    EXPECT_EQ(followed.used, whole.used);
    EXPECT_EQ(followed.code, whole.code);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, InputParserSplit,
    ::testing::Values(
        SplitCase{"Up", "\x1b[A"}, SplitCase{"F1", "\x1bOP"}, SplitCase{"F5", "\x1b[15~"},
        SplitCase{"CtrlUp", "\x1b[1;5A"}, SplitCase{"CtrlShiftF12", "\x1b[24;6~"},
        SplitCase{"LinuxF1", "\x1b[[A"}, SplitCase{"AltUp", "\x1b\x1b[A"},
        SplitCase{"AltF1", "\x1b\x1bOP"}, SplitCase{"EAcute", "\xc3\xa9"},
        SplitCase{"Euro", "\xe2\x82\xac"}, SplitCase{"Emoji", "\xf0\x9f\x98\x80"},
        SplitCase{"AltEuro", "\x1b\xe2\x82\xac"}, SplitCase{"OverlongParenthesis", "\xe0\x80\xa9"},
        SplitCase{"Surrogate", "\xed\xa0\x80"},
        SplitCase{"BeyondLastCodePoint", "\xf4\x90\x80\x80"},
        SplitCase{"OldestMouseReport", "\x1b[M !!", kReport},
        SplitCase{"UrxvtMouseReport", "\x1b[32;10;5M", kReport},
        SplitCase{"CursorPositionReport", "\x1b[24;1R", kReport},
        SplitCase{"ModeReport", "\x1b[4;2$y", kReport}, SplitCase{"ModifiedF3", "\x1b[1;5R"},
        SplitCase{"RxvtShiftInsert", "\x1b[2$"}, SplitCase{"SunF1", "\x1b[224z"},
        SplitCase{"BsdConsoleOpeningBrace", "\x1b[{"},
        SplitCase{"EightBitF5",
                  "\x9b"
                  "15~"},
        SplitCase{"WindowReport", "\x1b[8;24;80t", kReport}),
    case_name<SplitCase>);

}  // namespace
}  // namespace bubblesort
