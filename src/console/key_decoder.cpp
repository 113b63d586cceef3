#include "console/key_decoder.hpp"

#include <array>

#include "console/key_codes.hpp"

namespace bubblesort {
namespace {

constexpr unsigned char kEscape = key_code::escape;
constexpr unsigned char kDelete = 0x7F;  // what most terminals send for Backspace
constexpr DecodedKey kNeedMore{Decoded::more_needed, 0, 0};

// Returns the length of the UTF-8 form that lead starts, well-formed or not
// (C0 and C1 start only overlong forms, F5 to F7 only forms beyond U+10FFFF),
// or 0 when lead starts none (an ASCII byte, a continuation byte, F8 to FF).
constexpr std::size_t utf8_length(unsigned char lead) noexcept {
    if (lead >= 0xC0 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF7) {
        return 4;
    }
    return 0;
}

// Returns whether code_point, decoded from a form of length bytes, is a
// character written the one way UTF-8 allows: not overlong (a shorter form
// would hold it), not a surrogate, not beyond U+10FFFF.
constexpr bool well_formed(unsigned int code_point, std::size_t length) noexcept {
    constexpr std::array<unsigned int, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    return code_point >= kLeast[length] && code_point <= 0x10FFFF &&
           (code_point < 0xD800 || code_point > 0xDFFF);
}

// Returns whether byte continues a UTF-8 character.
constexpr bool is_continuation(unsigned char byte) noexcept {
    return (byte & 0xC0U) == 0x80U;
}

// Returns the character (one byte, or one UTF-8 character) at bytes[0].
DecodedKey decode_character(const unsigned char* bytes, std::size_t size,
                            bool more_may_follow) noexcept {
    const unsigned char lead = bytes[0];
    if (lead == kDelete) {
        return {Decoded::key, key_code::backspace, 1};
    }
    const std::size_t length = utf8_length(lead);
    if (length == 0) {
        // ASCII, or a byte of an 8-bit character set: the byte is the code.
        return {Decoded::key, lead, 1};
    }
    std::size_t have = 1;
    while (have < length && have < size && is_continuation(bytes[have])) {
        ++have;
    }
    if (have == length) {
        unsigned int code_point = lead & (0xFFU >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            code_point = (code_point << 6U) | (bytes[i] & 0x3FU);
        }
        // Only a well-formed character up to U+00FF keeps its code; a
        // malformed form is still one key, read whole, without a code.
        const bool latin1 = well_formed(code_point, length) && code_point <= 0xFF;
        return {Decoded::key, latin1 ? static_cast<int>(code_point) : 0, length};
    }
    if (have == size && more_may_follow) {
        return kNeedMore;
    }
    // Cut short or broken: what arrived is one key. A lone lead byte is most
    // likely a character of an 8-bit terminal, so it keeps its own code.
    return {Decoded::key, have == 1 ? lead : 0, have};
}

// Returns what a prefix of n bytes that may grow no further is, when the
// bytes so far form no whole key: a key of what came.
constexpr DecodedKey cut_short(std::size_t n, bool more_may_follow) noexcept {
    return more_may_follow ? kNeedMore : DecodedKey{Decoded::key, 0, n};
}

// Returns whether byte is a final byte of a control sequence.
constexpr bool is_final(unsigned char byte) noexcept {
    return byte >= 0x40 && byte <= 0x7E;
}

// Returns whether byte is a parameter (0x30 to 0x3F) or intermediate (0x20 to
// 0x2F) byte of a control sequence.
constexpr bool is_parameter_or_intermediate(unsigned char byte) noexcept {
    return byte >= 0x20 && byte <= 0x3F;
}

// Returns whether bytes[0, size) are all decimal digits, and at least one.
constexpr bool all_digits(const unsigned char* bytes, std::size_t size) noexcept {
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') {
            return false;
        }
    }
    return size > 0;
}

// The parameters of a control sequence read as numbers separated by ';'.
struct Numbers {
    std::size_t count;                   // how many; 0 when a field is empty or not all digits
    std::array<unsigned long, 2> first;  // the first two, each capped
};

