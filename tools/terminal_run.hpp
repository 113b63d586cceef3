// Runs a program on a fresh pseudo-terminal of its own, as its controlling
// terminal, and gives back every byte it wrote there. Shared by the tools that
// measure and picture the program.
#pragma once

#include <string>
#include <vector>

namespace bubblesort::tools {

struct RunResult {
    double seconds = 0;  // from fork to the end of the wait
    int status = 0;      // the wait status
    std::string output;  // every byte written to the terminal, exactly
};

// Returns what a run of argv wrote to its own fresh pseudo-terminal (standard
// input from /dev/null, standard output and error on the terminal), its wait
// status and its wall time; extra_environment is added to this process's.
// Throws std::runtime_error when the run cannot be set up.
RunResult run_on_terminal(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_environment = {});

// Returns the environment that pins the clock to second 1 of the epoch
// through the libfaketime library at faketime_library, for a plain or a
// sanitized build.
std::vector<std::string> pinned_clock(const std::string& faketime_library);

}  // namespace bubblesort::tools
