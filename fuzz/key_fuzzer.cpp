// Feeds arbitrary bytes to the key decoder, in arbitrary pieces, and checks
// its contract on every call:
// - used never exceeds the bytes given;
// - with nothing more to come, a key of at least one byte is always returned;
// - every code lies in 0 to 255;
// - a key found with more to come is the same key found with nothing more;
// - the same bytes in one piece or in many give the same key;
// - a code above 127 from a key of more than one byte is the code point of
//   the well-formed UTF-8 character those bytes are.
//
// Input layout: the first byte n says how many of the next bytes (n mod 16)
// describe the pieces; each such byte gives a piece of 1 to 8 bytes, used in
// turn. The rest is the stream the terminal sent, decoded key after key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/key_decoder.hpp"

namespace {

using bubblesort::decode_key;
using bubblesort::DecodedKey;

constexpr std::size_t kMaxPieceBytes = 16;

// Stops the run, naming the broken rule, when a check fails.
void check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "key decoder contract broken: %s\n", rule);
        std::abort();
    }
}

// Returns whether the code is in the decoder's stated set.
bool valid_code(int code) {
    return code >= 0 && code <= 255;
}

// Returns the key decoded as the console does it: bytes arrive piece by
// piece, the decoder is asked after each piece, and it is told that nothing
// more follows only once the stream is used up.
DecodedKey decode_in_pieces(const unsigned char* bytes, std::size_t size,
                            const unsigned char* pieces, std::size_t piece_count) {
    std::size_t have = 0;
    for (std::size_t turn = 0; have < size; ++turn) {
        const std::size_t piece =
            piece_count == 0 ? 1 : static_cast<std::size_t>(pieces[turn % piece_count] % 8U) + 1U;
        have = have + piece < size ? have + piece : size;
        const DecodedKey key = decode_key(bytes, have, true);
        check(key.used <= have, "used within the bytes given");
        if (key.used > 0) {
            return key;
        }
    }
    return decode_key(bytes, size, false);
}

// Returns whether bytes[0, size) are the one UTF-8 form of code point code
// (0x80 to 0xFF: two bytes, 110000xx 10xxxxxx).
bool utf8_form_of(int code, const unsigned char* bytes, std::size_t size) {
    const auto point = static_cast<unsigned int>(code);
    return size == 2 && bytes[0] == (0xC0U | (point >> 6U)) &&
           bytes[1] == (0x80U | (point & 0x3FU));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece_count =
        (data[0] % kMaxPieceBytes) < size - 1 ? data[0] % kMaxPieceBytes : size - 1;
    const unsigned char* pieces = data + 1;
    const unsigned char* stream = pieces + piece_count;
    std::size_t remaining = size - 1 - piece_count;

    check(decode_key(stream, 0, false).used == 0, "no key from no bytes");
    while (remaining > 0) {
        // A copy of exactly the bytes left, so that AddressSanitizer sees any
        // read past the end of what the decoder was given.
        const std::vector<unsigned char> exact(stream, stream + remaining);
        const unsigned char* bytes = exact.data();

        const DecodedKey last = decode_key(bytes, remaining, false);
        check(last.used >= 1 && last.used <= remaining, "a whole key of 1 to size bytes");
        check(valid_code(last.code), "code in 0 to 255");
        check(last.code <= 127 || last.used == 1 || utf8_form_of(last.code, bytes, last.used),
              "a code above 127 from several bytes is a well-formed character's");

        const DecodedKey more = decode_key(bytes, remaining, true);
        check(more.used <= remaining, "used within the bytes given");
        if (more.used > 0) {
            check(valid_code(more.code), "code in 0 to 255");
            check(more.used == last.used && more.code == last.code,
                  "a key found with more to come stays the same with nothing more");
        }

        const DecodedKey pieced = decode_in_pieces(bytes, remaining, pieces, piece_count);
        check(pieced.used == last.used && pieced.code == last.code,
              "the same key in one piece or many");

        stream += last.used;
        remaining -= last.used;
    }
    return 0;
}
