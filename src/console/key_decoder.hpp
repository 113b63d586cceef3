// Turns the bytes a terminal sends for one key press into the key's code.
// Pure: no state, no system calls, so it can be tested from a table and fuzzed.
#pragma once

#include <cstddef>

namespace bubblesort {

struct DecodedKey {
    int code;          // 0 to 255: the character's code, or 0 for a key without one
    std::size_t used;  // bytes that make up the key; 0 while the key is incomplete
};

// Returns the key at the start of bytes[0, size). When more_may_follow is true
// and the bytes so far could still grow into a longer key, returns used = 0 to
// ask for more; when it is false, a key of at least one byte is always returned
// (for size > 0). used never exceeds size.
//
// Codes: a character's code for a single-byte character (Enter 13, Tab 9,
// Ctrl+C 3, Backspace 8 whether sent as DEL or BS, Escape alone 27); the code
// point for a UTF-8 character up to U+00FF and 0 above it; 0, with all of its
// bytes used, for a malformed UTF-8 form (overlong, a surrogate, beyond
// U+10FFFF); a lone byte that starts no character its own code, as an 8-bit
// terminal sends it; 0 for every key that arrives as an escape sequence (CSI
// and SS3 in xterm and Linux console forms, Alt+key as ESC and the key).
DecodedKey decode_key(const unsigned char* bytes, std::size_t size, bool more_may_follow) noexcept;

}  // namespace bubblesort
