// The codes of the keys that type a control character: the character's code,
// which is what the program exits with for them. The Windows console names
// these keys by the same numbers.
#pragma once

#include <cstdint>

namespace bubblesort::key_code {

constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t enter = 0x0D;
constexpr std::uint8_t escape = 0x1B;

}  // namespace bubblesort::key_code
