#include "console/windows_key_event.hpp"

#include <gtest/gtest.h>

#include <string>

#include "case_name.hpp"
#include "console/windows_text_attribute.hpp"

namespace bubblesort {
namespace {

using testing::case_name;

// Virtual keys and modifier bits as the console reports them, written out
// here rather than taken from the header under test, so that a wrong number
// there shows.
constexpr std::uint16_t kKeyA = 0x41;
constexpr std::uint16_t kKeyUp = 0x26;
constexpr std::uint16_t kKeyF5 = 0x74;
// Enter, Escape, Backspace and Tab are named by the codes of their characters.
constexpr std::uint16_t kKeyEnter = 0x0D;
constexpr std::uint16_t kKeyEscape = 0x1B;
constexpr std::uint16_t kKeyBackspace = 0x08;
constexpr std::uint16_t kKeyTab = 0x09;
constexpr std::uint16_t kKeyC = 0x43;
constexpr std::uint16_t kKeyE = 0x45;
constexpr std::uint32_t kRightAlt = 0x0001;
constexpr std::uint32_t kLeftAlt = 0x0002;
constexpr std::uint32_t kRightCtrl = 0x0004;
constexpr std::uint32_t kLeftCtrl = 0x0008;
constexpr std::uint32_t kShift = 0x0010;
constexpr std::uint32_t kCapsLockOn = 0x0080;
constexpr std::uint32_t kNumLockOn = 0x0020;

struct EventCase {
    const char* name;
    KeyEvent event;
    int code;
};

class KeyEventTable : public ::testing::TestWithParam<EventCase> {};

TEST_P(KeyEventTable, GivesCode) {
    EXPECT_EQ(key_event_code(GetParam().event), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Events, KeyEventTable,
    ::testing::Values(
        // Character keys give their character, whatever else is held.
        EventCase{"Letter", {true, kKeyA, 'a', 0}, 'a'},
        EventCase{"ShiftLetter", {true, kKeyA, 'A', kShift}, 'A'},
        EventCase{"LetterWithLocksOn", {true, kKeyA, 'A', kCapsLockOn | kNumLockOn}, 'A'},
        EventCase{"Enter", {true, kKeyEnter, '\r', 0}, 13},
        EventCase{"Escape", {true, kKeyEscape, 0x1B, 0}, 27},
        EventCase{"Backspace", {true, kKeyBackspace, 8, 0}, 8},
        EventCase{"Tab", {true, kKeyTab, 9, 0}, 9},
        EventCase{"CtrlC", {true, kKeyC, 3, kLeftCtrl}, 3},
        EventCase{"RightCtrlC", {true, kKeyC, 3, kRightCtrl}, 3},
        EventCase{"Latin1", {true, kKeyE, 0xE9, 0}, 0xE9},
        EventCase{"LastLatin1", {true, kKeyE, 0xFF, 0}, 255},
        EventCase{"FirstBeyondLatin1", {true, kKeyE, 0x100, 0}, 0},
        EventCase{"BeyondLatin1", {true, kKeyE, 0x20AC, 0}, 0},
        // Some consoles leave the character of Enter, Escape, Backspace and
        // Tab out; the key's own name is its code.
        EventCase{"EscapeWithoutCharacter", {true, kKeyEscape, 0, 0}, 27},
        EventCase{"EnterWithoutCharacter", {true, kKeyEnter, 0, 0}, 13},
        EventCase{"BackspaceWithoutCharacter", {true, kKeyBackspace, 0, 0}, 8},
        EventCase{"TabWithoutCharacter", {true, kKeyTab, 0, 0}, 9},

        // Keys without a character give 0.
        EventCase{"Up", {true, kKeyUp, 0, 0}, 0}, EventCase{"F5", {true, kKeyF5, 0, 0}, 0},
        EventCase{"ShiftUp", {true, kKeyUp, 0, kShift}, 0},
        EventCase{"AltLetter", {true, kKeyA, 'a', kLeftAlt}, 0},
        EventCase{"RightAltLetter", {true, kKeyA, 'a', kRightAlt}, 0},
        EventCase{"AltEscapeWithoutCharacter", {true, kKeyEscape, 0, kLeftAlt}, 0},
        // AltGr is Ctrl and Alt together: it types a character.
        EventCase{"AltGrCharacter", {true, kKeyE, 0x20AC, kRightAlt | kLeftCtrl}, 0},
        EventCase{"AltGrLatin1", {true, 0x32, '@', kRightAlt | kLeftCtrl}, '@'},
        EventCase{"LeftAltAndRightCtrl", {true, 0x32, '@', kLeftAlt | kRightCtrl}, '@'},
        // The keys beside the modifiers and locks are keys.
        EventCase{"Pause", {true, 0x13, 0, 0}, 0}, EventCase{"Applications", {true, 0x5D, 0, 0}, 0},
        EventCase{"BrowserBack", {true, 0xA6, 0, 0}, 0},

        // Neither releases nor modifiers or locks alone end the wait.
        EventCase{"Release", {false, kKeyA, 'a', 0}, kNotAKey},
        EventCase{"EnterRelease", {false, kKeyEnter, '\r', 0}, kNotAKey},
        EventCase{"Shift", {true, 0x10, 0, kShift}, kNotAKey},
        EventCase{"Control", {true, 0x11, 0, kLeftCtrl}, kNotAKey},
        EventCase{"Alt", {true, 0x12, 0, kLeftAlt}, kNotAKey},
        EventCase{"CapsLock", {true, 0x14, 0, kCapsLockOn}, kNotAKey},
        EventCase{"WindowsKey", {true, 0x5B, 0, 0}, kNotAKey},
        EventCase{"RightWindowsKey", {true, 0x5C, 0, 0}, kNotAKey},
        EventCase{"NumLock", {true, 0x90, 0, kNumLockOn}, kNotAKey},
        EventCase{"ScrollLock", {true, 0x91, 0, 0}, kNotAKey},
        EventCase{"LeftShift", {true, 0xA0, 0, kShift}, kNotAKey},
        EventCase{"RightAlt", {true, 0xA5, 0, kRightAlt}, kNotAKey}),
    case_name<EventCase>);

// Colour n over attribute old: (old AND 0x70) OR (n AND 0x8F).
TEST(TextAttribute, KeepsTheBackgroundAndTakesForegroundAndBlinkFromTheColour) {
    EXPECT_EQ(attribute_for(0x07, Colour::bright_yellow), 0x0E);  // grey on black
    EXPECT_EQ(attribute_for(0x1F, Colour::green), 0x12);          // bright white on blue
    EXPECT_EQ(attribute_for(0xF0, Colour::bright_white), 0x7F);   // blink bit cleared
    EXPECT_EQ(attribute_for(0x4E, Colour::bright_white), 0x4F);   // red background kept
    EXPECT_EQ(attribute_for(0x8170, Colour::green), 0x72);        // higher bits dropped
    EXPECT_EQ(attribute_for(attribute_for(0x2A, Colour::bright_yellow), Colour::green), 0x22);
}

}  // namespace
}  // namespace bubblesort
