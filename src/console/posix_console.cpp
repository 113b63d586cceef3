// SystemConsole on a POSIX terminal.
//
// Text goes to the controlling terminal (/dev/tty), never to standard output,
// so redirecting standard output neither captures nor hides it. It is gathered
// in a buffer and sent just before the key wait, so the whole table reaches the
// terminal in one write. The key is read from standard input in single-key mode
// (no echo, no line editing, no signal or flow-control characters), which is
// taken only for the wait and always given back.
//
// Every control sequence this program sends:
//   ESC [ 3 n m   foreground to normal colour n (n = 0..7 in ANSI order),
//                 for palette colours 0 to 7
//   ESC [ 9 n m   foreground to bright colour n, for palette colours 8 to 15
//   ESC [ 3 9 m   foreground back to the terminal's default: at exit, and
//                 while the program is stopped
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
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/key_decoder.hpp"
#include "console/system_console.hpp"

namespace bubblesort {
namespace {

constexpr char kDefaultForeground[] = "\x1b[39m";
constexpr std::size_t kSequenceSize = 5;  // ESC [ digit digit m
constexpr int kNoColour = -1;

// A key's bytes after its first must follow within this time; so an Escape
// alone is told from the start of a sequence, while a sequence whose bytes
// trickle in over a slow link is still one key.
constexpr int kKeyByteTimeoutMs = 200;
constexpr std::size_t kMaxKeyBytes = 32;

// Output.
int g_out = -1;  // the terminal, open for writing; -1 when there is none
std::array<char, 4096> g_buffer{};
std::size_t g_buffered = 0;
int g_wanted = kNoColour;  // the colour set last

// What the signal handlers give back. The termios copies are written before the
// flag that lets the handlers use them.
volatile std::sig_atomic_t g_coloured = 0;       // a colour has been sent
volatile std::sig_atomic_t g_single_key = 0;     // the input is in single-key mode
volatile std::sig_atomic_t g_shown = kNoColour;  // the colour last sent to the terminal
termios g_saved_mode{};                          // the input's mode before the wait
termios g_single_key_mode{};

// Returns the sequence that sets the foreground to palette colour n (0 to 15).
constexpr std::array<char, kSequenceSize> foreground_sequence(int n) noexcept {
    // The palette numbers blue as bit 0 and red as bit 2; ANSI the other way round.
    const int ansi = ((n & 1) << 2) | (n & 2) | ((n & 4) >> 2);
    return {'\x1b', '[', (n & 8) != 0 ? '9' : '3', static_cast<char>('0' + ansi), 'm'};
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

// Sends what has been gathered.
void flush_output() noexcept {
    send(g_buffer.data(), g_buffered);
    g_buffered = 0;
}

// Adds text to what is gathered, sending first when it would not fit.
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

// Sets the input's mode, retrying after a signal. Safe in a signal handler.
void set_input_mode(const termios& mode) noexcept {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

// Returns mode changed to single-key input: no line editing or echo, no
// characters taken for signals, flow control or literal-next, carriage return
// kept as it is, every byte delivered as soon as it arrives.
termios single_key(termios mode) noexcept {
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Puts the terminal's mode and colour back as they were. Safe in a signal handler.
void give_back_terminal() noexcept {
    if (g_single_key != 0) {
        set_input_mode(g_saved_mode);
    }
    if (g_coloured != 0) {
        send(kDefaultForeground, sizeof kDefaultForeground - 1);
    }
}

// Sets signal_number's handler; returns the previous one through previous.
void set_handler(int signal_number, void (*handler)(int), int flags,
                 struct sigaction* previous) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    // The handlers write to and set the terminal, which a background process
    // may do only while SIGTTOU is held back.
    sigaddset(&action.sa_mask, SIGTTOU);
    sigaction(signal_number, &action, previous);
}

// Lets a pending signal_number through, so its default action happens now.
void unblock(int signal_number) noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Gives the terminal back, then lets signal_number end the process as it would have.
void on_ending_signal(int signal_number) {
    give_back_terminal();
    set_handler(signal_number, SIG_DFL, 0, nullptr);
    raise(signal_number);
    unblock(signal_number);
}

// Gives the terminal back, stops the process as signal_number would have, and
// once continued takes single-key mode and the colour again.
void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    give_back_terminal();
    set_handler(signal_number, SIG_DFL, 0, nullptr);
    raise(signal_number);
    unblock(signal_number);  // the process stops here, and goes on when continued
    set_handler(signal_number, on_stop_signal, SA_RESTART, nullptr);
    if (g_single_key != 0) {
        set_input_mode(g_single_key_mode);
    }
    if (g_coloured != 0) {
        const auto sequence = foreground_sequence(g_shown);
        send(sequence.data(), sequence.size());
    }
    errno = saved_errno;
}

// However the process was stopped, a continued wait is in single-key mode again.
void on_continue(int /*signal_number*/) {
    const int saved_errno = errno;
    if (g_single_key != 0) {
        set_input_mode(g_single_key_mode);
    }
    errno = saved_errno;
}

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
        }
    }
}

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

// Returns the code of the next key on fd, reading exactly that key's bytes so
// that none is left for the shell; -1 when the input ends or fails first.
int read_one_key(int fd) noexcept {
    std::array<unsigned char, kMaxKeyBytes> bytes{};
    std::size_t size = 0;
    for (;;) {
        if (size > 0 && !wait_for_input(fd, kKeyByteTimeoutMs)) {
            return decode_key(bytes.data(), size, false).code;
        }
        const ssize_t got = ::read(fd, &bytes[size], 1);
        if (got == 1) {
            ++size;
            const DecodedKey key = decode_key(bytes.data(), size, size < bytes.size());
            if (key.used > 0) {
                return key.code;
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_input(fd, -1)) {
            continue;  // a non-blocking input: wait for it
        }
        // The terminal has gone away or the read failed: the wait is over.
        return size == 0 ? -1 : decode_key(bytes.data(), size, false).code;
    }
}

// Holds the input in single-key mode for its lifetime.
class SingleKeyMode {
public:
    explicit SingleKeyMode(const termios& current) noexcept {
        g_saved_mode = current;
        g_single_key_mode = single_key(current);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_single_key = 1;
        set_input_mode(g_single_key_mode);
    }
    ~SingleKeyMode() {
        set_input_mode(g_saved_mode);
        g_single_key = 0;
    }
    SingleKeyMode(const SingleKeyMode&) = delete;
    SingleKeyMode& operator=(const SingleKeyMode&) = delete;
};

}  // namespace

SystemConsole::SystemConsole() noexcept {
    g_out = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    take_signals();
}

SystemConsole::~SystemConsole() {
    flush_output();
    if (g_coloured != 0) {
        send(kDefaultForeground, sizeof kDefaultForeground - 1);
        g_coloured = 0;
    }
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
    if (g_wanted != g_shown && g_wanted != kNoColour) {
        const auto sequence = foreground_sequence(g_wanted);
        g_shown = g_wanted;
        g_coloured = 1;
        gather(sequence.data(), sequence.size());
    }
    gather(text.data(), text.size());
}

int SystemConsole::read_key() noexcept {
    flush_output();
    termios current{};
    if (tcgetattr(STDIN_FILENO, &current) != 0) {
        return -1;  // standard input is not a terminal: nothing to wait for
    }
    const SingleKeyMode single_key_mode(current);
    return read_one_key(STDIN_FILENO);
}

}  // namespace bubblesort
