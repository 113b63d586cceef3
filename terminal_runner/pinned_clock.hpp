// The environment that pins the program's clock, through libfaketime, to a
// chosen second of the epoch: the one place that knows how it is done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bubblesort::terminal_runner {

// The second the tests, the picture and the benchmark pin the clock to: the
// worked example's seed.
inline constexpr std::int64_t kWorkedExampleSecond = 1;

// Returns the whole environment of a run whose clock starts at second (of the
// epoch, UTC) and runs on from there, for a plain or a sanitized build; a
// sanitized build checks for leaks at exit unless leak_check is false. A
// library that BUBBLESORT_TEST_PRELOAD names in the caller's environment is
// preloaded beside libfaketime.
std::vector<std::string> pinned_clock_environment(std::int64_t second = kWorkedExampleSecond,
                                                  bool leak_check = true);

}  // namespace bubblesort::terminal_runner
