// Feeds arbitrary bytes to the input parser, in arbitrary pieces, and checks
// what it promises on every call:
// - used never exceeds the bytes given;
// - with nothing more to come, a key or a report of at least one byte is
//   always returned, never a request for more;
// - every key's code lies in 0 to 255, and what is no key has code 0;
// - what is found with more to come (there already, or within the pause) is
//   what is found with nothing more, and a reply begun is a report;
// - a byte there already and one within the pause differ only while more is
//   needed;
// - the same bytes in one piece or in many give the same;
// - a code above 127 from a key of more than one byte is the code point of
//   the well-formed UTF-8 character those bytes are (after a paste's
//   opening marker, for a paste's key);
// - a paste is read through its closing marker, however long: its key is
//   its first character, and all after it up to the end of the closing
//   marker (or of the bytes, the marker never coming) is one report; an
//   empty paste is no key.
// And it feeds the same stream to the key reader, the pieces arriving
// together or after a long pause, key wait after key wait, and checks that
// each wait reads whole keys and reports, as the parser finds them in the
// stream's bursts given whole: it ends where one ends, with the code of the
// first key in it, and no report is taken for a key.
//
// Input layout: the first byte n says how many of the next bytes (n mod 16)
// describe the pieces; each such byte gives a piece of 1 to 8 bytes, used in
// turn, which arrives long after the piece before it when its top bit is set.
// The rest is the stream the terminal sent, parsed key after key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/input_parser.hpp"
#include "console/key_reader.hpp"
#include "timed_key_source.hpp"

namespace {

using bubblesort::Follows;
using bubblesort::kKeyPauseMs;
using bubblesort::Parsed;
using bubblesort::ParsedInput;
using bubblesort::testing::Arrival;
using bubblesort::testing::TimedKeySource;

constexpr std::size_t kMaxPieceBytes = 16;

// Stops the run, naming the broken rule, when a check fails.
void check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "input parser contract broken: %s\n", rule);
        std::abort();
    }
}

// Returns whether the code is in the input parser's stated set.
bool valid_code(int code) {
    return code >= 0 && code <= 255;
}

// Returns what a fresh parser finds at the start of bytes[0, size).
ParsedInput parse(const unsigned char* bytes, std::size_t size, Follows follows) {
    bubblesort::InputParser parser;
    return parser.parse(bytes, size, follows);
}

// Returns whether b is the same as a.
bool same(const ParsedInput& a, const ParsedInput& b) {
    return a.what == b.what && a.used == b.used && a.code == b.code;
}

// Returns what the parser finds when the bytes arrive piece by piece, all
// together: it is asked after each piece, more being there, until it finds
// something, and is told that nothing follows only once the bytes are used up.
ParsedInput parse_in_pieces(const unsigned char* bytes, std::size_t size,
                            const unsigned char* pieces, std::size_t piece_count) {
    std::size_t have = 0;
    for (std::size_t turn = 0; have < size; ++turn) {
        const std::size_t piece =
            piece_count == 0 ? 1 : static_cast<std::size_t>(pieces[turn % piece_count] % 8U) + 1U;
        have = have + piece < size ? have + piece : size;
        const ParsedInput found = parse(bytes, have, Follows::now);
        check(found.used <= have, "used within the bytes given");
        if (found.what != Parsed::more_needed) {
            return found;
        }
    }
    return parse(bytes, size, Follows::nothing);
}

// Returns whether found, with more to come, agrees with last, what the same
// bytes are with nothing after them: a key or report stays the same, and a
// reply begun is a report that runs at least as far, or, for a paste begun
// (pasted), its key, which runs further.
bool agrees(const ParsedInput& found, const ParsedInput& last, bool pasted) {
    switch (found.what) {
        case Parsed::more_needed:
            return true;
        case Parsed::reply_part:
            return (last.what == Parsed::report && last.used >= found.used) ||
                   (pasted && last.what == Parsed::key && last.used > found.used);
        default:
            return same(found, last);
    }
}

// Returns whether bytes[0, size) are the one UTF-8 form of code point code
// (0x80 to 0xFF: two bytes, 110000xx 10xxxxxx).
bool utf8_form_of(int code, const unsigned char* bytes, std::size_t size) {
    const auto point = static_cast<unsigned int>(code);
    return size == 2 && bytes[0] == (0xC0U | (point >> 6U)) &&
           bytes[1] == (0x80U | (point & 0x3FU));
}

