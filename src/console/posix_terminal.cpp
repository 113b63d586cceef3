// The POSIX terminal layer: see posix_terminal.hpp. The file reads from the
// bottom up: the system calls each step needs, the state and how its steps
// are carried out, and the signal handlers that use them. Its state is all
// constant-initialised, so nothing runs before main for it.

#include "console/posix_terminal.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace bubblesort {
namespace {

// Signals that end a program by default and come from outside (a user, a
// shell, a timer or a limit): on any of them the terminal is given back
// before the program ends as the signal would end it. SIGKILL cannot be caught.
constexpr std::array<int, 13> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,  SIGTERM, SIGABRT,
                                                SIGPIPE, SIGALRM, SIGUSR1,  SIGUSR2, SIGXCPU,
                                                SIGXFSZ, SIGPROF, SIGVTALRM};
// Signals that stop a program: the terminal is given back while stopped and
// taken again when continued (SIGCONT).
constexpr std::array<int, 3> kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

// The set of every handled signal, made once on first use (a sigset_t has
// no constant form) rather than each time the signals are blocked. The
// first use comes before any handler is installed.
sigset_t g_handled{};
bool g_handled_made = false;

// Returns the set of every handled signal.
const sigset_t& handled_signals() noexcept {
    if (!g_handled_made) {
        sigemptyset(&g_handled);
        for (const int number : kEndingSignals) {
            sigaddset(&g_handled, number);
        }
        for (const int number : kStopSignals) {
            sigaddset(&g_handled, number);
        }
        sigaddset(&g_handled, SIGCONT);
        g_handled_made = true;
    }
    return g_handled;
}

// ---------------------------------------------------------------------------
// The system calls: the input's mode, the colour sent at once, a signal's own
// action.
// ---------------------------------------------------------------------------

// Returns mode changed to single-key input: no line editing or echo, no
// characters taken for signals, flow control or implementation extensions,
// carriage return kept as it is, every byte delivered as soon as it arrives.
termios single_key(termios mode) noexcept {
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Sets standard input's mode, retrying after a signal. Safe in a signal handler.
void set_input_mode(const termios& mode) noexcept {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

// The input's mode before the wait, and its single-key mode: written with the
// signals blocked before the state says the wait has begun, read by handlers.
termios g_saved_mode{};
termios g_single_key_mode{};

// The lowest descriptor the terminal may take: 0, 1 and 2 are the standard
// streams, and a terminal left there would be taken for one of them.
constexpr int kFirstFreeDescriptor = 3;

// The terminal, open for writing without blocking, for the colour sent at
// once; -1 when there is none. Opened by take_signals, closed by
// give_back_signals.
int g_colour_out = -1;

// Returns whether the input's terminal is in this program's single-key mode.
// Safe in a signal handler.
bool holds_single_key_mode() noexcept {
    termios now{};
    return tcgetattr(STDIN_FILENO, &now) == 0 && now.c_iflag == g_single_key_mode.c_iflag &&
           now.c_oflag == g_single_key_mode.c_oflag && now.c_cflag == g_single_key_mode.c_cflag &&
           now.c_lflag == g_single_key_mode.c_lflag &&
           std::memcmp(now.c_cc, g_single_key_mode.c_cc, sizeof now.c_cc) == 0;
}

// From signal_number's handler, with the signal blocked as it is there:
// lets signal_number do now what it does by default (end or stop the
// process), then blocks it again, with the default left as its handler.
// Returns only if the process goes on: continued after a stop.
void act_by_default(int signal_number) noexcept {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

// ---------------------------------------------------------------------------
// The state, and its steps carried out.
// ---------------------------------------------------------------------------

TerminalState g_state;

// Returns what is seen of the terminal now. Safe in a signal handler.
Seen seen_now() noexcept {
    return {in_foreground_of(g_colour_out), in_foreground_of(STDIN_FILENO),
            holds_single_key_mode()};
}

// Sets the input's mode and sends the colour as steps say: the colour at
// once, or not at all if the terminal cannot take it at once (its output
// stopped, as by Ctrl+S), so that giving the terminal back never waits for
// it. Safe in a signal handler.
void carry_out(const Steps& steps) noexcept {
    if (steps.mode == ModeChange::take_single_key) {
        set_input_mode(g_single_key_mode);
    } else if (steps.mode == ModeChange::give_back) {
        set_input_mode(g_saved_mode);
    }
    send(g_colour_out, steps.now.bytes.data(), steps.now.size);
}

// ---------------------------------------------------------------------------
// Signals: the handlers that give the terminal back on the way out and while
// stopped, and take it again when continued.
// ---------------------------------------------------------------------------

// Sets signal_number's handler; returns the previous one through previous.
void set_handler(int signal_number, void (*handler)(int), int flags,
                 struct sigaction* previous) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    // No handler runs inside another, so each finds the state as the main
    // code left it. SIGTTOU among them also lets a handler set the terminal's
    // mode from the background, where it would otherwise stop the process in
    // the middle of giving the terminal back.
    action.sa_mask = handled_signals();
    sigaction(signal_number, &action, previous);
}

// Gives the terminal back, then lets signal_number end the process as it would have.
void on_ending_signal(int signal_number) {
    carry_out(g_state.ended(seen_now()));
    act_by_default(signal_number);
}

// Gives the terminal back, stops the process as signal_number would have, and
// once continued in the foreground takes single-key mode and the colour again.
void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    carry_out(g_state.stopped(seen_now()));
    act_by_default(signal_number);  // the process stops here, and goes on when continued
    set_handler(signal_number, on_stop_signal, SA_RESTART, nullptr);
    carry_out(g_state.resumed(seen_now()));
    errno = saved_errno;
}

// However the process was stopped, a wait continued in the foreground is in
// single-key mode again.
void on_continue(int /*signal_number*/) {
    const int saved_errno = errno;
    carry_out(g_state.continued(seen_now()));
    errno = saved_errno;
}

struct HandledSignal {
    int number;
    void (*handler)(int);
    int flags;
};

// Returns every handled signal with its handler.
constexpr std::array<HandledSignal, kEndingSignals.size() + kStopSignals.size() + 1>
handled_signal_table() noexcept {
    std::array<HandledSignal, kEndingSignals.size() + kStopSignals.size() + 1> table{};
    std::size_t i = 0;
    for (const int number : kEndingSignals) {
        table[i++] = {number, on_ending_signal, 0};
    }
    for (const int number : kStopSignals) {
        table[i++] = {number, on_stop_signal, SA_RESTART};
    }
    table[i] = {SIGCONT, on_continue, SA_RESTART};
    return table;
}

constexpr auto kHandledSignals = handled_signal_table();

// Handlers replaced at start, put back at the end.
std::array<struct sigaction, kHandledSignals.size()> g_previous{};
std::array<bool, kHandledSignals.size()> g_replaced{};

}  // namespace

