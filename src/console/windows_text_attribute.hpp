// For the Windows console only: the text attribute of a console cell, bits 0
// to 3 the foreground, bits 4 to 6 the background. Pure, so that it can be
// tested on any platform.
#pragma once

#include <cstdint>

#include "console/console.hpp"

namespace bubblesort {

// Returns the attribute for text in colour after text in attribute old: the
// foreground from the colour's number, the background kept. Bit 7 (blink, or
// a bright background) is taken from the number too, which no colour 0 to 15
// sets, so it is cleared.
constexpr std::uint16_t attribute_for(std::uint16_t old, Colour colour) noexcept {
    return static_cast<std::uint16_t>((old & 0x70U) | (static_cast<unsigned>(colour) & 0x8FU));
}

}  // namespace bubblesort