// Returns the parameters bytes[0, size) as numbers.
Numbers numbers_of(const unsigned char* bytes, std::size_t size) noexcept {
    constexpr unsigned long kCap = 100000;
    Numbers numbers{0, {0, 0}};
    std::size_t field_start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && bytes[i] != ';') {
            continue;
        }
        if (!all_digits(bytes + field_start, i - field_start)) {
            return {0, {0, 0}};
        }
        if (numbers.count < numbers.first.size()) {
            unsigned long value = 0;
            for (std::size_t j = field_start; j < i; ++j) {
                value = value * 10 + (bytes[j] - '0');
                value = value < kCap ? value : kCap;
            }
            numbers.first[numbers.count] = value;
        }
        ++numbers.count;
        field_start = i + 1;
    }
    return numbers;
}

// Returns whether a whole control sequence with the parameters
// bytes[0, size) and the final byte last is a report or reply rather than a key.
bool is_report(const unsigned char* bytes, std::size_t size, unsigned char last) noexcept {
    if (size == 0) {
        // Focus in and out; rxvt's shifted arrows end in a to d.
        return last == 'I' || last == 'O' ||
               (last >= 0x60 && last <= 0x7D && last != 'u' && (last < 'a' || last > 'd'));
    }
    const Numbers numbers = numbers_of(bytes, size);
    if (last == 'M') {
        return numbers.count == 3;  // urxvt's mouse report: button ; column ; row
    }
    if (last == 'R') {
        // A cursor position report; F3 with modifiers is ESC [ 1 ; m R.
        const bool f3 = numbers.count == 2 && numbers.first[0] == 1 && numbers.first[1] >= 2 &&
                        numbers.first[1] <= 16;
        return numbers.count == 2 && !f3;
    }
    // Lower-case finals end replies (device attributes, status, window
    // reports); of keys, only CSI u ends in one.
    return last >= 0x60 && last <= 0x7D && last != 'u';
}

// Returns the CSI sequence at bytes[0] (ESC [), from its parameters up to its
// final byte. A byte that cannot be part of a sequence ends it just before.
DecodedKey decode_control_sequence(const unsigned char* bytes, std::size_t size,
                                   bool more_may_follow) noexcept {
    bool intermediate = false;
    for (std::size_t i = 2; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (is_final(byte)) {
            const bool report = intermediate || is_report(bytes + 2, i - 2, byte);
            return {report ? Decoded::report : Decoded::key, 0, i + 1};
        }
        if (!is_parameter_or_intermediate(byte)) {
            return {Decoded::key, 0, i};
        }
        if (byte == '$' && !intermediate && all_digits(bytes + 2, i - 2)) {
            return {Decoded::key, 0, i + 1};  // rxvt's shifted editing keys: ESC [ 2 $
        }
        intermediate = intermediate || byte < 0x30;
        if (i + 1 >= kLongestKeySequence) {
            return {Decoded::sequence_open, 0, 2};  // longer than any key
        }
    }
    return cut_short(size, more_may_follow);
}

// Returns the SS3 sequence at bytes[0] (ESC O): parameters up to a final byte.
DecodedKey decode_ss3(const unsigned char* bytes, std::size_t size, bool more_may_follow) noexcept {
    for (std::size_t i = 2; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (is_final(byte) || byte == '$') {
            return {Decoded::key, 0, i + 1};
        }
        if (!is_parameter_or_intermediate(byte)) {
            return {Decoded::key, 0, i};
        }
        if (i + 1 >= kLongestKeySequence) {
            return {Decoded::sequence_open, 0, 2};  // longer than any key
        }
    }
    return cut_short(size, more_may_follow);
}