// The fences keep the compiler from moving a load or store of the state that
// a handler reads across the block, either way: what the main code stores
// while the signals are blocked is in memory before a handler can run, and
// what it loads then is what a handler stored.
SignalsBlocked::SignalsBlocked() noexcept {
    sigprocmask(SIG_BLOCK, &handled_signals(), &previous_);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

SignalsBlocked::~SignalsBlocked() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int open_terminal(int flags) noexcept {
    const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0 || fd >= kFirstFreeDescriptor) {
        return fd;
    }
    // It took the lowest free descriptor, a standard stream's (0 when
    // standard input is closed): moved above them.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    ::close(fd);
    return moved;
}

TerminalState& terminal_state() noexcept {
    return g_state;
}

bool in_foreground_of(int fd) noexcept {
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 ? errno == ENOTTY : foreground == getpgrp();
}

void send(int fd, const char* text, std::size_t size) noexcept {
    while (size > 0 && fd >= 0) {
        const ssize_t written = ::write(fd, text, size);
        if (written > 0) {
            text += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void take_signals(GiveBack what) noexcept {
    const SignalsBlocked blocked;
    g_colour_out = what == GiveBack::mode_and_colour ? open_terminal(O_NONBLOCK) : -1;
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        const HandledSignal& handled = kHandledSignals[i];
        set_handler(handled.number, handled.handler, handled.flags, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) {
            sigaction(handled.number, &g_previous[i], nullptr);
        } else {
            g_replaced[i] = true;
        }
    }
}

void give_back_signals() noexcept {
    const SignalsBlocked blocked;
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        if (g_replaced[i]) {
            sigaction(kHandledSignals[i].number, &g_previous[i], nullptr);
            g_replaced[i] = false;
        }
    }
    if (g_colour_out >= 0) {
        ::close(g_colour_out);
        g_colour_out = -1;
    }
}

void give_back_terminal() noexcept {
    const SignalsBlocked blocked;
    carry_out(g_state.ended(seen_now()));
}

SingleKeyMode::SingleKeyMode() noexcept {
    const SignalsBlocked blocked;
    if (tcgetattr(STDIN_FILENO, &g_saved_mode) != 0) {
        return;  // standard input is not a terminal
    }
    g_single_key_mode = single_key(g_saved_mode);
    is_terminal_ = true;
    carry_out(g_state.began_waiting(seen_now()));
}

SingleKeyMode::~SingleKeyMode() {
    const SignalsBlocked blocked;
    carry_out(g_state.ended_waiting(seen_now()));
}

}  // namespace bubblesort
