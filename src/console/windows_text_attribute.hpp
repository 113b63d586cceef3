// For the Windows console only: the text attribute of a console cell, bits 0
// to 3 the foreground, bits 4 to 6 the background, bit 7 blink (or bright
// background). Pure, so that it can be tested on any platform.
#pragma once

#include <cstdint>

#include "console/console.hpp"

namespace bubblesort {

// Returns the attribute for text in colour after text in attribute old: the
// foreground and the blink bit from the colour's number, the background kept.
constexpr std::uint16_t attribute_for(std::uint16_t old, Colour colour) noexcept {
    return static_cast<std::uint16_t>((old & 0x70U) | (static_cast<unsigned>(colour) & 0x8FU));
}

}  // namespace bubblesort
