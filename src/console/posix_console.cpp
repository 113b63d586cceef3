// SystemConsole on a POSIX terminal.
//
// Text goes to the controlling terminal (/dev/tty), never to standard output,
// so redirecting standard output neither captures nor hides it. It is gathered
// in a buffer and sent just before the key wait, so the whole table reaches the
// terminal in one write, which waits for the terminal as any program's output
// does. The key is read from standard input in single-key mode (a raw mode: no
// echo, no line editing, no signal or flow-control characters), which is taken
// only for the wait; the mode and the colour are given back at the end, when a
// signal ends the program, and while it is stopped.
//
// Giving the terminal back never waits for it: the colour sent then goes
// through a second descriptor of the terminal that does not block, and is
// dropped when the terminal cannot take it at once (its output stopped, as by
// Ctrl+S), so that a signal always ends or stops the program at once. And it
// is sent only while the program is in the foreground of that terminal: from
// the background the program sends no colour, the terminal belonging to the
// job in the foreground.
//
// Every control sequence this program sends:
//   ESC [ 2 2 ; 3 n m   normal intensity and normal colour n (n = 0..7 in ANSI
//                       order), for palette colours 0 to 7
//   ESC [ 9 n m         bright colour n, for palette colours 8 to 15
//   ESC [ 2 2 ; 3 9 m   normal intensity and the terminal's default
//                       foreground: at exit, and while the program is stopped
// Normal intensity goes with every colour that is not bright because the Linux
// console shows ESC [ 9 n m as bold and the colour, and ESC [ 3 n m and
// ESC [ 3 9 m change only the colour: without it a normal colour after a
// bright one, and the shell's prompt after the program, would stay bold.
// Nothing else: no background colour, clearing, cursor movement or title.
// What the terminal sends is read by the key reader (key_reader.hpp), which
// knows the keys and the reports and replies that are not keys.
//
// The file reads from the bottom up: the output, the terminal's mode, the key
// reading, and last the signal handlers that use all three. The state lives at
// file scope because those handlers need it; it is all constant-initialised,
// so nothing runs before main for it.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/colour_sequences.hpp"
#include "console/key_reader.hpp"
#include "console/posix_single_key_mode.hpp"
#include "console/posix_wait.hpp"
#include "console/system_console.hpp"

namespace bubblesort {
namespace {

// The lowest descriptor the terminal may take: 0, 1 and 2 are the standard
// streams, and a terminal left there would be taken for one of them.
constexpr int kFirstFreeDescriptor = 3;

// Signals that end a program by default and come from outside (a user, a
// shell, a timer or a limit): on any of them the terminal is given back
// before the program ends as the signal would end it. SIGKILL cannot be caught.
constexpr std::array<int, 13> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,  SIGTERM, SIGABRT,
                                                SIGPIPE, SIGALRM, SIGUSR1,  SIGUSR2, SIGXCPU,
                                                SIGXFSZ, SIGPROF, SIGVTALRM};
// Signals that stop a program: the terminal is given back while stopped and
// taken again when continued (SIGCONT).
constexpr std::array<int, 3> kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

// Returns the set of every handled signal.
sigset_t handled_signals() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kEndingSignals) {
        sigaddset(&set, number);
    }
    for (const int number : kStopSignals) {
        sigaddset(&set, number);
    }
    sigaddset(&set, SIGCONT);
    return set;
}

