// SystemConsole on a POSIX terminal.
//
// Text goes to the controlling terminal (/dev/tty), never to standard output,
// so redirecting standard output neither captures nor hides it. It is gathered
// and sent just before the key wait, so the whole table reaches the terminal
// in one write, which waits for the terminal as any program's output does.
// The key is read from standard input in single-key mode (a raw mode: no
// echo, no line editing, no signal or flow-control characters), which is
// taken only for the wait; the mode and the colour are given back at the end,
// when a signal ends the program, and while it is stopped.
//
// Giving the terminal back never waits for it: the colour sent then goes
// through a second descriptor of the terminal that does not block, and is
// dropped when the terminal cannot take it at once (its output stopped, as by
// Ctrl+S), so that a signal always ends or stops the program at once. And it
// is sent only while the program is in the foreground of that terminal: from
// the background the program sends no colour, the terminal belonging to the
// job in the foreground.
//
// The control sequences it sends, and why, are listed in colour_sequences.hpp;
// nothing else is sent: no background colour, clearing, cursor movement or
// title. What is sent on each event, and which mode is set, is the terminal
// state's (terminal_state.hpp); the mode, the signals and the key input are
// the POSIX terminal layer's (posix_terminal.hpp), which the key inspector
// shares. What the terminal sends is read by the key reader (key_reader.hpp).
//
// This file is the system calls of the output, and reads from the bottom up.

#include <fcntl.h>
#include <unistd.h>

#include "console/posix_terminal.hpp"
#include "console/system_console.hpp"

namespace bubblesort {
namespace {

// The lowest descriptor the terminal may take: 0, 1 and 2 are the standard
// streams, and a terminal left there would be taken for one of them.
constexpr int kFirstFreeDescriptor = 3;

// The terminal, open for writing; -1 when there is none. Writes to g_out wait
// for the terminal; writes to g_out_now, which the signal handlers use, never do.
int g_out = -1;
int g_out_now = -1;

// Returns the controlling terminal opened for writing with the extra flags,
// on a descriptor above the standard streams' (it would take the lowest free
// one, so 0 when standard input is closed); -1 when there is none.
int open_terminal(int flags) noexcept {
    const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0 || fd >= kFirstFreeDescriptor) {
        return fd;
    }
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    ::close(fd);
    return moved;
}

// Sends what has been gathered, waiting for the terminal. The state is told
// of it with the signals held, before the bytes go out (a handler that comes
// while they go sends the default or the program's colour, and the terminal
// ends the same either way), and again once they are out.
void flush_output() noexcept {
    std::string_view bytes;
    {
        const SignalsHeld held;
        bytes = terminal_state().hand_over(in_foreground_of(g_out));
    }
    if (bytes.empty()) {
        return;
    }
    send(g_out, bytes.data(), bytes.size());
    const SignalsHeld held;
    terminal_state().handed_over();
}

// Gathers text, sending what is gathered first when it would not fit, and
// sending text larger than the whole buffer on its own, after its colour.
void gather(std::string_view text) noexcept {
    {
        const SignalsHeld held;
        if (terminal_state().gather(text)) {
            return;
        }
    }
    flush_output();
    Sequence colour{};
    {
        const SignalsHeld held;
        if (terminal_state().gather(text)) {
            return;
        }
        colour = terminal_state().hand_over_alone();
    }
    send(g_out, colour.bytes.data(), colour.size);
    send(g_out, text.data(), text.size());
}

}  // namespace

SystemConsole::SystemConsole() noexcept {
    const SignalsHeld held;
    g_out = open_terminal(0);
    g_out_now = g_out >= 0 ? open_terminal(O_NONBLOCK) : -1;
    take_signals(g_out_now);
}

SystemConsole::~SystemConsole() {
    flush_output();
    const SignalsHeld held;
    give_back_terminal();
    give_back_signals();
    for (int* fd : {&g_out, &g_out_now}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void SystemConsole::set_colour(Colour colour) noexcept {
    terminal_state().set_colour(static_cast<int>(colour));  // read by no handler
}

void SystemConsole::write(std::string_view text) noexcept {
    if (g_out >= 0 && !text.empty()) {
        gather(text);
    }
}

int SystemConsole::read_key() noexcept {
    flush_output();
    const SingleKeyMode single_key_mode;
    if (!single_key_mode.is_terminal()) {
        return kNoInput;  // standard input is not a terminal: nothing to wait for
    }
    TerminalInput input(STDIN_FILENO);
    return read_key_press(input).code;
}

}  // namespace bubblesort
