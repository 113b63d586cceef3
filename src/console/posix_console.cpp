// SystemConsole on a POSIX terminal.
//
// Text goes to the controlling terminal (/dev/tty), never to standard output,
// so redirecting standard output neither captures nor hides it. It is gathered
// in a buffer and sent just before the key wait, so the whole table reaches the
// terminal in one write. The key is read from standard input in single-key mode
// (a raw mode: no echo, no line editing, no signal or flow-control characters),
// which is taken only for the wait; the mode and the colour are restored at the
// end, when a signal ends the program, and while it is stopped.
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
//
// The state lives at file scope because the signal handlers need it; it is all
// constant-initialised, so nothing runs before main for it.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>  // NOLINT(modernize-deprecated-headers): POSIX clock_gettime
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/key_decoder.hpp"
#include "console/system_console.hpp"

namespace bubblesort {
namespace {

// Colour states besides the palette's 0 to 15, for what the terminal was last sent.
constexpr int kNoColour = -1;           // nothing yet: the terminal's own colours stand
constexpr int kDefaultForeground = 16;  // normal intensity and the default foreground

// A key's bytes after its first must follow within this time; so an Escape
// alone is told from the start of a sequence, while a sequence whose bytes
// trickle in over a slow link is still one key.
constexpr int kKeyByteTimeoutMs = 200;
constexpr std::size_t kMaxKeyBytes = 32;

// The lowest descriptor the terminal may take: 0, 1 and 2 are the standard
// streams, and a terminal left there would be taken for one of them.
constexpr int kFirstFreeDescriptor = 3;

// ---------------------------------------------------------------------------
// Signals: held back around every change of the state the handlers read,
// and the handlers that give the terminal back on the way out and while stopped.
// ---------------------------------------------------------------------------

// Signals are held back around every change of the terminal's mode and of the
// state the handlers read (the terminal's descriptor, the colour shown, the
// key wait's modes, the handlers themselves), so that a handler always finds
// the state and the terminal agreeing: a stop that came between restoring the
// mode and saying so would otherwise take single-key mode again when
// continued, after the program had given it up for good.

// Handlers of the handled signals, defined below.
void on_ending_signal(int signal_number);
void on_stop_signal(int signal_number);
void on_continue(int signal_number);

struct HandledSignal {
    int number;
    void (*handler)(int);
    int flags;
};

// Every signal the program handles.
constexpr std::array<HandledSignal, 17> kHandledSignals = {{
    // Signals that end a program by default and come from outside (a user, a
    // shell, a timer or a limit): on any of them the terminal is given back
    // before the program ends as the signal would end it. SIGKILL cannot be caught.
    {SIGHUP, on_ending_signal, 0},
    {SIGINT, on_ending_signal, 0},
    {SIGQUIT, on_ending_signal, 0},
    {SIGTERM, on_ending_signal, 0},
    {SIGABRT, on_ending_signal, 0},
    {SIGPIPE, on_ending_signal, 0},
    {SIGALRM, on_ending_signal, 0},
    {SIGUSR1, on_ending_signal, 0},
    {SIGUSR2, on_ending_signal, 0},
    {SIGXCPU, on_ending_signal, 0},
    {SIGXFSZ, on_ending_signal, 0},
    {SIGPROF, on_ending_signal, 0},
    {SIGVTALRM, on_ending_signal, 0},
    // Signals that stop a program: the terminal is given back while stopped
    // and taken again when continued.
    {SIGTSTP, on_stop_signal, SA_RESTART},
    {SIGTTIN, on_stop_signal, SA_RESTART},
    {SIGTTOU, on_stop_signal, SA_RESTART},
    {SIGCONT, on_continue, SA_RESTART},
}};

// Returns the set of every handled signal.
sigset_t handled_signals() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (const HandledSignal& handled : kHandledSignals) {
        sigaddset(&set, handled.number);
    }
    return set;
}

// Holds the handled signals back for its lifetime; those that arrive meanwhile
// are delivered when it ends.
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

// Returns whether this process is in the foreground of the input's terminal,
// or the terminal has no job control for it (it is not the controlling
// terminal). Safe in a signal handler.
bool in_foreground() noexcept {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground < 0 ? errno == ENOTTY : foreground == getpgrp();
}

// The terminal given back and taken again, defined with the output and the
// terminal mode below. Each is safe in a signal handler.
void give_back_colour() noexcept;
void take_colour() noexcept;
void give_back_mode() noexcept;
void take_mode() noexcept;

// Sets signal_number's handler; returns the previous one through previous.
void set_handler(int signal_number, void (*handler)(int), int flags,
                 struct sigaction* previous) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    // No handler runs inside another, so each finds the state as the main
    // code left it. SIGTTOU among them also lets a handler write to and set
    // the terminal from the background, where it would otherwise stop the
    // process in the middle of giving the terminal back.
    action.sa_mask = handled_signals();
    sigaction(signal_number, &action, previous);
}

