// For POSIX terminals only: the single-key mode the program's key wait takes,
// shared with the key inspector so that a terminal sends the inspector what
// it sends the program, and the two steps both take to give the mode back
// on a signal: setting the input's mode, and letting the signal act.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace bubblesort {

// Returns mode changed to single-key input: no line editing or echo, no
// characters taken for signals, flow control or implementation extensions,
// carriage return kept as it is, every byte delivered as soon as it arrives.
inline termios single_key(termios mode) noexcept {
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// Sets standard input's mode, retrying after a signal. Safe in a signal handler.
inline void set_input_mode(const termios& mode) noexcept {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

// From signal_number's handler, with the signal held back as it is there:
// lets signal_number do now what it does by default (end or stop the
// process), then holds it back again, with the default left as its handler.
// Returns only if the process goes on: continued after a stop.
inline void act_by_default(int signal_number) noexcept {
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

}  // namespace bubblesort