constexpr std::size_t kMarker = 6;
constexpr unsigned char kPasteOpens[kMarker] = {0x1B, '[', '2', '0', '0', '~'};
constexpr unsigned char kPasteCloses[kMarker] = {0x1B, '[', '2', '0', '1', '~'};

// Returns the length of the paste's opening marker that bytes[0, size)
// begin with, in its 7-bit or 8-bit form, or 0.
std::size_t paste_opener(const unsigned char* bytes, std::size_t size) {
    if (size >= kMarker && std::equal(kPasteOpens, kPasteOpens + kMarker, bytes)) {
        return kMarker;
    }
    const bool eight_bit = size >= kMarker - 1 && bytes[0] == 0x9B &&
                           std::equal(kPasteOpens + 2, kPasteOpens + kMarker, bytes + 1);
    return eight_bit ? kMarker - 1 : 0;
}

// Returns where marker begins in bytes[from, size), or size.
std::size_t find_marker(const unsigned char* bytes, std::size_t from, std::size_t size,
                        const unsigned char (&marker)[kMarker]) {
    for (std::size_t i = from; i + kMarker <= size; ++i) {
        if (std::equal(marker, marker + kMarker, bytes + i)) {
            return i;
        }
    }
    return size;
}

// Checks a stream that begins with a paste's opening marker: its first
// character is the key, with that character's code, and the rest up to the
// end of the closing marker one report; with no closing marker, all the rest.
void check_paste(const unsigned char* bytes, std::size_t size) {
    if (size < kMarker || !std::equal(kPasteOpens, kPasteOpens + kMarker, bytes)) {
        return;
    }
    bubblesort::InputParser parser;
    const ParsedInput first = parser.parse(bytes, size, Follows::nothing);
    const std::size_t closing = find_marker(bytes, kMarker, size, kPasteCloses);
    if (closing == kMarker && closing < size) {
        check(first.what == Parsed::report && first.used == 2 * kMarker,
              "an empty paste is no key, read through its closing marker");
        return;
    }
    if (first.what != Parsed::key) {
        // Only a closing marker cut short at the end, right after the opener.
        check(first.what == Parsed::report && first.used == size,
              "a paste with a first character has it as its key");
        return;
    }
    check(first.used > kMarker, "a paste's key is its first character");
    // Its first character as a key of its own; an ESC or any C1 byte, which
    // alone would begin a sequence, is a character of one byte there.
    const unsigned char lead = bytes[kMarker];
    const bool one_byte = lead == 0x1B || (lead >= 0x80 && lead <= 0x9F);
    const ParsedInput character = one_byte
                                      ? ParsedInput{Parsed::key, lead, 1}
                                      : parse(bytes + kMarker, size - kMarker, Follows::nothing);
    check(character.what == Parsed::key, "a paste's key is a character key");
    check(first.code == character.code && first.used == kMarker + character.used,
          "a paste's key has its first character's code and bytes");
    check(parser.inside_reply() || first.used == size, "after its key, the rest of the paste");
    const std::size_t end = find_marker(bytes, first.used, size, kPasteCloses) == size
                                ? size
                                : find_marker(bytes, first.used, size, kPasteCloses) + kMarker;
    const ParsedInput rest = parser.parse(bytes + first.used, size - first.used, Follows::nothing);
    check(rest.what == Parsed::report && first.used + rest.used == end,
          "a paste is one report up to the end of its closing marker");
    check(!parser.inside_reply(), "a paste ends with its closing marker or with the bytes");
}

// A pause far longer than the key pause, so that a byte after it is on its own.
constexpr int kLongPauseMs = 10 * kKeyPauseMs;

// One thing of the stream as the parser finds it: a key or a report.
struct Item {
    std::size_t end;
    bool key;
    int code;
};

