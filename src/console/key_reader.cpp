#include "console/key_reader.hpp"

#include <array>
#include <cstring>

#include "console/console.hpp"
#include "console/input_parser.hpp"

namespace bubblesort {
namespace {

// Room for the longest key read whole: Alt with the longest sequence taken
// for a key, its ESC and kLongestKeySequence bytes. Every other key is
// shorter, and so is a key with the byte after it that shows its end (a lone
// Latin-1 byte, Alt+Escape); replies and pastes are followed through, never
// held whole.
constexpr std::size_t kHeldBytes = 1 + kLongestKeySequence;

// Reads keys and reports from a source, holding the bytes read but not yet
// used: only ever the start of what is being read. What the bytes are is the
// parser's to say; the reader only fetches them and tells it what follows.
class Reader {
public:
    explicit Reader(KeySource& source) noexcept : source_(source) {}

    // Returns the first key press's code, reading as read_key_press says.
    int read() noexcept {
        int code = kNoInput;
        for (;;) {
            if (held_ == 0 && !parser_.inside_reply() && (code != kNoInput || !fetch_waiting())) {
                return code;
            }
            const Follows follows = what_follows();
            const ParsedInput found = parser_.parse(bytes_.data(), held_, follows);
            drop_front(found.used);
            if (found.what == Parsed::key && code == kNoInput) {
                code = found.code;
            }
            if (found.what == Parsed::more_needed || found.what == Parsed::reply_part) {
                fetch(follows);
            }
        }
    }

    // Returns how many bytes were read from the source.
    [[nodiscard]] std::size_t consumed() const noexcept { return consumed_; }

private:
    // Returns what follows the bytes held: the next byte there already, one
    // that may come within the pause, or nothing once the pause has passed,
    // the input has ended or no room is left.
    Follows what_follows() noexcept {
        if (paused_ || ended_ || held_ == bytes_.size()) {
            return Follows::nothing;
        }
        return source_.wait_for_byte(0) ? Follows::now : Follows::within_pause;
    }

    // Reads the byte that follows: at once when it is there, else if it
    // comes within the pause; once the pause has passed without one, what is
    // held is parsed as all there is.
    void fetch(Follows follows) noexcept {
        if (follows == Follows::now) {
            fetch_waiting();
        } else if (follows == Follows::within_pause) {
            paused_ = !(source_.wait_for_byte(kKeyPauseMs) && fetch_waiting());
        }
    }

    // Drops the first n bytes held.
    void drop_front(std::size_t n) noexcept {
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
        paused_ = false;
        return true;
    }

    KeySource& source_;
    InputParser parser_;
    std::array<unsigned char, kHeldBytes> bytes_{};
    std::size_t held_ = 0;
    std::size_t consumed_ = 0;
    bool ended_ = false;
    bool paused_ = false;  // the pause passed with no byte since the last one read
};

}  // namespace

KeyRead read_key_press(KeySource& source) noexcept {
    Reader reader(source);
    const int code = reader.read();
    return {code, reader.consumed()};
}

}  // namespace bubblesort
