// For POSIX terminals only: the key wait's single-key mode, the signals that
// give the terminal back, and the key input, shared by the program's console
// (posix_console.cpp) and the key inspector, so that a terminal sends the
// inspector what it sends the program and every signal the program survives
// the inspector survives too.
//
// What is sent and which mode is set on each event is the TerminalState's
// (terminal_state.hpp); this layer holds the one state of the process and
// carries its steps out with the system calls.
//
// How a signal handler may read that state: the handled signals are held
// back (SignalsHeld) around every change the main code makes to what a
// handler reads, and each handler runs with all of them held, so no handler
// finds the state half-changed or interrupts another. sigprocmask, called on
// each side of a change, is a call the compiler cannot see into, so no copy
// of the state is kept in a register across it: a handler reads what the
// main code stored, and the main code, holding the signals again, what the
// handler stored. The text gathered and the colour asked for last are never
// read by a handler.
#pragma once

#include <csignal>
#include <cstddef>

#include "console/key_reader.hpp"
#include "console/posix_wait.hpp"
#include "console/terminal_state.hpp"

namespace bubblesort {

// Holds the handled signals back for its lifetime; those that arrive meanwhile
// are delivered when it ends.
class SignalsHeld {
public:
    SignalsHeld() noexcept;
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// Returns the process's terminal state. Changed only with the signals held.
TerminalState& terminal_state() noexcept;

// Returns whether this process is in the foreground of the terminal fd, or
// the terminal has no job control for it (it is not the controlling
// terminal). Safe in a signal handler.
bool in_foreground_of(int fd) noexcept;

// Writes all of text to fd, retrying after a signal or a short write, and
// gives up silently on any other failure: on a descriptor that does not
// block, also when the terminal cannot take the rest at once. Safe in a
// signal handler.
void send(int fd, const char* text, std::size_t size) noexcept;

// Installs the handlers that give the terminal back when a signal ends or
// stops the process and take it again when it goes on, except for signals
// ignored at start (as under nohup), which stay ignored. The colour the
// handlers send goes to colour_fd, a descriptor of the terminal that does not
// block (-1: none).
void take_signals(int colour_fd) noexcept;

// Puts back the handlers that take_signals replaced.
void give_back_signals() noexcept;

// Gives the terminal back at the program's end: its colours, if the state
// says the program's are on it.
void give_back_terminal() noexcept;

// Holds standard input in single-key mode for its lifetime, if it is a
// terminal. The mode to restore is read with the signals held, so that it
// is the mode the terminal has as the wait begins, not one from before a stop.
class SingleKeyMode {
public:
    SingleKeyMode() noexcept;
    ~SingleKeyMode();
    SingleKeyMode(const SingleKeyMode&) = delete;
    SingleKeyMode& operator=(const SingleKeyMode&) = delete;

    // Returns whether standard input is a terminal, held in the key wait.
    [[nodiscard]] bool is_terminal() const noexcept { return is_terminal_; }

private:
    bool is_terminal_ = false;
};

// The terminal's bytes, one read at a time, and the time between them.
class TerminalInput final : public KeySource {
public:
    explicit TerminalInput(int fd) noexcept : fd_(fd) {}

    // Reads one byte, waiting as long as it takes; false once the input has
    // gone away or failed.
    bool read_byte(unsigned char& byte) noexcept override;
    // Returns whether a byte comes (or the input ends) within timeout_ms.
    bool wait_for_byte(int timeout_ms) noexcept override { return wait_for_input(fd_, timeout_ms); }

private:
    int fd_;
};

}  // namespace bubblesort
