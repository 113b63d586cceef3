// For the Windows console only: turns one input event of a console that
// reports key presses (rather than bytes) into the key's code, or says it is
// not a key that ends the wait. Pure: no platform headers, so it can be
// tested from a table anywhere.
#pragma once

#include <cstdint>

namespace bubblesort {

// A keyboard event as the console reports it.
struct KeyEvent {
    bool pressed;               // a key going down, not coming up
    std::uint16_t virtual_key;  // which key, as the console names it
    std::uint16_t character;    // the UTF-16 unit it types, 0 for none
    std::uint32_t modifiers;    // which of Alt, Ctrl, Shift and the locks are held
};

// The console's names for the keys that never end the wait on their own.
namespace virtual_key {
constexpr std::uint16_t shift = 0x10;
constexpr std::uint16_t control = 0x11;
constexpr std::uint16_t alt = 0x12;
constexpr std::uint16_t caps_lock = 0x14;
constexpr std::uint16_t left_windows = 0x5B;
constexpr std::uint16_t right_windows = 0x5C;
constexpr std::uint16_t num_lock = 0x90;
constexpr std::uint16_t scroll_lock = 0x91;
constexpr std::uint16_t left_shift = 0xA0;  // to 0xA5, right Alt
constexpr std::uint16_t right_alt = 0xA5;
}  // namespace virtual_key

// The console's bits for the modifiers held during a key event.
namespace modifier {
constexpr std::uint32_t right_alt = 0x0001;
constexpr std::uint32_t left_alt = 0x0002;
constexpr std::uint32_t right_ctrl = 0x0004;
constexpr std::uint32_t left_ctrl = 0x0008;
}  // namespace modifier

// Returned for an event that does not end the wait.
constexpr int kNotAKey = -2;

// Returns the code of the key that event presses, which the program exits
// with (the codes are listed under EXIT STATUS in man/bubblesort.1): the
// character it types when that is at most U+00FF, 0 for a key that types none
// or one beyond, and for Alt with a key (not AltGr, Ctrl and Alt); kNotAKey for a release and for
// Shift, Ctrl, Alt, the Windows keys and the lock keys pressed alone.
int key_event_code(const KeyEvent& event) noexcept;

}  // namespace bubblesort
