// For POSIX terminals only: the terminal's bytes and the wait for them, which
// the program's key wait and the key inspector share, and which works on a
// macOS terminal too.
#pragma once

#include "console/key_reader.hpp"

namespace bubblesort {

// Returns whether fd has something to read (or has failed or hung up, which a
// read then reports) within timeout_ms; a negative timeout waits without end.
// A signal that interrupts the wait does not end it.
bool wait_for_input(int fd, int timeout_ms) noexcept;

// The terminal's bytes, one read at a time, and the time between them.
class TerminalInput final : public KeySource {
public:
    explicit TerminalInput(int fd) noexcept : fd_(fd) {}

    // Reads one byte, waiting as long as it takes; false once the input has
    // gone away or failed.
    bool read_byte(unsigned char& byte) noexcept override;
    // Returns whether a byte comes (or the input ends) within timeout_ms.
    bool wait_for_byte(int timeout_ms) noexcept override { return wait_for_input(fd_, timeout_ms); }

private:
    int fd_;
};

}  // namespace bubblesort
