// Reading a whole file, for the tests and tools that look at what a run left.
#pragma once

#include <string>

namespace bubblesort::terminal_runner {

// Returns the bytes of the file at path, exactly; empty when it cannot be read.
std::string file_contents(const std::string& path);

}  // namespace bubblesort::terminal_runner
