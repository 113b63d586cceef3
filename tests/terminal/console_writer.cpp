// Writes through the POSIX console pieces of text of the sizes given on the
// command line, piece i in colour i of green, bright yellow and bright white (in turn) and
// made of the letter 'a' + i, then waits for a key. The pieces may be larger
// than the console's output buffer, which the table never is.
#include <cstdlib>
#include <string>

#include "console/system_console.hpp"

int main(int argc, char** argv) {
    constexpr bubblesort::Colour kColours[] = {bubblesort::Colour::green,
                                               bubblesort::Colour::bright_yellow,
                                               bubblesort::Colour::bright_white};
    bubblesort::SystemConsole console;
    for (int i = 1; i < argc; ++i) {
        const std::string piece(std::strtoul(argv[i], nullptr, 10),
                                static_cast<char>('a' + (i - 1)));
        console.set_colour(kColours[(i - 1) % 3]);
        console.write(piece);
    }
    return console.read_key();
}
