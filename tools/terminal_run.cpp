/*
 * Starts a child whose output goes to a new pseudo-terminal, while the parent collects that output
 * from the master side until the terminal closes, then reaps the child and takes the elapsed time.
 * The pointer arrays for execve are built before the fork, so the child only has descriptors to
 * arrange. The clock settings built at the end are plain NAME=value strings, in the form the run
 * accepts as extra environment.
 */
#include "terminal_run.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace bubblesort::tools {
namespace {

// Throws when a system call a run needs fails.
void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what + ": " + std::strerror(errno));
    }
}

}  // namespace

RunResult run_on_terminal(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_environment) {
    int master = -1;
    int slave = -1;
    check(openpty(&master, &slave, nullptr, nullptr, nullptr) == 0, "openpty");
    termios mode{};
    check(tcgetattr(slave, &mode) == 0, "tcgetattr");
    // With output processing on, the terminal could turn "a\n" into "a\r\n", three bytes instead
    // of two.
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes exactly as written
    check(tcsetattr(slave, TCSANOW, &mode) == 0, "tcsetattr");

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    std::vector<char*> args;
    std::vector<char*> envp;
    // These pointers borrow from argv and environment, so neither may change before execve; the
    // extra slot holds the terminating null.
    args.reserve(argv.size() + 1);
    envp.reserve(environment.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    check(child >= 0, "fork");
    if (child == 0) {
        close(master);
        const int null_input = open("/dev/null", O_RDONLY);
        // setsid must come first, since only a session leader can take a controlling terminal.
        if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0 || null_input < 0 ||
            dup2(null_input, STDIN_FILENO) < 0 || dup2(slave, STDOUT_FILENO) < 0 ||
            dup2(slave, STDERR_FILENO) < 0) {
            _exit(126);
        }
        close(null_input);
        close(slave);
        // No PATH search happens here, so argv[0] must be a usable path. execve returns only on
        // failure, giving exit code 127, against 126 for failed setup.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // The parent's own copy would hold the terminal open and the read loop would never end.
    close(slave);
    // Read until every holder of the terminal has closed it (EIO), then reap.
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    // Waiting before draining could deadlock, with the child blocked on a full terminal buffer.
    while (waitpid(child, &result.status, 0) < 0) {
        check(errno == EINTR, "waitpid");
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(master);
    return result;
}

// TZ=UTC0 matters because the date string is read as local time.
std::vector<std::string> pinned_clock(const std::string& faketime_library) {
    // A sanitized build is told that libfaketime is loaded before its runtime.
    return {"LD_PRELOAD=" + faketime_library, "FAKETIME=@1970-01-01 00:00:01", "TZ=UTC0",
            "DONT_FAKE_MONOTONIC=1", "ASAN_OPTIONS=verify_asan_link_order=0"};
}

}  // namespace bubblesort::tools
