#include "terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "pinned_clock.hpp"

namespace bubblesort::terminal_runner {
namespace {

// Throws when a set-up call fails: the test cannot go on without it.
void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

// Returns the remaining milliseconds until deadline, at least 0.
int remaining_ms(TerminalSession::Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - TerminalSession::Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Returns the environment the program runs in. It is made here from nothing and
// none of the caller's is passed on, so that a run depends only on what its
// test or tool asks for: the same under CTest, in a developer's shell and on a
// build machine, with no TERM, locale, LD_PRELOAD or sanitizer options coming
// in from outside.
std::vector<std::string> program_environment(const SessionOptions& options) {
    if (options.clock_pinned) {
        return pinned_clock_environment(kWorkedExampleSecond, options.leak_check_at_exit);
    }
    if (!options.leak_check_at_exit) {
        return {"ASAN_OPTIONS=detect_leaks=0"};
    }
    return {};
}

// Returns the launcher the tests' environment names (see terminal_session.hpp),
// or an empty string.
std::string launcher() {
    const char* path = std::getenv("BUBBLESORT_TEST_LAUNCHER");
    return path == nullptr ? std::string() : std::string(path);
}

// Returns output without the launcher's note at its end: the note's start,
// then the rest of one line.
std::string without_launcher_note(std::string output) {
    const char* note = std::getenv("BUBBLESORT_TEST_LAUNCHER_NOTE");
    if (note == nullptr || *note == '\0' || output.empty() || output.back() != '\n') {
        return output;
    }
    const std::size_t start = output.rfind(note);
    if (start != std::string::npos && output.find('\n', start) == output.size() - 1) {
        output.erase(start);
    }
    return output;
}

// Returns the strings as the null-terminated array that execve takes.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// In the program's process: sets up its standard streams and signals as a
// shell would and runs it. Does not return.
[[noreturn]] void run_program(const SessionOptions& options, int slave, int piped,
                              char* const* argv, char* const* envp) {
    const int input = piped >= 0                  ? piped
                      : options.stdin_is_terminal ? slave
                                                  : open("/dev/null", O_RDONLY);
    const int output = options.stdout_path.empty()
                           ? slave
                           : open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(slave, 2) < 0) {
        _exit(126);
    }
    if (options.stdin_closed) {
        close(0);
    }
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) {
            std::signal(s, SIG_DFL);
        }
    }
    if (options.ignore_sighup) {
        std::signal(SIGHUP, SIG_IGN);
    }
    for (const int ignored : options.ignored_signals) {
        std::signal(ignored, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    execve(argv[0], argv, envp);
    _exit(127);
}

// The relay's ends of the pipes for job control requests.
struct RelayLine {
    int requests = -1;
    int answers = -1;
};

// In the relay's process, with job control: hands the terminal's foreground
// to itself ('t') or to the program ('g') on request until the program ends,
// then returns its wait status.
int serve_requests(int slave, pid_t program, const RelayLine& line) {
    // Setting the foreground from the background would stop the relay.
    std::signal(SIGTTOU, SIG_IGN);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(program, &status, WNOHANG);
        if (ended == program) {
            return status;
        }
        pollfd request{line.requests, POLLIN, 0};
        char byte = 0;
        if (poll(&request, 1, 5) == 1 && read(line.requests, &byte, 1) == 1) {
            tcsetpgrp(slave, byte == 't' ? getpgrp() : program);
            [[maybe_unused]] const ssize_t answered = write(line.answers, &byte, 1);
        }
    }
}

// In the relay's process: leads the terminal's session, starts the program in
// the foreground, reports its pid and then its wait status. Does not return.
[[noreturn]] void run_relay(const SessionOptions& options, int slave, int piped, int report,
                            char* const* argv, char* const* envp, const RelayLine& line) {
    setsid();
    if (options.controlling_terminal && ioctl(slave, TIOCSCTTY, 0) < 0) {
        _exit(125);
    }
    int go[2];
    if (pipe(go) < 0) {
        _exit(125);
    }
    const pid_t program = fork();
    if (program == 0) {
        close(report);
        close(go[1]);
        setpgid(0, 0);
        char byte = 0;
        // Wait until the relay has made this the terminal's foreground.
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        close(go[0]);
        run_program(options, slave, piped, argv, envp);
    }
    setpgid(program, program);
    if (options.controlling_terminal && !(options.job_control && options.in_background)) {
        tcsetpgrp(slave, program);
    }
    close(go[0]);
    close(go[1]);
    std::signal(SIGHUP, SIG_IGN);
    [[maybe_unused]] const ssize_t sent_pid = write(report, &program, sizeof program);
    int status = 0;
    if (options.job_control) {
        status = serve_requests(slave, program, line);
    }
    while (!options.job_control && waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    [[maybe_unused]] const ssize_t sent_status = write(report, &status, sizeof status);
    _exit(0);
}

}  // namespace

TerminalSession::TerminalSession(const SessionOptions& options) {
    const winsize size{24, 80, 0, 0};
    check(openpty(&master_, &slave_, nullptr, nullptr, &size) == 0, "openpty");
    check(fcntl(master_, F_SETFD, FD_CLOEXEC) == 0 && fcntl(slave_, F_SETFD, FD_CLOEXEC) == 0,
          "fcntl");
    check(fcntl(master_, F_SETFL, O_NONBLOCK) == 0, "fcntl");
    // A terminal's usual mode, but with output passed through unchanged so the
    // bytes read here are exactly the bytes the program wrote.
    termios mode{};
    check(tcgetattr(slave_, &mode) == 0, "tcgetattr");
    mode.c_iflag = ICRNL | IXON | IUTF8;
    mode.c_oflag = OPOST;
    mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
    if (options.tostop) {
        mode.c_lflag |= TOSTOP;
    }
    mode.c_cc[VMIN] = options.read_min;
    mode.c_cc[VTIME] = options.read_time;
    check(tcsetattr(slave_, TCSANOW, &mode) == 0, "tcsetattr");
    check(tcgetattr(slave_, &initial_mode_) == 0, "tcgetattr");
    if (options.output_full) {
        fill_output();
    }
    if (options.output_stopped) {
        stop_output();
    }
    if (options.piped_input) {
        // Written and its writer closed before the program starts, so that
        // only the bytes are left in it, as after printf has ended.
        int pipe_ends[2];
        check(pipe2(pipe_ends, O_CLOEXEC) == 0, "pipe2");
        piped_ = pipe_ends[0];
        const std::string& bytes = *options.piped_input;
        const bool written =
            write(pipe_ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(pipe_ends[1]);
        check(written, "writing the piped input");
    }

    // argv[0] is the path the program's process executes: the program's, or
    // the launcher's, which is given the program's after it.
    std::vector<std::string> arguments = {options.program.empty() ? BUBBLESORT_PROGRAM
                                                                  : options.program};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    if (const std::string start = launcher(); !start.empty()) {
        arguments.insert(arguments.begin(), start);
    }
    std::vector<std::string> environment = program_environment(options);
    const std::vector<char*> argv = pointers(arguments);
    const std::vector<char*> envp = pointers(environment);

    if (options.watch_flow_control) {
        int on = 1;
        check(ioctl(master_, TIOCPKT, &on) == 0, "TIOCPKT");
        packet_mode_ = true;
    }
    int requests[2] = {-1, -1};
    int answers[2] = {-1, -1};
    if (options.job_control) {
        check(pipe2(requests, O_CLOEXEC) == 0 && pipe2(answers, O_CLOEXEC) == 0, "pipe2");
    }

    int report[2];
    check(pipe2(report, O_CLOEXEC) == 0, "pipe2");
    relay_ = fork();
    check(relay_ >= 0, "fork");
    if (relay_ == 0) {
        close(master_);
        close(report[0]);
        run_relay(options, slave_, piped_, report[1], argv.data(), envp.data(),
                  RelayLine{requests[0], answers[1]});
    }
    for (const int relay_end : {requests[0], answers[1]}) {
        if (relay_end >= 0) {
            close(relay_end);
        }
    }
    requests_ = requests[1];
    answers_ = answers[0];
    close(report[1]);
    report_ = report[0];
    pollfd ready{report_, POLLIN, 0};
    check(poll(&ready, 1, static_cast<int>(kPatience.count())) == 1 &&
              read(report_, &program_, sizeof program_) == sizeof program_,
          "starting the program");
}

TerminalSession::~TerminalSession() {
    if (!status_ && program_ > 0) {
        kill(program_, SIGKILL);
        wait_for_exit();
    }
    if (relay_ > 0) {
        waitpid(relay_, nullptr, 0);
    }
    for (const int fd : {master_, slave_, report_, requests_, answers_, piped_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

termios TerminalSession::mode() const {
    termios now{};
    check(tcgetattr(slave_, &now) == 0, "tcgetattr");
    return now;
}

void TerminalSession::set_mode(const termios& mode) {
    check(tcsetattr(slave_, TCSANOW, &mode) == 0, "tcsetattr");
}

bool TerminalSession::wait_for_single_key_mode(std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    do {
        drain();
        const termios now = mode();
        if ((now.c_lflag & (ICANON | ECHO)) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < deadline);
    return false;
}

void TerminalSession::type(std::string_view bytes) {
    const auto deadline = Clock::now() + kPatience;
    while (!bytes.empty()) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        check(written < 0 && (errno == EAGAIN || errno == EINTR) && Clock::now() < deadline,
              "typing");
        pollfd room{master_, POLLOUT, 0};
        poll(&room, 1, 10);
    }
}

void TerminalSession::stop_output() {
    check(tcflow(slave_, TCOOFF) == 0, "tcflow");
}

void TerminalSession::start_output() {
    check(tcflow(slave_, TCOON) == 0, "tcflow");
}

bool TerminalSession::wait_for_blocked_write(std::chrono::milliseconds patience) const {
    const auto deadline = Clock::now() + patience;
    do {
        // The system call the process is blocked in, by number, then its arguments.
        std::ifstream call("/proc/" + std::to_string(program_) + "/syscall");
        long number = -1;
        if (call >> number && number == SYS_write) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < deadline);
    return false;
}

std::size_t TerminalSession::blocked_write_size() const {
    // The system call's number, then its arguments in hexadecimal: the
    // descriptor, the bytes, their size.
    std::ifstream call("/proc/" + std::to_string(program_) + "/syscall");
    long number = -1;
    std::string descriptor;
    std::string bytes;
    std::size_t size = 0;
    if (call >> number && number == SYS_write && call >> descriptor >> bytes >> std::hex >> size) {
        return size;
    }
    return 0;
}

void TerminalSession::read_output(std::size_t size) {
    std::string buffer(size, '\0');
    const ssize_t got = read(master_, buffer.data(), size);
    check(got >= 0 || errno == EAGAIN, "reading the output");
    if (got > 0) {
        output_.append(buffer, 0, static_cast<std::size_t>(got));
    }
}

void TerminalSession::fill_output() {
    // Through a descriptor of its own that does not block, leaving the one
    // the program's standard streams share as it is. Small writes, each in a
    // piece of the terminal's buffer of its own, so that a read makes room
    // for a few hundred bytes, not thousands. The terminal moves what it
    // holds along in the background, so the filling goes on until the
    // terminal has taken nothing for a while.
    const char* name = ttyname(slave_);
    const int output =
        name == nullptr ? -1 : open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    check(output >= 0, "opening the terminal");
    const std::string piece(64, kFiller);
    for (int idle = 0; idle < 5;) {
        const ssize_t written = write(output, piece.data(), piece.size());
        if (written > 0) {
            filler_size_ += static_cast<std::size_t>(written);
            idle = 0;
        } else {
            check(written < 0 && errno == EAGAIN, "filling the output");
            ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    close(output);
}

std::string TerminalSession::unread_piped_input() {
    check(piped_ >= 0, "piped input needs SessionOptions::piped_input");
    check(fcntl(piped_, F_SETFL, O_NONBLOCK) == 0, "fcntl");
    std::string unread;
    char buffer[256];
    for (ssize_t got; (got = read(piped_, buffer, sizeof buffer)) > 0;) {
        unread.append(buffer, static_cast<std::size_t>(got));
    }
    return unread;
}

void TerminalSession::signal(int signal_number) const {
    check(kill(program_, signal_number) == 0, "kill");
}

void TerminalSession::signal_unless_ended(int signal_number) const {
    check(kill(program_, signal_number) == 0 || errno == ESRCH, "kill");
}

void TerminalSession::resize(unsigned short rows, unsigned short columns) {
    const winsize size{rows, columns, 0, 0};
    check(ioctl(master_, TIOCSWINSZ, &size) == 0, "TIOCSWINSZ");
}

void TerminalSession::hang_up() {
    drain();
    close(master_);
    master_ = -1;
}

std::optional<int> TerminalSession::wait_for_exit(std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (!status_) {
        drain();
        pollfd ready{report_, POLLIN, 0};
        const int left = remaining_ms(deadline);
        if (poll(&ready, 1, left < 10 ? left : 10) == 1) {
            int status = 0;
            if (read(report_, &status, sizeof status) == sizeof status) {
                status_ = status;
            }
            drain();
            if (status_ && WIFSIGNALED(*status_)) {
                output_ = without_launcher_note(std::move(output_));
            }
            break;
        }
        if (left == 0) {
            break;
        }
    }
    drain();
    return status_;
}

bool TerminalSession::wait_for_stop(std::chrono::milliseconds patience) const {
    const auto deadline = Clock::now() + patience;
    do {
        std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto end_of_name = line.rfind(") ");
        if (end_of_name != std::string::npos && end_of_name + 2 < line.size() &&
            line[end_of_name + 2] == 'T') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < deadline);
    return false;
}

const std::string& TerminalSession::output() {
    drain();
    return output_;
}

std::string TerminalSession::unread_input() {
    termios raw = mode();
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    check(tcsetattr(slave_, TCSANOW, &raw) == 0, "tcsetattr");
    // A descriptor of its own that does not block: a program still reading
    // holds the terminal's input, and a blocking read here would wait for it.
    const char* name = ttyname(slave_);
    const int input =
        name == nullptr ? -1 : open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    check(input >= 0, "opening the terminal");
    std::string unread;
    char buffer[256];
    for (ssize_t got; (got = read(input, buffer, sizeof buffer)) > 0;) {
        unread.append(buffer, static_cast<std::size_t>(got));
    }
    close(input);
    return unread;
}

void TerminalSession::drain() {
    if (master_ < 0) {
        return;
    }
    char buffer[4096];
    for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;) {
        if (!packet_mode_) {
            output_.append(buffer, static_cast<std::size_t>(got));
        } else if (buffer[0] == TIOCPKT_DATA) {
            // In packet mode each read is the program's bytes after a zero,
            output_.append(buffer + 1, static_cast<std::size_t>(got - 1));
        } else if ((buffer[0] & (TIOCPKT_NOSTOP | TIOCPKT_DOSTOP)) != 0) {
            // or one byte of the terminal's state.
            ++flow_control_changes_;
        }
    }
}

void TerminalSession::ask_relay(char request) {
    check(requests_ >= 0, "job control requests need SessionOptions::job_control");
    check(write(requests_, &request, 1) == 1, "asking the relay");
    pollfd answer{answers_, POLLIN, 0};
    char done = 0;
    check(
        poll(&answer, 1, static_cast<int>(kPatience.count())) == 1 && read(answers_, &done, 1) == 1,
        "the relay's answer");
}

void TerminalSession::take_terminal() {
    ask_relay('t');
}

void TerminalSession::give_terminal() {
    ask_relay('g');
}

int TerminalSession::flow_control_changes() {
    drain();
    return flow_control_changes_;
}

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

int outcome(const std::optional<int>& status) {
    if (!status) {
        return -1;
    }
    if (WIFEXITED(*status)) {
        return WEXITSTATUS(*status);
    }
    return WIFSIGNALED(*status) ? killed_by(WTERMSIG(*status)) : -2;
}

}  // namespace bubblesort::terminal_runner
