// Every control sequence this program sends, as the POSIX and the web
// consoles send them. Pure: no platform header, so both consoles send the
// same bytes for the same colour.
//
//   ESC [ 2 2 ; 3 n m   normal intensity and normal colour n (n = 0..7 in ANSI
//                       order), for palette colours 0 to 7
//   ESC [ 9 n m         bright colour n, for palette colours 8 to 15
//   ESC [ 2 2 ; 3 9 m   normal intensity and the terminal's default
//                       foreground: at exit, and while the program is stopped
//
// Normal intensity goes with every colour that is not bright because the Linux
// console shows ESC [ 9 n m as bold and the colour, and ESC [ 3 n m and
// ESC [ 3 9 m change only the colour: without it a normal colour after a
// bright one, and the shell's prompt after the program, would stay bold.
// Nothing else: no background colour, clearing, cursor movement or title.
#pragma once

#include <array>
#include <cstddef>

namespace bubblesort {

// A control sequence of at most eight bytes.
struct Sequence {
    std::array<char, 8> bytes;
    std::size_t size;
};

// Returns the sequence that brings palette colour n (0 to 15): ESC [ 9 n m
// for the bright colours 8 to 15, ESC [ 2 2 ; 3 n m for the others.
constexpr Sequence colour_sequence(int n) noexcept {
    // The palette numbers blue as bit 0 and red as bit 2; ANSI the other way round.
    const char ansi = static_cast<char>('0' + (((n & 1) << 2) | (n & 2) | ((n & 4) >> 2)));
    if ((n & 8) != 0) {
        return {{'\x1b', '[', '9', ansi, 'm'}, 5};
    }
    return {{'\x1b', '[', '2', '2', ';', '3', ansi, 'm'}, 8};
}

// The sequence that brings normal intensity and the default foreground.
inline constexpr Sequence kDefaultForegroundSequence = {{'\x1b', '[', '2', '2', ';', '3', '9', 'm'},
                                                        8};

}  // namespace bubblesort
