// SystemConsole on a POSIX terminal: the system calls of the output.
//
// Text goes to the controlling terminal (/dev/tty), never to standard output,
// so redirecting standard output neither captures nor hides it. It is
// gathered and sent just before the key wait, in one write that waits for the
// terminal. The key is read from standard input in single-key mode, taken for
// the wait only. What is sent on each event, and which mode is set, is the
// terminal state's (terminal_state.hpp); the mode and the signals that give
// the terminal back at the end, on a signal and while stopped, without ever
// waiting for it, are the terminal layer's (posix_terminal.hpp). Reads from
// the bottom up.

#include <unistd.h>

#include "console/posix_terminal.hpp"
#include "console/posix_wait.hpp"
#include "console/system_console.hpp"

namespace bubblesort {
namespace {

// The terminal, open for writing, for the table; -1 when there is none.
// Writes to it wait for the terminal.
int g_out = -1;

// Sends what has been gathered, waiting for the terminal. The state is told
// of it with the signals blocked, before the bytes go out (a handler that comes
// while they go sends the default or the program's colour, and the terminal
// ends the same either way), and again once they are out.
void flush_output() noexcept {
    std::string_view bytes;
    {
        const SignalsBlocked blocked;
        bytes = terminal_state().take_gathered(in_foreground_of(g_out));
    }
    if (bytes.empty()) {
        return;
    }
    send(g_out, bytes.data(), bytes.size());
    const SignalsBlocked blocked;
    terminal_state().gathered_sent();
}

// Gathers text, sending what is gathered first when it would not fit, and
// sending text larger than the whole buffer on its own, after its colour.
void gather(std::string_view text) noexcept {
    {
        const SignalsBlocked blocked;
        if (terminal_state().gather(text)) {
            return;
        }
    }
    flush_output();
    Sequence colour{};
    {
        const SignalsBlocked blocked;
        if (terminal_state().gather(text)) {
            return;
        }
        colour = terminal_state().sequence_before_ungathered();
    }
    send(g_out, colour.bytes.data(), colour.size);
    send(g_out, text.data(), text.size());
}

}  // namespace

SystemConsole::SystemConsole() noexcept {
    const SignalsBlocked blocked;
    g_out = open_terminal(0);
    take_signals(g_out >= 0 ? GiveBack::mode_and_colour : GiveBack::mode);
}

SystemConsole::~SystemConsole() {
    flush_output();
    const SignalsBlocked blocked;
    give_back_terminal();
    give_back_signals();
    if (g_out >= 0) {
        ::close(g_out);
        g_out = -1;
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
