// For POSIX terminals only: the wait for input that the program's key wait
// and the key inspector share, which works on a macOS terminal too.
#pragma once

namespace bubblesort {

// Returns whether fd has something to read (or has failed or hung up, which a
// read then reports) within timeout_ms; a negative timeout waits without end.
// A signal that interrupts the wait does not end it.
bool wait_for_input(int fd, int timeout_ms) noexcept;

}  // namespace bubblesort
