#include "console/key_reader.hpp"

#include <array>
#include <cstring>

#include "console/console.hpp"
#include "console/key_decoder.hpp"

namespace bubblesort {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kBell = 0x07;

// Room for the longest key or report read whole, and the byte after it.
constexpr std::size_t kHeldBytes = kLongestKeySequence + 8;

// Reads keys and reports from a source, holding the bytes read but not yet
// used: only ever the start of what is being read.
class Reader {
public:
    explicit Reader(KeySource& source) noexcept : source_(source) {}

    // Returns the first key press's code, reading as read_key_press says.
    int read() noexcept {
        int code = kNoInput;
        for (;;) {
            if (held_ == 0 && (code != kNoInput || !fetch_waiting())) {
                return code;
            }
            const DecodedKey found = next();
            // Of the strings, an operating system command (ESC ]) may end in BEL.
            const bool bell_ends = found.what == Decoded::string_open && bytes_[1] == ']';
            take(found.used);
            if (found.what == Decoded::key && code == kNoInput) {
                code = found.code;
            } else if (found.what == Decoded::sequence_open) {
                pass_sequence();
            } else if (found.what == Decoded::string_open) {
                pass_string(bell_ends);
            }
        }
    }

    // Returns how many bytes were read from the source.
    [[nodiscard]] std::size_t consumed() const noexcept { return consumed_; }

private:
    // Returns what starts the bytes held (which are some), once it is whole
    // or no more of it has come within the pause.
    DecodedKey next() noexcept {
        for (;;) {
            const bool room = held_ < bytes_.size();
            const DecodedKey found = decode_key(bytes_.data(), held_, !ended_ && room);
            if (found.what != Decoded::more_needed) {
                return found;
            }
            if (!fetch_within_pause()) {
                return decode_key(bytes_.data(), held_, false);
            }
        }
    }

    // Follows a control sequence's parameter and intermediate bytes up to
    // its final byte; a byte that cannot belong to it ends it and is held.
    void pass_sequence() noexcept {
        while (held_ > 0 || fetch_within_pause()) {
            const unsigned char byte = bytes_[0];
            if (byte < 0x20 || byte > 0x7E) {
                return;
            }
            take(1);
            if (byte >= 0x40) {
                return;  // the final byte
            }
        }
    }

    // Follows a string up to its terminator: ESC \, or BEL for an operating
    // system command. An ESC with anything else after it ends the string and
    // begins what follows, which is held.
    void pass_string(bool bell_ends) noexcept {
        while (held_ > 0 || fetch_within_pause()) {
            const unsigned char byte = bytes_[0];
            if (byte == kEscape) {
                if (held_ < 2 && !fetch_within_pause()) {
                    take(1);  // cut short after its ESC: the ESC was its end
                    return;
                }
                if (bytes_[1] == '\\') {
                    take(2);
                }
                return;
            }
            take(1);
            if (byte == kBell && bell_ends) {
                return;
            }
        }
    }

    // Drops the first n bytes held.
    void take(std::size_t n) noexcept {
        std::memmove(bytes_.data(), bytes_.data() + n, held_ - n);
        held_ -= n;
    }

    // Reads one more byte, waiting as long as it takes; false when the input ended.
    bool fetch_waiting() noexcept {
        if (ended_ || held_ == bytes_.size()) {
            return false;
        }
        unsigned char byte = 0;
        if (!source_.read_byte(byte)) {
            ended_ = true;
            return false;
        }
        bytes_[held_++] = byte;
        ++consumed_;
        return true;
    }

    // Reads one more byte if it comes within the pause.
    bool fetch_within_pause() noexcept {
        return !ended_ && source_.wait_for_byte(kKeyPauseMs) && fetch_waiting();
    }

    KeySource& source_;
    std::array<unsigned char, kHeldBytes> bytes_{};
    std::size_t held_ = 0;
    std::size_t consumed_ = 0;
    bool ended_ = false;
};

}  // namespace

KeyRead read_key_press(KeySource& source) noexcept {
    Reader reader(source);
    const int code = reader.read();
    return {code, reader.consumed()};
}

}  // namespace bubblesort
