#include "console/windows_key_event.hpp"

#include "console/key_codes.hpp"

namespace bubblesort {
namespace {

// Returns whether the key only changes what other keys do.
constexpr bool is_modifier_or_lock(std::uint16_t key) noexcept {
    return key == virtual_key::shift || key == virtual_key::control || key == virtual_key::alt ||
           key == virtual_key::caps_lock || key == virtual_key::num_lock ||
           key == virtual_key::scroll_lock || key == virtual_key::left_windows ||
           key == virtual_key::right_windows ||
           (key >= virtual_key::left_shift && key <= virtual_key::right_alt);
}

// Returns whether the key's name is also the code of the character it types:
// Backspace, Tab, Enter and Escape.
constexpr bool types_its_own_code(std::uint16_t key) noexcept {
    return key == key_code::backspace || key == key_code::tab || key == key_code::enter ||
           key == key_code::escape;
}

}  // namespace

int key_event_code(const KeyEvent& event) noexcept {
    if (!event.pressed || is_modifier_or_lock(event.virtual_key)) {
        return kNotAKey;
    }
    const bool alt = (event.modifiers & (modifier::left_alt | modifier::right_alt)) != 0;
    const bool ctrl = (event.modifiers & (modifier::left_ctrl | modifier::right_ctrl)) != 0;
    // Alt with a key has no code of its own; Ctrl and Alt together are AltGr,
    // which types the characters printed on the key's third level.
    if (alt && !ctrl) {
        return 0;
    }
    if (event.character == 0 && types_its_own_code(event.virtual_key)) {
        return event.virtual_key;  // a console that leaves the character out
    }
    return event.character <= 0xFF ? event.character : 0;
}

}  // namespace bubblesort
