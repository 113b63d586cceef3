#include "console/key_decoder.hpp"

#include <array>

#include "console/key_codes.hpp"

namespace bubblesort {
namespace {

constexpr unsigned char kEscape = key_code::escape;
constexpr unsigned char kDelete = 0x7F;  // what most terminals send for Backspace
constexpr DecodedKey kNeedMore{0, 0};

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
        return {key_code::backspace, 1};
    }
    const std::size_t length = utf8_length(lead);
    if (length == 0) {
        // ASCII, or a byte of an 8-bit character set: the byte is the code.
        return {lead, 1};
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
        return {latin1 ? static_cast<int>(code_point) : 0, length};
    }
    if (have == size && more_may_follow) {
        return kNeedMore;
    }
    // Cut short or broken: what arrived is one key. A lone lead byte is most
    // likely a character of an 8-bit terminal, so it keeps its own code.
    return {have == 1 ? lead : 0, have};
}

// Returns the control sequence whose parameter bytes start at bytes[start]:
// parameters and intermediates up to a final byte. A byte that cannot be part
// of a sequence ends the key just before it.
DecodedKey scan_sequence(const unsigned char* bytes, std::size_t size, bool more_may_follow,
                         std::size_t start) noexcept {
    for (std::size_t i = start; i < size; ++i) {
        const unsigned char byte = bytes[i];
        // '$' ends rxvt's shifted editing keys, as in ESC [ 2 $.
        if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
            return {0, i + 1};
        }
        if (byte < 0x20 || byte > 0x7E) {
            return {0, i};
        }
    }
    return more_may_follow ? kNeedMore : DecodedKey{0, size};
}

// Returns the escape sequence that starts at bytes[0] (ESC [ or ESC O), or
// needs more / gives ESC [ as one key when it is cut short.
DecodedKey decode_sequence(const unsigned char* bytes, std::size_t size,
                           bool more_may_follow) noexcept {
    // The Linux console sends F1 to F5 as ESC [ [ and a letter.
    if (bytes[1] == '[' && size >= 3 && bytes[2] == '[') {
        if (size == 3) {
            return more_may_follow ? kNeedMore : DecodedKey{0, 3};
        }
        return {0, bytes[3] >= 0x40 && bytes[3] <= 0x7E ? 4U : 3U};
    }
    return scan_sequence(bytes, size, more_may_follow, 2);
}

// Returns whether byte, after an ESC, starts a CSI or SS3 sequence.
constexpr bool starts_sequence(unsigned char byte) noexcept {
    return byte == '[' || byte == 'O';
}

// Returns the key that starts with ESC at bytes[0].
DecodedKey decode_escape(const unsigned char* bytes, std::size_t size,
                         bool more_may_follow) noexcept {
    if (size == 1) {
        return more_may_follow ? kNeedMore : DecodedKey{kEscape, 1};
    }
    const unsigned char second = bytes[1];
    if (starts_sequence(second)) {
        return decode_sequence(bytes, size, more_may_follow);
    }
    if (second == kEscape) {
        // Alt+Escape, or Alt with a key that is itself a sequence (ESC ESC [ A).
        if (size == 2) {
            return more_may_follow ? kNeedMore : DecodedKey{0, 2};
        }
        if (starts_sequence(bytes[2])) {
            const DecodedKey inner = decode_sequence(bytes + 1, size - 1, more_may_follow);
            return inner.used == 0 ? kNeedMore : DecodedKey{0, inner.used + 1};
        }
        return {0, 2};
    }
    // Alt with a character key.
    const DecodedKey inner = decode_character(bytes + 1, size - 1, more_may_follow);
    return inner.used == 0 ? kNeedMore : DecodedKey{0, inner.used + 1};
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
