// A library the terminal tests preload into the program beside libfaketime:
// poll(2) acting on terminals as macOS's does, so that the key wait is shown
// to work there without a Mac.
//
// macOS's poll cannot wait on a device, which its manual page says under
// BUGS: "The poll() system call currently does not support devices." On a
// terminal it returns at once, with POLLNVAL in the descriptor's revents and
// the descriptor counted as ready, whatever the timeout. This poll does the
// same for every descriptor that is a terminal; when one is among them, the
// others are polled without waiting, else all are polled as usual.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

using Poll = int (*)(pollfd*, nfds_t, int);

// Returns the poll this library stands in front of: libfaketime's, a
// sanitizer's or the C library's.
Poll next_poll() noexcept {
    return reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
}

// Returns whether fd is a terminal, leaving errno as it was.
bool is_terminal(int fd) noexcept {
    const int saved_errno = errno;
    const bool terminal = fd >= 0 && isatty(fd) == 1;
    errno = saved_errno;
    return terminal;
}

}  // namespace

// Returns what macOS's poll returns: terminals ready at once with POLLNVAL,
// counted with the other descriptors that are ready. (Up to 64 descriptors,
// far more than the program and the inspector poll; a longer list is polled
// as usual.)
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): its names are reserved
extern "C" int poll(pollfd* fds, nfds_t count, int timeout_ms) {
    const Poll next = next_poll();
    constexpr nfds_t kMarked = 64;
    std::uint64_t terminals = 0;  // bit i: fds[i] is a terminal
    for (nfds_t i = 0; i < count && count <= kMarked; ++i) {
        if (is_terminal(fds[i].fd)) {
            terminals |= std::uint64_t{1} << i;
        }
    }
    if (terminals == 0) {
        return next(fds, count, timeout_ms);
    }
    for (nfds_t i = 0; i < count; ++i) {
        if ((terminals >> i & 1U) != 0) {
            fds[i].fd = ~fds[i].fd;  // negative: the next poll passes over it
        }
    }
    int ready = next(fds, count, 0);
    for (nfds_t i = 0; i < count; ++i) {
        if ((terminals >> i & 1U) != 0) {
            fds[i].fd = ~fds[i].fd;
            fds[i].revents = POLLNVAL;
            if (ready >= 0) {
                ++ready;
            }
        }
    }
    return ready;
}