// Lets a pending signal_number through, so its default action happens now,
// then holds it back again.
void let_through(int signal_number) noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

// Gives the terminal back, then lets signal_number end the process as it would have.
void on_ending_signal(int signal_number) {
    give_back_mode();
    give_back_colour();
    set_handler(signal_number, SIG_DFL, 0, nullptr);
    raise(signal_number);
    let_through(signal_number);
}

// Gives the terminal back, stops the process as signal_number would have, and
// once continued in the foreground takes single-key mode and the colour again.
void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    give_back_mode();
    give_back_colour();
    set_handler(signal_number, SIG_DFL, 0, nullptr);
    raise(signal_number);
    let_through(signal_number);  // the process stops here, and goes on when continued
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

// ---------------------------------------------------------------------------
// Output: the text gathered, and the colour sequences.
// ---------------------------------------------------------------------------

// The terminal, open for writing; -1 when there is none.
int g_out = -1;

// The colour state of the terminal's text: kNoColour, a palette colour, or
// kDefaultForeground once the program has sent it back. Set before the bytes
// that bring it go out, so that a handler sends the default or this colour
// and the terminal ends the same either way.
volatile std::sig_atomic_t g_shown = kNoColour;

std::array<char, 4096> g_buffer{};
std::size_t g_buffered = 0;
int g_wanted = kNoColour;    // the colour set last
int g_gathered = kNoColour;  // the colour the gathered text ends in

// A control sequence of at most eight bytes.
struct Sequence {
    std::array<char, 8> bytes;
    std::size_t size;
};

// Returns the sequence that brings colour state n (a palette colour 0 to 15,
// or kDefaultForeground).
constexpr Sequence colour_sequence(int n) noexcept {
    if (n == kDefaultForeground) {
        return {{'\x1b', '[', '2', '2', ';', '3', '9', 'm'}, 8};
    }
    // The palette numbers blue as bit 0 and red as bit 2; ANSI the other way round.
    const char ansi = static_cast<char>('0' + (((n & 1) << 2) | (n & 2) | ((n & 4) >> 2)));
    if ((n & 8) != 0) {
        return {{'\x1b', '[', '9', ansi, 'm'}, 5};
    }
    return {{'\x1b', '[', '2', '2', ';', '3', ansi, 'm'}, 8};
}

