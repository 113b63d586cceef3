// The terminal's bytes, and the wait for input on a POSIX descriptor, a
// terminal above all.
//
// poll(2) waits on a terminal on Linux, but not on macOS, whose manual page
// says under BUGS: "The poll() system call currently does not support
// devices." There poll returns at once with POLLNVAL for the terminal and
// counts it ready, whatever the timeout: a byte would seem to be there when
// none is, and the read that follows would block. select(2) waits on a
// terminal on both, so a POLLNVAL on a descriptor that is open sends the wait
// to select for the time that is left. poll stays first because select takes
// only descriptors below FD_SETSIZE.

#include "console/posix_wait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <time.h>  // NOLINT(modernize-deprecated-headers): POSIX clock_gettime
#include <unistd.h>

#include <cerrno>

namespace bubblesort {
namespace {

// Returns the milliseconds on the monotonic clock.
long long now_ms() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Returns what poll would for fd alone asked for input, through select: 1
// when it is readable, 0 when timeout_ms (negative: no end) passed first, -1
// with errno on failure.
int select_input(int fd, int timeout_ms) noexcept {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval limit{timeout_ms / 1000, static_cast<suseconds_t>(timeout_ms % 1000) * 1000};
    return select(fd + 1, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit);
}

// Returns whether poll's answer for fd is the POLLNVAL of a descriptor that
// is open, as macOS gives for a terminal, and select can take fd instead.
bool poll_cannot_wait_on(const pollfd& polled) noexcept {
    return (polled.revents & POLLNVAL) != 0 && polled.fd < FD_SETSIZE &&
           fcntl(polled.fd, F_GETFD) != -1;
}

}  // namespace

bool wait_for_input(int fd, int timeout_ms) noexcept {
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
        int left = -1;
        if (timeout_ms >= 0) {
            const long long remaining = deadline - now_ms();
            left = remaining > 0 ? static_cast<int>(remaining) : 0;
        }
        pollfd input{fd, POLLIN, 0};
        int ready = poll(&input, 1, left);
        if (ready > 0 && poll_cannot_wait_on(input)) {
            ready = select_input(fd, left);
        }
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool TerminalInput::read_byte(unsigned char& byte) noexcept {
    for (;;) {
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got == 1) {
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_input(fd_, -1)) {
            continue;  // a non-blocking input: wait for it
        }
        return false;  // the terminal has gone away or the read failed
    }
}

}  // namespace bubblesort
