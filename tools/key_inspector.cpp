// Shows what the terminal sends for each key, and the exit status bubblesort
// would end with if that key ended its wait, for a report of a key that ends
// it with the wrong status or leaves bytes behind for the shell.
//
//   key_inspector     (in a terminal; q pressed twice in a row ends it)
//
// It reads each key as the program does, with the program's own key reader,
// single-key mode and signal handling (posix_terminal.hpp), so the terminal
// sends it what it sends the program and the mode is given back on every way
// out the program's is. Every byte is shown as it arrives, in hex and
// readably, with its time after the key's first byte; then the exit status.
#include <time.h>  // NOLINT(modernize-deprecated-headers): POSIX clock_gettime
#include <unistd.h>

#include <array>
#include <cstdio>

#include "console/console.hpp"
#include "console/key_reader.hpp"
#include "console/posix_terminal.hpp"
#include "console/posix_wait.hpp"

namespace {

using bubblesort::KeySource;
using bubblesort::TerminalInput;

// The key that ends the inspector when it ends two waits in a row.
constexpr int kEndingKey = 'q';

// What key_status returns when the input ends before a key.
constexpr int kNoKey = bubblesort::kNoInput;

// Holds the terminal layer's signal handlers for its lifetime.
class SignalsTaken {
public:
    SignalsTaken() noexcept { bubblesort::take_signals(bubblesort::GiveBack::mode); }
    ~SignalsTaken() { bubblesort::give_back_signals(); }
    SignalsTaken(const SignalsTaken&) = delete;
    SignalsTaken& operator=(const SignalsTaken&) = delete;
};

// ---------------------------------------------------------------------------
// The bytes as they arrive, shown.
// ---------------------------------------------------------------------------

// Returns the microseconds on the monotonic clock.
long long now_us() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Returns a readable name of a byte: the character for a printable one, ^X
// for a control character, ESC, DEL, Space, or "8-bit" above 127.
const char* readable(unsigned char byte, std::array<char, 4>& spelled) noexcept {
    if (byte == 0x1b) {
        return "ESC";
    }
    if (byte == 0x7f) {
        return "DEL";
    }
    if (byte == ' ') {
        return "Space";
    }
    if (byte >= 0x80) {
        return "8-bit";
    }
    if (byte < 0x20) {
        spelled = {'^', static_cast<char>('@' + byte), '\0', '\0'};
    } else {
        spelled = {static_cast<char>(byte), '\0', '\0', '\0'};
    }
    return spelled.data();
}

// Standard input's bytes, read as the program reads them, each shown as it
// is read with its time after the first byte of the key; the source that
// key_status reads from.
class ShownBytes final : public KeySource {
public:
    // Starts a new key: times count from its first byte.
    void start_key() noexcept { first_us_ = -1; }

    // Reads the next byte, waiting as long as it takes, and shows it; returns
    // false once the input has ended or failed.
    bool read_byte(unsigned char& byte) noexcept override {
        if (!input_.read_byte(byte)) {
            return false;
        }
        const long long now = now_us();
        if (first_us_ < 0) {
            first_us_ = now;
        }
        std::array<char, 4> spelled{};
        const long long after_us = now - first_us_;
        std::printf("  %02x  %-6s  +%lld.%01lld ms\n", byte, readable(byte, spelled),
                    after_us / 1000, after_us % 1000 / 100);
        std::fflush(stdout);
        return true;
    }

    // Returns whether a byte comes (or the input ends) within timeout_ms.
    bool wait_for_byte(int timeout_ms) noexcept override {
        return input_.wait_for_byte(timeout_ms);
    }

private:
    TerminalInput input_{STDIN_FILENO};
    long long first_us_ = -1;
};

// ---------------------------------------------------------------------------
// The exit status: what the program's key wait would read and end with.
// ---------------------------------------------------------------------------

// Returns the exit status bubblesort would end with if the bytes that come
// next ended its key wait, reading what its key reader reads; kNoKey when the
// input ends before a key.
int key_status(ShownBytes& input) noexcept {
    return bubblesort::read_key_press(input).code;
}

}  // namespace

// Shows keys until the ending key comes twice in a row or the input ends.
int main() {
    const SignalsTaken signals;
    const bubblesort::SingleKeyMode mode;
    if (!mode.is_terminal()) {
        std::fprintf(stderr, "key_inspector: standard input is not a terminal\n");
        return 2;
    }
    std::printf(
        "Press a key to see the bytes the terminal sends for it and the exit status\n"
        "bubblesort would end with. Press %c twice in a row to end.\n",
        kEndingKey);
    std::fflush(stdout);
    ShownBytes input;
    int previous = -1;
    for (;;) {
        input.start_key();
        const int status = key_status(input);
        if (status == kNoKey) {
            std::printf("  the input has ended\n");
            return 0;
        }
        std::printf("  exit status %d\n\n", status);
        std::fflush(stdout);
        if (status == kEndingKey && previous == kEndingKey) {
            return 0;
        }
        previous = status;
    }
}
