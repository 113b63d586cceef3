// Writes through the POSIX console pieces of text of the sizes given on the
// command line, piece i in colour i of green, bright yellow and bright white (in turn) and
// made of the letter 'a' + i, then waits for a key. The pieces may be larger
// than the console's output buffer, which the table never is.
//
//   console_writer --non-blocking-input
//
// instead makes standard input non-blocking, writes nothing, waits for a key
// and then writes the processor time the wait used, "cpu N us".
#include <fcntl.h>
#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/system_console.hpp"

namespace {

// Returns the processor time this process has used, user and system, in µs.
long long cpu_time_us() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Waits for a key with standard input non-blocking; returns the key's code.
int wait_with_non_blocking_input(bubblesort::SystemConsole& console) {
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    const long long before = cpu_time_us();
    const int code = console.read_key();
    std::array<char, 32> line{};
    std::snprintf(line.data(), line.size(), "cpu %lld us", cpu_time_us() - before);
    console.write(line.data());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr bubblesort::Colour kColours[] = {bubblesort::Colour::green,
                                               bubblesort::Colour::bright_yellow,
                                               bubblesort::Colour::bright_white};
    bubblesort::SystemConsole console;
    if (argc == 2 && std::strcmp(argv[1], "--non-blocking-input") == 0) {
        return wait_with_non_blocking_input(console);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string piece(std::strtoul(argv[i], nullptr, 10),
                                static_cast<char>('a' + (i - 1)));
        console.set_colour(kColours[(i - 1) % 3]);
        console.write(piece);
    }
    return console.read_key();
}