// Writes all of text to the terminal, retrying after a signal or a short write,
// and gives up silently on any other failure. Safe in a signal handler.
void send(const char* text, std::size_t size) noexcept {
    while (size > 0 && g_out >= 0) {
        const ssize_t written = ::write(g_out, text, size);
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

// Sends the sequence for colour state n. Safe in a signal handler.
void send_colour(int n) noexcept {
    const Sequence sequence = colour_sequence(n);
    send(sequence.bytes.data(), sequence.size);
}

// Records the colour the terminal's text is in once what follows has gone out.
// One store to a sig_atomic_t: a handler sees it whole, before or after.
void set_shown(int colour) noexcept {
    g_shown = colour;
}

// Sends what has been gathered.
void flush_output() noexcept {
    if (g_buffered == 0) {
        return;
    }
    set_shown(g_gathered);
    send(g_buffer.data(), g_buffered);
    g_buffered = 0;
}

// Adds text to what is gathered, sending first when it would not fit, and
// sending text larger than the whole buffer on its own.
void gather(const char* text, std::size_t size) noexcept {
    if (size > g_buffer.size() - g_buffered) {
        flush_output();
        if (size > g_buffer.size()) {
            send(text, size);
            return;
        }
    }
    std::memcpy(g_buffer.data() + g_buffered, text, size);
    g_buffered += size;
}

// Gives the terminal its default foreground back, if a colour was sent. Safe in
// a signal handler.
void give_back_colour() noexcept {
    if (g_shown != kNoColour) {
        send_colour(kDefaultForeground);
    }
}

// Sends the colour the terminal's text is in again, unless another job holds
// the terminal. Safe in a signal handler.
void take_colour() noexcept {
    if (g_shown != kNoColour && in_foreground()) {
        send_colour(g_shown);
    }
}

// Returns the controlling terminal opened for writing, on a descriptor above
// the standard streams' (it would take the lowest free one, so 0 when
// standard input is closed); -1 when there is none.
int open_terminal() noexcept {
    const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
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

// Sets the input's mode, retrying after a signal. Safe in a signal handler.
void set_input_mode(const termios& mode) noexcept {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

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
    if (g_single_key != 0 && (in_foreground() || holds_single_key_mode())) {
        set_input_mode(g_saved_mode);
    }
}

// During the wait, puts the input in single-key mode, unless another job holds
// the terminal: in the background the program takes neither mode nor colour,
// and a read there stops it until it is in the foreground again. Safe in a
// signal handler.
void take_mode() noexcept {
    if (g_single_key != 0 && in_foreground()) {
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
// Key reading: one key whole, and no part of another left behind.
// ---------------------------------------------------------------------------

// Returns the milliseconds on the monotonic clock.
long long now_ms() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Returns whether fd has something to read (or has failed or hung up, which a
// read then reports) within timeout_ms; a negative timeout waits without end.
bool wait_for_input(int fd, int timeout_ms) noexcept {
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
        int left = -1;
        if (timeout_ms >= 0) {
            const long long remaining = deadline - now_ms();
            left = remaining > 0 ? static_cast<int>(remaining) : 0;
        }
        pollfd input{fd, POLLIN, 0};
        const int ready = poll(&input, 1, left);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// The bytes read for the key, and for the key after it when the first one's
// end showed only in the next key's first byte; and the first key's code.
class KeyBytes {
public:
    // Returns the key at the start of the bytes held; used = 0 while it may
    // still grow. more_may_follow false gives a key of what there is.
    [[nodiscard]] DecodedKey key(bool more_may_follow) const noexcept {
        return decode_key(bytes_.data(), size_, more_may_follow && size_ < bytes_.size());
    }
    // Takes the key at the start, dropping its bytes; the first key taken
    // gives the code.
    void take(const DecodedKey& key) noexcept {
        if (code_ == kNoInput) {
            code_ = key.code;
        }
        std::memmove(bytes_.data(), bytes_.data() + key.used, size_ - key.used);
        size_ -= key.used;
    }
    // Takes all that is held, as keys cut short where they are incomplete.
    void take_rest() noexcept {
        while (size_ > 0) {
            take(key(false));
        }
    }
    // Returns whether no byte is held.
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    // Returns the first key's code; kNoInput before any key.
    [[nodiscard]] int code() const noexcept { return code_; }
    // Returns 1 after reading one more byte from fd, or what read returned.
    ssize_t read_byte(int fd) noexcept {
        const ssize_t got = ::read(fd, &bytes_[size_], 1);
        if (got == 1) {
            ++size_;
        }
        return got;
    }

private:
    std::array<unsigned char, kMaxKeyBytes> bytes_{};
    std::size_t size_ = 0;
    int code_ = kNoInput;
};

// Returns the key at the start of bytes (which holds some), once it is
// complete or no more of it has come within the pause; used = 0 when the
// next byte has come and is to be read.
DecodedKey next_key(int fd, const KeyBytes& bytes) noexcept {
    const DecodedKey key = bytes.key(true);
    if (key.used == 0 && !wait_for_input(fd, kKeyByteTimeoutMs)) {
        return bytes.key(false);  // nothing more came: what there is is one key
    }
    return key;
}

// Returns the code of the next key on fd, reading exactly that key's bytes so
// that none is left for the shell; kNoInput when the input ends or fails first.
// A key whose end showed only in the next key's first byte has taken that
// byte, so that next key is read whole as well and dropped: no fragment of it
// is left for the shell to take as keys of its own.
int read_one_key(int fd) noexcept {
    KeyBytes bytes;
    for (;;) {
        const DecodedKey key = bytes.empty() ? DecodedKey{0, 0} : next_key(fd, bytes);
        if (key.used > 0) {
            bytes.take(key);
            if (bytes.empty()) {
                return bytes.code();
            }
            continue;  // the next key's first bytes: read that key whole too
        }
        const ssize_t got = bytes.read_byte(fd);
        if (got == 1 || (got < 0 && errno == EINTR)) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_input(fd, -1)) {
            continue;  // a non-blocking input: wait for it
        }
        // The terminal has gone away or the read failed: the wait is over,
        // with the key cut short if it had begun.
        bytes.take_rest();
        return bytes.code();
    }
}

}  // namespace

SystemConsole::SystemConsole() noexcept {
    const SignalsHeld held;
    g_out = open_terminal();
    take_signals();
}

SystemConsole::~SystemConsole() {
    flush_output();
    if (g_shown != kNoColour) {
        set_shown(kDefaultForeground);
        send_colour(kDefaultForeground);
    }
    const SignalsHeld held;
    give_back_signals();
    if (g_out >= 0) {
        ::close(g_out);
        g_out = -1;
    }
}

void SystemConsole::set_colour(Colour colour) noexcept {
    g_wanted = static_cast<int>(colour);
}

void SystemConsole::write(std::string_view text) noexcept {
    if (g_out < 0 || text.empty()) {
        return;
    }
    if (g_wanted != g_gathered && g_wanted != kNoColour) {
        const Sequence sequence = colour_sequence(g_wanted);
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
    return read_one_key(STDIN_FILENO);
}

}  // namespace bubblesort
