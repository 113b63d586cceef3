// Prints the rows a terminal shows, read by the one reader (screen.hpp), one
// a line as lines_of writes them, for scripts that compare screens:
//
//   screen_rows read          from the bytes on standard input
//   screen_rows run SECOND    from a run of the built program on a
//                             pseudo-terminal, its clock pinned to SECOND
//                             (through run_pinned), standard input /dev/null
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>

#include "screen.hpp"
#include "terminal_run.hpp"

int main(int argc, char** argv) {
    using namespace bubblesort::terminal_runner;
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (!((mode == "read" && argc == 2) || (mode == "run" && argc == 3))) {
        std::fprintf(stderr, "usage: screen_rows read | run SECOND\n");
        return 2;
    }
    try {
        std::string bytes;
        if (mode == "read") {
            for (int c = std::getchar(); c != EOF; c = std::getchar()) {
                bytes += static_cast<char>(c);
            }
        } else {
            bytes = run_on_terminal({RUN_PINNED, argv[2], BUBBLESORT_PROGRAM}, false).output;
        }
        std::fputs(lines_of(screen_rows(bytes)).c_str(), stdout);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screen_rows: %s\n", error.what());
        return 1;
    }
}
