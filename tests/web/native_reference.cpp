// What the native program does for a given second and key, for the web
// page's tests and benchmark to compare with: it runs on a pseudo-terminal
// with its clock pinned to the second (through run_pinned), the key's bytes
// are typed once it waits, and its exit status, what it wrote and the screen
// that leaves are printed.
//
//   native_reference SECOND KEY_HEX
//
// KEY_HEX is the key's bytes in hexadecimal ("71" for q, "1b5b3135" "7e" for
// F5). Prints one line of JSON:
//
//   {"status":STATUS,"bytes":"HEX","rows":[[[CHARACTER,FOREGROUND,BOLD],...],...]}
//
// STATUS is the exit status; HEX every byte the program wrote to the
// terminal, two hexadecimal digits a byte; rows the screen, as the one
// reader of the program's output reads it (terminal_runner/screen.hpp):
// each row is a screen row from the top, the first the row the program's
// output began on, its cells from the first column. CHARACTER is a
// one-character string; FOREGROUND the terminal's colour number 0 to 15 as
// the sequences number it (ESC [ 3 n m is n, ESC [ 9 n m is 8 + n: the order
// of web/palette.json, so 11 is bright yellow), or null for the terminal's
// default foreground; BOLD true or false. The screen is 80 columns wide and
// has no bottom, and its rows are trimmed as screen_rows trims them (its
// header says how); a row with no cell before it stays, as []. Bytes the
// reader does not take (anything but printable ASCII, CR, LF and SGR
// foreground and weight sequences) fail the run with a message.
//
//   native_reference sequences
//
// Prints the control sequences the program colours its text with, from
// console/colour_sequences.hpp, one a line in hexadecimal: palette colours 0
// to 15, then the default foreground.
//
//   native_reference geometry
//
// Prints the table's geometry, the screen model's columns, as the page is
// given it: one line of JSON, whose fields web/page_geometry.hpp describes.
#include <sys/wait.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/colour_sequences.hpp"
#include "page_geometry.hpp"
#include "screen.hpp"
#include "terminal_session.hpp"

namespace {

using bubblesort::terminal_runner::SessionOptions;
using bubblesort::terminal_runner::TerminalSession;

// Returns the bytes that hex spells, two digits a byte; throws on anything else.
std::string bytes_of(const std::string& hex) {
    if (hex.empty() || hex.size() % 2 != 0 ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        throw std::invalid_argument("a key's bytes, in pairs of hexadecimal digits");
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Returns the bytes in hexadecimal, two digits a byte.
std::string hex_of(const std::string& bytes) {
    std::string hex;
    for (const char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        hex += digits;
    }
    return hex;
}

}  // namespace

// Prints the program's colour sequences, one a line in hexadecimal.
void print_sequences() {
    for (int n = 0; n < 16; ++n) {
        const bubblesort::Sequence sequence = bubblesort::colour_sequence(n);
        std::printf("%s\n", hex_of(std::string(sequence.bytes.data(), sequence.size)).c_str());
    }
    const bubblesort::Sequence reset = bubblesort::kDefaultForegroundSequence;
    std::printf("%s\n", hex_of(std::string(reset.bytes.data(), reset.size)).c_str());
}

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "sequences") {
        print_sequences();
        return 0;
    }
    if (args.size() == 1 && args[0] == "geometry") {
        bubblesort::print_page_geometry();
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(
            stderr,
            "usage: native_reference SECOND KEY_HEX | native_reference sequences|geometry\n");
        return 2;
    }
    try {
        const std::string& second = args[0];
        const std::string key = bytes_of(args[1]);
        SessionOptions options;
        options.program = RUN_PINNED;
        options.arguments = {second, BUBBLESORT_PROGRAM};
        options.clock_pinned = false;  // run_pinned pins it, to the second given
        TerminalSession session(options);
        if (!session.wait_for_single_key_mode()) {
            std::fprintf(stderr, "native_reference: the program never waited for its key\n");
            return 1;
        }
        session.type(key);
        const std::optional<int> status = session.wait_for_exit();
        if (!status || !WIFEXITED(*status)) {
            std::fprintf(stderr, "native_reference: the program did not exit after the key\n");
            return 1;
        }
        const std::string rows = bubblesort::terminal_runner::json_of(
            bubblesort::terminal_runner::screen_rows(session.output()));
        std::printf("{\"status\":%d,\"bytes\":\"%s\",\"rows\":%s}\n", WEXITSTATUS(*status),
                    hex_of(session.output()).c_str(), rows.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "native_reference: %s\n", error.what());
        return 2;
    }
}
