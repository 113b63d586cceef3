/*
 * Copies a file's bytes into a string through stream-buffer iterators.
 */
#include "file_contents.hpp"

#include <fstream>
#include <iterator>

namespace bubblesort::terminal_runner {

std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // After a failed open the two iterators compare equal.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace bubblesort::terminal_runner