// Returns the CSI key, report or reply at bytes[0] (ESC [), or needs more /
// gives ESC [ as one key (Alt+[) when it is cut short.
DecodedKey decode_csi(const unsigned char* bytes, std::size_t size, bool more_may_follow) noexcept {
    if (size == 2) {
        return cut_short(2, more_may_follow);
    }
    const unsigned char third = bytes[2];
    if (third == '[') {
        // The Linux console sends F1 to F5 as ESC [ [ and a letter.
        if (size == 3) {
            return cut_short(3, more_may_follow);
        }
        return {Decoded::key, 0, is_final(bytes[3]) ? 4U : 3U};
    }
    if (third == '<' || third == '=' || third == '>' || third == '?') {
        return {Decoded::sequence_open, 0, 2};  // a private marker: replies only
    }
    if (third == 'M') {
        // The oldest mouse report: ESC [ M and button, column and row, each a
        // byte from 0x20. ESC [ M with no such byte after it is a key.
        constexpr std::size_t kMouseReport = 6;
        if (size == 3) {
            return cut_short(3, more_may_follow);
        }
        if (bytes[3] < 0x20) {
            return {Decoded::key, 0, 3};
        }
        if (size < kMouseReport) {
            return more_may_follow ? kNeedMore : DecodedKey{Decoded::report, 0, size};
        }
        return {Decoded::report, 0, kMouseReport};
    }
    return decode_control_sequence(bytes, size, more_may_follow);
}

// Returns whether byte, after an ESC, starts a CSI or SS3 sequence.
constexpr bool starts_sequence(unsigned char byte) noexcept {
    return byte == '[' || byte == 'O';
}

// Returns whether byte, after an ESC, starts a string: OSC, DCS, SOS, PM, APC.
constexpr bool starts_string(unsigned char byte) noexcept {
    return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

// Returns the CSI or SS3 sequence at bytes[0].
DecodedKey decode_sequence(const unsigned char* bytes, std::size_t size,
                           bool more_may_follow) noexcept {
    return bytes[1] == '[' ? decode_csi(bytes, size, more_may_follow)
                           : decode_ss3(bytes, size, more_may_follow);
}

// Returns what starts with ESC at bytes[0].
DecodedKey decode_escape(const unsigned char* bytes, std::size_t size,
                         bool more_may_follow) noexcept {
    if (size == 1) {
        return more_may_follow ? kNeedMore : DecodedKey{Decoded::key, kEscape, 1};
    }
    const unsigned char second = bytes[1];
    if (starts_sequence(second)) {
        return decode_sequence(bytes, size, more_may_follow);
    }
    if (starts_string(second)) {
        // Alone, Alt with that key; with a byte after it, a string.
        return size == 2 ? cut_short(2, more_may_follow) : DecodedKey{Decoded::string_open, 0, 2};
    }
    if (second == kEscape) {
        // Alt+Escape, or Alt with a key that is itself a sequence (ESC ESC [ A).
        if (size == 2) {
            return cut_short(2, more_may_follow);
        }
        if (starts_sequence(bytes[2])) {
            const DecodedKey inner = decode_sequence(bytes + 1, size - 1, more_may_follow);
            if (inner.what == Decoded::more_needed) {
                return kNeedMore;
            }
            // Alt with a key; before a report, Alt+Escape, and the report after it.
            return inner.what == Decoded::key ? DecodedKey{Decoded::key, 0, inner.used + 1}
                                              : DecodedKey{Decoded::key, 0, 2};
        }
        return {Decoded::key, 0, 2};
    }
    // Alt with a character key.
    const DecodedKey inner = decode_character(bytes + 1, size - 1, more_may_follow);
    return inner.what == Decoded::more_needed ? kNeedMore
                                              : DecodedKey{Decoded::key, 0, inner.used + 1};
}

}  // namespace

DecodedKey decode_key(const unsigned char* bytes, std::size_t size, bool more_may_follow) noexcept {
    if (size == 0) {
        return kNeedMore;
    }
    if (bytes[0] == kEscape) {
        return decode_escape(bytes, size, more_may_follow);
    }
    return decode_character(bytes, size, more_may_follow);
}

}  // namespace bubblesort