// Holds the handled signals back for its lifetime; those that arrive meanwhile
// are delivered when it ends. Held around every change of the terminal's mode
// and of the state the handlers read (the terminal's descriptors, the colour
// shown, the key wait's modes, the handlers themselves), so that a handler
// always finds the state and the terminal agreeing: a stop that came between
// restoring the mode and saying so would otherwise take single-key mode again
// when continued, after the program had given it up for good.
class SignalsHeld {
public:
    SignalsHeld() noexcept {
        const sigset_t handled = handled_signals();
        sigprocmask(SIG_BLOCK, &handled, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// Returns whether this process is in the foreground of the terminal fd, or
// the terminal has no job control for it (it is not the controlling
// terminal). Safe in a signal handler.
bool in_foreground_of(int fd) noexcept {
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 ? errno == ENOTTY : foreground == getpgrp();
}

// ---------------------------------------------------------------------------
// Output: the text gathered, the colour sequences, and the colour given back.
// ---------------------------------------------------------------------------

// The terminal, open for writing; -1 when there is none. Writes to g_out wait
// for the terminal; writes to g_out_now never do.
int g_out = -1;
int g_out_now = -1;

// The colour of the terminal's text as this program has left it.
class TextColour {
public:
    // Nothing sent yet: the terminal's own colours stand.
    static constexpr TextColour untouched() noexcept { return TextColour(kUntouched); }
    // The program's text in palette colour 0 to 15 is on the terminal.
    static constexpr TextColour showing(int palette) noexcept { return TextColour(palette); }
    // Returns this colour with the terminal's default sent back over it for now.
    [[nodiscard]] constexpr TextColour given_back() const noexcept {
        return TextColour(value_ + kGivenBack);
    }
    // Returns this colour given back, taken again.
    [[nodiscard]] constexpr TextColour taken_again() const noexcept {
        return TextColour(value_ - kGivenBack);
    }
    [[nodiscard]] constexpr bool is_showing() const noexcept {
        return value_ >= 0 && value_ < kGivenBack;
    }
    [[nodiscard]] constexpr bool is_given_back() const noexcept { return value_ >= kGivenBack; }
    // Returns the palette colour, shown or given back.
    [[nodiscard]] constexpr int palette() const noexcept { return value_ % kGivenBack; }
    // Returns the one number that holds it, for a store a signal handler sees whole.
    [[nodiscard]] constexpr std::sig_atomic_t encoded() const noexcept { return value_; }
    static constexpr TextColour decoded(std::sig_atomic_t value) noexcept {
        return TextColour(value);
    }
    constexpr bool operator!=(const TextColour& other) const noexcept {
        return value_ != other.value_;
    }

private:
    static constexpr std::sig_atomic_t kUntouched = -1;
    static constexpr std::sig_atomic_t kGivenBack = 16;  // added to the palette colour
    constexpr explicit TextColour(std::sig_atomic_t value) noexcept : value_(value) {}
    std::sig_atomic_t value_;
};

// The terminal's colour: set before the bytes that bring it go out, so that a
// handler sends the default or this colour and the terminal ends the same
// either way. One sig_atomic_t: a handler sees it whole, before or after.
volatile std::sig_atomic_t g_terminal_colour = TextColour::untouched().encoded();

// Returns the terminal's colour.
TextColour terminal_colour() noexcept {
    return TextColour::decoded(g_terminal_colour);
}

// Records the terminal's colour.
void set_terminal_colour(TextColour colour) noexcept {
    g_terminal_colour = colour.encoded();
}

constexpr std::size_t kBufferSize = 4096;
std::array<char, kBufferSize> g_buffer{};
std::size_t g_buffered = 0;
TextColour g_wanted = TextColour::untouched();    // the colour set last
TextColour g_gathered = TextColour::untouched();  // the colour the gathered text ends in

// Writes all of text to fd, retrying after a signal or a short write, and
// gives up silently on any other failure: on a descriptor that does not
// block, also when the terminal cannot take the rest at once. Safe in a
// signal handler.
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

// Sends sequence at once if the terminal can take it, or drops it. Safe in a
// signal handler.
void send_now(const Sequence& sequence) noexcept {
    send(g_out_now, sequence.bytes.data(), sequence.size);
}

// Sends what has been gathered, waiting for the terminal. From the
// background the text goes out as any background job's output does, but the
// program's colour must not stay on a terminal that belongs to the job in the
// foreground, and no reset may follow from there: so the default foreground
// goes out at the end of the same write, and the colour counts as given back,
// to be taken again once the program is in the foreground.
void flush_output() noexcept {
    if (g_buffered == 0) {
        return;
    }
    const bool from_background = g_gathered.is_showing() && !in_foreground_of(g_out);
    if (from_background) {  // gather leaves room for it
        std::memcpy(g_buffer.data() + g_buffered, kDefaultForeground.bytes.data(),
                    kDefaultForeground.size);
        g_buffered += kDefaultForeground.size;
    }
    if (g_gathered.is_showing()) {
        const SignalsHeld held;
        set_terminal_colour(g_gathered);
    }
    send(g_out, g_buffer.data(), g_buffered);
    g_buffered = 0;
    if (from_background) {
        const SignalsHeld held;
        if (terminal_colour().is_showing()) {
            set_terminal_colour(terminal_colour().given_back());
        }
        g_gathered = TextColour::untouched();  // text gathered after this brings its colour again
    }
}

// Adds text to what is gathered, sending first when it would not fit, and
// sending text larger than the whole buffer on its own. Room for the default
// foreground is always kept at the end, for flush_output.
void gather(const char* text, std::size_t size) noexcept {
    constexpr std::size_t kRoom = kBufferSize - kDefaultForeground.size;
    if (size > kRoom - g_buffered) {
        flush_output();
        if (size > kRoom) {
            send(g_out, text, size);
            return;
        }
    }
    std::memcpy(g_buffer.data() + g_buffered, text, size);
    g_buffered += size;
}

// Gives the terminal its default foreground back, if the program's colour is
// on it and the program is in the terminal's foreground. Safe in a signal
// handler.
void give_back_colour() noexcept {
    const TextColour colour = terminal_colour();
    if (colour.is_showing() && in_foreground_of(g_out_now)) {
        set_terminal_colour(colour.given_back());
        send_now(kDefaultForeground);
    }
}

// Sends the program's colour again, if it was given back and the program is
// in the terminal's foreground. Safe in a signal handler.
void take_colour() noexcept {
    const TextColour colour = terminal_colour();
    if (colour.is_given_back() && in_foreground_of(g_out_now)) {
        set_terminal_colour(colour.taken_again());
        send_now(colour_sequence(colour.palette()));
    }
}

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

// ---------------------------------------------------------------------------
// Terminal mode: single-key mode for the key wait, and the mode restored.
// ---------------------------------------------------------------------------

// The input is in the key wait: single-key mode is wanted on it. The termios
// copies are written before the flag that lets the handlers use them.
volatile std::sig_atomic_t g_single_key = 0;
termios g_saved_mode{};  // the input's mode before the wait
termios g_single_key_mode{};

// Returns whether the input's terminal is in this program's single-key mode.
// Safe in a signal handler.
bool holds_single_key_mode() noexcept {
    termios now{};
    return tcgetattr(STDIN_FILENO, &now) == 0 && now.c_iflag == g_single_key_mode.c_iflag &&
           now.c_oflag == g_single_key_mode.c_oflag && now.c_cflag == g_single_key_mode.c_cflag &&
           now.c_lflag == g_single_key_mode.c_lflag &&
           std::memcmp(now.c_cc, g_single_key_mode.c_cc, sizeof now.c_cc) == 0;
}

// During the wait, restores the input's mode from before it: in the
// foreground, or from the background while the terminal still holds
// single-key mode. A job that has taken the terminal since has a mode of its
// own, which is left alone. Safe in a signal handler.
void give_back_mode() noexcept {
    if (g_single_key != 0 && (in_foreground_of(STDIN_FILENO) || holds_single_key_mode())) {
        set_input_mode(g_saved_mode);
    }
}

// During the wait, puts the input in single-key mode, unless another job holds
// the terminal: in the background the program takes neither mode nor colour,
// and a read there stops it until it is in the foreground again. Safe in a
// signal handler.
void take_mode() noexcept {
    if (g_single_key != 0 && in_foreground_of(STDIN_FILENO)) {
        set_input_mode(g_single_key_mode);
    }
}

// Holds the input in single-key mode for its lifetime, if it is a terminal.
// The mode to restore is read with the signals held too, so that it is the
// mode the terminal has as the wait begins, not one from before a stop.
class SingleKeyMode {
public:
    SingleKeyMode() noexcept {
        const SignalsHeld held;
        if (tcgetattr(STDIN_FILENO, &g_saved_mode) != 0) {
            return;  // standard input is not a terminal
        }
        g_single_key_mode = single_key(g_saved_mode);
        g_single_key = 1;
        take_mode();
    }
    ~SingleKeyMode() {
        const SignalsHeld held;
        give_back_mode();
        g_single_key = 0;
    }
    SingleKeyMode(const SingleKeyMode&) = delete;
    SingleKeyMode& operator=(const SingleKeyMode&) = delete;

    // Returns whether the input is a terminal, in the key wait.
    static bool waiting() noexcept { return g_single_key != 0; }
};

// ---------------------------------------------------------------------------
// Key reading: the key reader fed from the input's descriptor.
// ---------------------------------------------------------------------------

// The terminal's bytes, one read at a time, and the time between them.
class TerminalInput final : public KeySource {
public:
    explicit TerminalInput(int fd) noexcept : fd_(fd) {}

    bool read_byte(unsigned char& byte) noexcept override {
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

    bool wait_for_byte(int timeout_ms) noexcept override { return wait_for_input(fd_, timeout_ms); }

private:
    int fd_;
};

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
    give_back_mode();
    give_back_colour();
    act_by_default(signal_number);
}

// Gives the terminal back, stops the process as signal_number would have, and
// once continued in the foreground takes single-key mode and the colour again.
void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    give_back_mode();
    give_back_colour();
    act_by_default(signal_number);  // the process stops here, and goes on when continued
    set_handler(signal_number, on_stop_signal, SA_RESTART, nullptr);
    take_mode();
    take_colour();
    errno = saved_errno;
}

// However the process was stopped, a wait continued in the foreground is in
// single-key mode again.
void on_continue(int /*signal_number*/) {
    const int saved_errno = errno;
    take_mode();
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

// Installs the handlers that give the terminal back, except for signals
// ignored at start (as under nohup), which stay ignored.
void take_signals() noexcept {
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

// Puts back the handlers that take_signals replaced.
void give_back_signals() noexcept {
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        if (g_replaced[i]) {
            sigaction(kHandledSignals[i].number, &g_previous[i], nullptr);
            g_replaced[i] = false;
        }
    }
}

}  // namespace

SystemConsole::SystemConsole() noexcept {
    const SignalsHeld held;
    g_out = open_terminal(0);
    g_out_now = g_out >= 0 ? open_terminal(O_NONBLOCK) : -1;
    take_signals();
}

SystemConsole::~SystemConsole() {
    flush_output();
    const SignalsHeld held;
    give_back_colour();
    give_back_signals();
    for (int* fd : {&g_out, &g_out_now}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void SystemConsole::set_colour(Colour colour) noexcept {
    g_wanted = TextColour::showing(static_cast<int>(colour));
}

void SystemConsole::write(std::string_view text) noexcept {
    if (g_out < 0 || text.empty()) {
        return;
    }
    if (g_wanted != g_gathered && g_wanted.is_showing()) {
        const Sequence sequence = colour_sequence(g_wanted.palette());
        gather(sequence.bytes.data(), sequence.size);
        g_gathered = g_wanted;
    }
    gather(text.data(), text.size());
}

int SystemConsole::read_key() noexcept {
    flush_output();
    const SingleKeyMode single_key_mode;
    if (!SingleKeyMode::waiting()) {
        return kNoInput;  // standard input is not a terminal: nothing to wait for
    }
    TerminalInput input(STDIN_FILENO);
    return read_key_press(input).code;
}

}  // namespace bubblesort
