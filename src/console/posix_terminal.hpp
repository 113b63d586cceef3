// For POSIX terminals only: the key wait's single-key mode and the signals
// that give the terminal back, shared by the program's console and the key
// inspector, so that every signal the program survives the inspector
// survives too. What is sent and which mode is set on each event is the
// TerminalState's (terminal_state.hpp); this layer holds the process's one
// state and carries its steps out with the system calls.
//
// A handler reads that state safely: the main code changes it only with the
// handled signals blocked (SignalsBlocked), whose fences keep the compiler
// from moving its loads and stores past the block, and each handler runs
// with all of them blocked. The gathered text and the colour asked for last
// are never read by a handler.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "console/terminal_state.hpp"

namespace bubblesort {

// Blocks the handled signals for its lifetime; those that arrive meanwhile
// are delivered when it ends.
class SignalsBlocked {
public:
    SignalsBlocked() noexcept;
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_{};
};

// Returns the process's terminal state. Changed only with the signals blocked.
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

// Returns the controlling terminal opened for writing with the extra flags,
// on a descriptor above the standard streams' (so never taken for one of
// them); -1 when there is none.
int open_terminal(int flags) noexcept;

// What the signal handlers give back besides the input's mode.
enum class GiveBack : std::uint8_t {
    mode,             // the mode alone: the process sends the terminal no colour
    mode_and_colour,  // the colour too, through a descriptor of the terminal that does not block
};

// Installs the handlers that give the terminal back when a signal ends or
// stops the process and take it again when it goes on, except for signals
// ignored at start (as under nohup), which stay ignored. With
// mode_and_colour it opens the descriptor the colour is sent through, which
// it owns until give_back_signals.
void take_signals(GiveBack what) noexcept;

// Puts back the handlers that take_signals replaced, and closes its descriptor.
void give_back_signals() noexcept;

// Gives the terminal back at the program's end: its colours, if the state
// says the program's are on it.
void give_back_terminal() noexcept;

// Holds standard input in single-key mode for its lifetime, if it is a
// terminal. The mode to restore is read with the signals blocked, so that it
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

}  // namespace bubblesort
