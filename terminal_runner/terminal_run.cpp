#include "terminal_run.hpp"

#include <chrono>
#include <stdexcept>

#include "terminal_session.hpp"

namespace bubblesort::terminal_runner {

RunResult run_on_terminal(const std::vector<std::string>& command, bool clock_pinned) {
    SessionOptions options;
    if (!command.empty()) {
        options.program = command.front();
        options.arguments.assign(command.begin() + 1, command.end());
    }
    options.stdin_is_terminal = false;
    options.clock_pinned = clock_pinned;

    // A run under valgrind takes seconds; one that has not ended in minutes
    // never will.
    constexpr std::chrono::minutes kLongestRun{10};
    // Timed from the program's start (the session reports it once the
    // program's process exists) to its end, leaving out the terminal's set-up.
    TerminalSession session(options);
    const auto start = TerminalSession::Clock::now();
    const std::optional<int> status = session.wait_for_exit(kLongestRun);
    if (!status) {
        throw std::runtime_error((command.empty() ? "the program" : command.front()) +
                                 " did not end");
    }
    RunResult result;
    result.seconds = std::chrono::duration<double>(TerminalSession::Clock::now() - start).count();
    result.status = *status;
    result.output = session.output();
    return result;
}

}  // namespace bubblesort::terminal_runner