// Returns the stream's keys and reports as the parser finds them when each
// burst (the bytes up to the next long pause) is given to it whole, with
// nothing after it: what the reader, fed a byte at a time, must find too.
std::vector<Item> items_of(const unsigned char* bytes, std::size_t size,
                           const std::vector<bool>& after_pause) {
    std::vector<Item> items;
    bubblesort::InputParser parser;
    std::size_t at = 0;
    while (at < size) {
        std::size_t burst_end = at + 1;
        while (burst_end < size && !after_pause[burst_end]) {
            ++burst_end;
        }
        while (at < burst_end) {
            const ParsedInput found = parser.parse(bytes + at, burst_end - at, Follows::nothing);
            check(found.what == Parsed::key || found.what == Parsed::report,
                  "nothing more to come: a key or a report");
            check(found.used > 0, "something of at least one byte");
            at += found.used;
            items.push_back({at, found.what == Parsed::key, found.code});
        }
        // A paste still open when its burst ends is ended by the pause.
        if (parser.inside_reply()) {
            const ParsedInput end = parser.parse(bytes + at, 0, Follows::nothing);
            check(end.what == Parsed::report && end.used == 0 && !parser.inside_reply(),
                  "the pause ends a paste");
        }
    }
    return items;
}

// Reads the stream key wait after key wait and checks that each ends where a
// key or report ends, with the code of the first key it read.
void check_reader(const unsigned char* bytes, std::size_t size, const unsigned char* pieces,
                  std::size_t piece_count) {
    std::vector<Arrival> arrivals;
    std::vector<bool> after_pause(size);
    int now = 0;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < size; ++turn) {
        const unsigned char piece = piece_count == 0 ? 0 : pieces[turn % piece_count];
        const std::size_t length = std::min(static_cast<std::size_t>(piece % 8U) + 1U, size - at);
        const bool paused = at > 0 && (piece & 0x80U) != 0;
        now += paused ? kLongPauseMs : 0;
        arrivals.push_back({now, std::string(bytes + at, bytes + at + length)});
        after_pause[at] = paused;
        at += length;
    }
    const std::vector<Item> items = items_of(bytes, size, after_pause);
    // The input ends (a hang-up) a long pause after its last byte.
    TimedKeySource stream(arrivals, now + kLongPauseMs);
    std::size_t item = 0;
    for (;;) {
        const std::size_t start = stream.read();
        const bubblesort::KeyRead read = bubblesort::read_key_press(stream);
        check(read.consumed == stream.read() - start, "consumed is what was read");
        int code = bubblesort::kNoInput;
        while (item < items.size() && items[item].end <= stream.read()) {
            if (code == bubblesort::kNoInput && items[item].key) {
                code = items[item].code;
            }
            ++item;
        }
        check(item == 0 || items[item - 1].end == stream.read(),
              "a key wait leaves whole keys and reports unread");
        check(read.code == code, "the code of the first key read");
        if (read.code == bubblesort::kNoInput) {
            check(stream.read() == size, "no key only at the end of the input");
            return;
        }
    }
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

    check(parse(stream, 0, Follows::nothing).what == Parsed::more_needed, "nothing from no bytes");
    check_reader(stream, remaining, pieces, piece_count);
    while (remaining > 0) {
        // A copy of exactly the bytes left, so that AddressSanitizer sees any
        // read past the end of what the parser was given.
        const std::vector<unsigned char> exact(stream, stream + remaining);
        const unsigned char* bytes = exact.data();

        const ParsedInput last = parse(bytes, remaining, Follows::nothing);
        check(last.what == Parsed::key || last.what == Parsed::report,
              "nothing more to come: a key or a report");
        check(last.used >= 1 && last.used <= remaining, "something of 1 to size bytes");
        check(valid_code(last.code), "code in 0 to 255");
        check(last.what == Parsed::key || last.code == 0, "what is no key has code 0");
        const std::size_t skip = paste_opener(bytes, remaining);
        const bool pasted = skip > 0;
        check(last.code <= 127 || last.used == skip + 1 ||
                  utf8_form_of(last.code, bytes + skip, last.used - skip),
              "a code above 127 from several bytes is a well-formed character's");
        check_paste(bytes, remaining);

        const ParsedInput more = parse(bytes, remaining, Follows::now);
        const ParsedInput later = parse(bytes, remaining, Follows::within_pause);
        check(more.used <= remaining && later.used <= remaining, "used within the bytes given");
        check(agrees(more, last, pasted) && agrees(later, last, pasted),
              "what is found with more to come stays the same with nothing more");
        check(more.what == Parsed::more_needed || same(more, later),
              "a byte there already and one within the pause differ only while more is needed");

        check(agrees(parse_in_pieces(bytes, remaining, pieces, piece_count), last, pasted),
              "the same in one piece or many");

        stream += last.used;
        remaining -= last.used;
    }
    return 0;
}
