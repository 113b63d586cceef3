// A whole run of a program on a terminal session, from start to end, for the
// tools that picture and measure the program.
#pragma once

#include <string>
#include <vector>

namespace bubblesort::terminal_runner {

struct RunResult {
    double seconds = 0;  // from the program's start to its end
    int status = 0;      // the wait status
    std::string output;  // every byte written to the terminal, exactly
};

// Returns what a run of command (a path and its arguments; the built program
// when empty) wrote to a fresh pseudo-terminal of its own, its wait status and its wall time.
// Standard input is /dev/null, so the program ends right after the table. The clock is pinned to
// second 1 when clock_pinned is set; otherwise the run has no environment at all. Throws
// std::runtime_error when the run cannot be set up or does not end.
RunResult run_on_terminal(const std::vector<std::string>& command, bool clock_pinned);

}  // namespace bubblesort::terminal_runner
