// Turns the bytes a terminal sends for one key press into the key's code, and
// tells a key from a report or reply the terminal sends on its own.
// Pure: no state, no system calls, so it can be tested from a table and fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bubblesort {

// What the bytes at the start of the input are.
enum class Decoded : std::uint8_t {
    more_needed,  // they could still grow into something longer: read on
    key,          // a key press of `used` bytes, with its code
    report,       // a mouse or focus report or a terminal reply of `used` bytes: no key
    // A terminal reply of any length begins with the `used` bytes: a control
    // sequence whose rest runs up to its final byte (0x40 to 0x7E), or a
    // string (OSC, DCS, SOS, PM, APC) whose rest runs up to its terminator.
    sequence_open,
    string_open,
};

struct DecodedKey {
    Decoded what;
    int code;          // for a key: 0 to 255, the character's code, or 0 for a key without one
    std::size_t used;  // bytes of it; 0 when more are needed
};

// The longest control sequence taken for a key: a longer one is a reply.
inline constexpr std::size_t kLongestKeySequence = 32;

// Returns what starts bytes[0, size). When more_may_follow is true and the
// bytes so far could still grow into something longer, returns more_needed;
// when it is false, something of at least one byte is always returned (for
// size > 0). used never exceeds size.
//
// Keys and their codes: a character's code for a single-byte character (Enter
// 13, Tab 9, Ctrl+C 3, Backspace 8 whether sent as DEL or BS, Escape alone
// 27); the code point for a UTF-8 character up to U+00FF and 0 above it; 0,
// with all of its bytes used, for a malformed UTF-8 form (overlong, a
// surrogate, beyond U+10FFFF); a lone byte that starts no character its own
// code, as an 8-bit terminal sends it; 0 for every key that arrives as an
// escape sequence (CSI and SS3 in xterm, rxvt and Linux console forms,
// Alt+key as ESC and the key).
//
// Reports and replies, none of them a key: mouse reports (ESC [ M and three
// bytes; ESC [ < b ; x ; y M or m; ESC [ b ; x ; y M), focus reports (ESC [ I,
// ESC [ O), a cursor position report (ESC [ row ; column R, except row 1 with
// columns 2 to 16, which is F3 with modifiers), and every control sequence
// that no keyboard sends: one with a private marker (< = > ?) or an
// intermediate byte, one whose final byte is lower case (except u, and rxvt's
// shifted arrows a to d without parameters), or one longer than
// kLongestKeySequence; and the strings OSC (ESC ]), DCS (ESC P), SOS (ESC X),
// PM (ESC ^) and APC (ESC _) once a byte follows their introducer (alone, the
// introducer is Alt with that key).
DecodedKey decode_key(const unsigned char* bytes, std::size_t size, bool more_may_follow) noexcept;

}  // namespace bubblesort
