// The bubble sort demonstration: twenty random values, a numbered table, one
// row for each pass of the sort, and a closing key press. Plain code: all it
// knows of the platform is the Console interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/console.hpp"

namespace bubblesort {

inline constexpr std::size_t kCells = 20;
// One pass for each cell but the first always sorts the row.
inline constexpr int kMaxPasses = static_cast<int>(kCells) - 1;
inline constexpr int kValueRange = 100;

// A table row's characters, before its CR LF: the label ("NN. ", or four
// spaces over the labels), then each cell's value as two digits and a space.
inline constexpr std::size_t kLabelWidth = 4;
inline constexpr std::size_t kCellWidth = 3;
inline constexpr std::size_t kRowWidth = kLabelWidth + kCells * kCellWidth;
// The table's rows at most: the header, the starting row and one a pass.
inline constexpr int kTableRows = 2 + kMaxPasses;

// The values being sorted; cell 0 is the table's leftmost column.
using Row = std::array<std::int8_t, kCells>;

// A 32-bit linear congruential generator.
class RandomSource {
public:
    explicit constexpr RandomSource(std::uint32_t seed) noexcept : state_(seed) {}

    // Returns the next draw, 0 to 32767.
    constexpr int next() noexcept {
        state_ = state_ * 22695477U + 1U;  // modulo 2^32 by unsigned wrap-around
        return static_cast<int>((state_ >> 16U) & 0x7FFFU);
    }

private:
    std::uint32_t state_;
};

// Returns twenty values 0 to 99, drawn in cell order from a source seeded with seed.
Row draw_values(std::uint32_t seed) noexcept;

// Draws the table for row on console, sorting row pass by pass, then waits for
// a key; returns the key's code as read_key gives it.
int demonstrate(Console& console, Row row) noexcept;

}  // namespace bubblesort
