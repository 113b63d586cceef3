// Runs a program with its clock pinned to a given second of the epoch, on
// whatever terminal it was started from, for scripts that bring their own
// terminal:
//
//   run_pinned SECOND PROGRAM [ARGUMENT...]
//
// The program gets the pinned-clock environment and nothing else, as on a
// terminal session.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <unistd.h>

#include "pinned_clock.hpp"

int main(int argc, char** argv) {
    char* end = nullptr;
    const long long second = argc >= 3 ? std::strtoll(argv[1], &end, 10) : 0;
    if (argc < 3 || end == argv[1] || *end != '\0') {
        std::fprintf(stderr, "usage: run_pinned SECOND PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    try {
        std::vector<std::string> environment =
            bubblesort::terminal_runner::pinned_clock_environment(second);
        // This environment and nothing else; the strings outlive the exec.
        clearenv();
        for (std::string& entry : environment) {
            putenv(entry.data());
        }
        execv(argv[2], argv + 2);
        std::fprintf(stderr, "run_pinned: %s: %s\n", argv[2], std::strerror(errno));
        return 127;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run_pinned: %s\n", error.what());
        return 2;
    }
}
