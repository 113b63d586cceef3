// Feeds arbitrary bytes to the key decoder, in arbitrary pieces, and checks
// its contract on every call:
// - used never exceeds the bytes given;
// - with nothing more to come, something of at least one byte is always
//   returned, never a request for more;
// - every key's code lies in 0 to 255, and what is no key has code 0;
// - what is found with more to come is the same found with nothing more;
// - the same bytes in one piece or in many give the same;
// - a code above 127 from a key of more than one byte is the code point of
//   the well-formed UTF-8 character those bytes are.
// And it feeds the same stream to the key reader, the pieces arriving
// together or after a long pause, key wait after key wait, and checks that
// what each wait leaves unread is whole keys and reports: it ends where one
// ends, with the code of the first key in it.
//
// Input layout: the first byte n says how many of the next bytes (n mod 16)
// describe the pieces; each such byte gives a piece of 1 to 8 bytes, used in
// turn, which arrives long after the piece before it when its top bit is set.
// The rest is the stream the terminal sent, decoded key after key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/console.hpp"
#include "console/key_decoder.hpp"
#include "console/key_reader.hpp"

namespace {

using bubblesort::decode_key;
using bubblesort::Decoded;
using bubblesort::DecodedKey;
using bubblesort::KeySource;
using bubblesort::kKeyPauseMs;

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
        if (key.what != Decoded::more_needed) {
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

// A pause far longer than the key pause, so that a byte after it is on its own.
constexpr int kLongPauseMs = 10 * kKeyPauseMs;

// The stream's bytes with their arrival times, read by the key reader; it
// ends (a hang-up) a long pause after its last byte.
class TimedStream final : public KeySource {
public:
    TimedStream(const unsigned char* bytes, const std::vector<long>& times)
        : bytes_(bytes), times_(times) {}

    bool read_byte(unsigned char& byte) noexcept override {
        if (next_ == times_.size()) {
            now_ = std::max(now_, end_time());
            return false;
        }
        now_ = std::max(now_, times_[next_]);
        byte = bytes_[next_++];
        return true;
    }

    bool wait_for_byte(int timeout_ms) noexcept override {
        const long due = next_ < times_.size() ? times_[next_] : end_time();
        if (due <= now_ + timeout_ms) {
            now_ = std::max(now_, due);
            return true;
        }
        now_ += timeout_ms;
        return false;
    }

    // Returns how many bytes have been read.
    [[nodiscard]] std::size_t read() const { return next_; }

private:
    [[nodiscard]] long end_time() const {
        return (times_.empty() ? 0 : times_.back()) + kLongPauseMs;
    }

    const unsigned char* bytes_;
    const std::vector<long>& times_;
    std::size_t next_ = 0;
    long now_ = 0;
};

// One thing of the stream as the reader should find it: a key or a report.
struct Item {
    std::size_t end;
    bool key;
    int code;
};

// A walk through the stream as the reader makes it, written apart from the
// reader: at each start the decoder is asked, with more to come while the
// next byte has already been read or arrives with the one before it, and
// replies of any length are followed to their end here.
class StreamWalk {
public:
    StreamWalk(const unsigned char* bytes, std::size_t size, const std::vector<bool>& after_pause)
        : bytes_(bytes), size_(size), after_pause_(after_pause) {}

    // Returns the stream's keys and reports.
    std::vector<Item> items() {
        std::vector<Item> items;
        while (at_ < size_) {
            const DecodedKey found = decode_here();
            const bool bell_ends = found.used == 2 && bytes_[at_ + 1] == ']';
            at_ += found.used;
            if (found.what == Decoded::sequence_open) {
                follow_sequence();
            } else if (found.what == Decoded::string_open) {
                follow_string(bell_ends);
            }
            items.push_back({at_, found.what == Decoded::key, found.code});
        }
        return items;
    }

private:
    // Returns whether byte i has been read or comes within the pause, and
    // counts it read if so.
    bool comes(std::size_t i) {
        const bool arrived = i < read_ || (i < size_ && !after_pause_[i]);
        read_ = arrived ? std::max(read_, i + 1) : read_;
        return arrived;
    }

    // Returns what the decoder finds at the start.
    DecodedKey decode_here() {
        read_ = std::max(read_, at_ + 1);
        for (std::size_t have = at_ + 1;; ++have) {
            const DecodedKey found = decode_key(bytes_ + at_, have - at_, comes(have));
            if (found.what != Decoded::more_needed) {
                return found;
            }
        }
    }

    // Follows a control sequence to its final byte.
    void follow_sequence() {
        while (comes(at_)) {
            const unsigned char byte = bytes_[at_];
            if (byte < 0x20 || byte > 0x7E) {
                return;
            }
            ++at_;
            if (byte >= 0x40) {
                return;
            }
        }
    }

    // Follows a string to its terminator.
    void follow_string(bool bell_ends) {
        while (comes(at_)) {
            const unsigned char byte = bytes_[at_];
            if (byte == 0x1B) {
                if (!comes(at_ + 1)) {
                    ++at_;  // cut short after its ESC
                } else if (bytes_[at_ + 1] == '\\') {
                    at_ += 2;
                }
                return;
            }
            ++at_;
            if (byte == 0x07 && bell_ends) {
                return;
            }
        }
    }

    const unsigned char* bytes_;
    std::size_t size_;
    const std::vector<bool>& after_pause_;
    std::size_t at_ = 0;
    std::size_t read_ = 0;  // bytes the reader has read so far
};

// Reads the stream key wait after key wait and checks that each ends where a
// key or report ends, with the code of the first key it read.
void check_reader(const unsigned char* bytes, std::size_t size, const unsigned char* pieces,
                  std::size_t piece_count) {
    std::vector<long> times(size);
    std::vector<bool> after_pause(size);
    long now = 0;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < size; ++turn) {
        const unsigned char piece = piece_count == 0 ? 0 : pieces[turn % piece_count];
        const std::size_t length = static_cast<std::size_t>(piece % 8U) + 1U;
        const bool paused = at > 0 && (piece & 0x80U) != 0;
        now += paused ? kLongPauseMs : 0;
        for (std::size_t i = 0; i < length && at < size; ++i, ++at) {
            times[at] = now;
            after_pause[at] = paused && i == 0;
        }
    }
    const std::vector<Item> items = StreamWalk(bytes, size, after_pause).items();
    TimedStream stream(bytes, times);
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

    check(decode_key(stream, 0, false).what == Decoded::more_needed, "nothing from no bytes");
    check_reader(stream, remaining, pieces, piece_count);
    while (remaining > 0) {
        // A copy of exactly the bytes left, so that AddressSanitizer sees any
        // read past the end of what the decoder was given.
        const std::vector<unsigned char> exact(stream, stream + remaining);
        const unsigned char* bytes = exact.data();

        const DecodedKey last = decode_key(bytes, remaining, false);
        check(last.what != Decoded::more_needed, "nothing more to come: no request for more");
        check(last.used >= 1 && last.used <= remaining, "something of 1 to size bytes");
        check(valid_code(last.code), "code in 0 to 255");
        check(last.what == Decoded::key || last.code == 0, "what is no key has code 0");
        check(last.code <= 127 || last.used == 1 || utf8_form_of(last.code, bytes, last.used),
              "a code above 127 from several bytes is a well-formed character's");

        const DecodedKey more = decode_key(bytes, remaining, true);
        check(more.used <= remaining, "used within the bytes given");
        if (more.what != Decoded::more_needed) {
            check(more.what == last.what && more.used == last.used && more.code == last.code,
                  "what is found with more to come stays the same with nothing more");
        }

        const DecodedKey pieced = decode_in_pieces(bytes, remaining, pieces, piece_count);
        check(pieced.what == last.what && pieced.used == last.used && pieced.code == last.code,
              "the same in one piece or many");

        stream += last.used;
        remaining -= last.used;
    }
    return 0;
}
