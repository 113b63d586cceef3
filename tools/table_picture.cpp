// Draws the table as an SVG picture from a real run: the built program runs
// on a pseudo-terminal with its clock pinned to second 1, and every cell it
// wrote is drawn in the colour it was written in.
//
//   table_picture write FILE   writes the picture to FILE
//   table_picture check FILE   fails when FILE differs from a fresh picture
//
// The bytes are read as a terminal would: text, CR, LF and the foreground
// colour sequences the program sends. Any other byte or sequence stops the
// tool, so that the picture never shows something the program did not do.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_contents.hpp"
#include "palette.hpp"
#include "terminal_run.hpp"

namespace {

// The palette, kPalette, kDefaultForeground and kBackground, comes from
// palette.hpp, made from web/palette.json.

// Picture geometry, in pixels: one cell of the character grid, and the margin.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFontSize = 16;
constexpr int kMargin = 12;

struct Cell {
    char character = ' ';
    int colour = kDefaultForeground;
};
using Line = std::vector<Cell>;

constexpr int kKeepColour = -2;

// Returns the palette colour an SGR parameter selects, kKeepColour for normal
// intensity (22, which the palette's numbers already say), or -1 for one that
// is not a foreground colour.
int foreground_of(int parameter) {
    if (parameter == 22) {
        return kKeepColour;
    }
    if (parameter >= 30 && parameter <= 37) {
        return parameter - 30;
    }
    if (parameter >= 90 && parameter <= 97) {
        return parameter - 90 + 8;
    }
    if (parameter == 39 || parameter == 0) {
        return kDefaultForeground;
    }
    return -1;
}

// Returns the foreground after an SGR sequence with these parameters, in
// colour before it: each parameter in turn, as ESC [ 22 ; 32 m brings normal
// intensity and green.
int colour_after(const std::string& parameters, int colour) {
    std::istringstream list(parameters);
    for (std::string parameter; std::getline(list, parameter, ';');) {
        if (parameter.empty() || parameter.find_first_not_of("0123456789") != std::string::npos) {
            throw std::runtime_error("a colour sequence with a parameter not a number");
        }
        const int selected = foreground_of(std::stoi(parameter));
        if (selected == -1) {
            throw std::runtime_error("a colour sequence that is not a foreground");
        }
        if (selected != kKeepColour) {
            colour = selected;
        }
    }
    return colour;
}

// Returns the lines of cells that bytes leave on a terminal.
std::vector<Line> cells_of(const std::string& bytes) {
    std::vector<Line> lines(1);
    std::size_t row = 0;
    std::size_t column = 0;
    int colour = kDefaultForeground;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '\r') {
            column = 0;
        } else if (byte == '\n') {
            ++row;
            if (row == lines.size()) {
                lines.emplace_back();
            }
        } else if (byte == '\x1b') {
            const std::size_t end = bytes.find('m', i);
            if (end == std::string::npos || bytes.compare(i, 2, "\x1b[") != 0) {
                throw std::runtime_error("an escape sequence that is not a colour");
            }
            colour = colour_after(bytes.substr(i + 2, end - i - 2), colour);
            i = end;
        } else if (byte >= ' ' && byte <= '~') {
            Line& line = lines[row];
            if (line.size() <= column) {
                line.resize(column + 1);
            }
            line[column++] = Cell{byte, colour};
        } else {
            throw std::runtime_error("a control byte the program should not send");
        }
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Returns the text of an SVG picture of the lines (attributes in single
// quotes, which XML allows as well as double): each word (a run of
// characters of one colour up to a space) is one text element placed at its
// first cell, so the grid holds whatever font the viewer has.
std::string svg_of(const std::vector<Line>& lines) {
    std::size_t columns = 0;
    for (const Line& line : lines) {
        columns = std::max(columns, line.size());
    }
    const auto width = static_cast<int>(columns) * kCellWidth + 2 * kMargin;
    const auto height = static_cast<int>(lines.size()) * kCellHeight + 2 * kMargin;
    std::ostringstream svg;
    svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << width << "' height='" << height
        << "' viewBox='0 0 " << width << ' ' << height << "'>\n"
        << "<title>The bubble sort table for second 1</title>\n"
        << "<rect width='100%' height='100%' fill='" << kPalette[kBackground] << "'/>\n"
        << "<g font-family='DejaVu Sans Mono, Consolas, monospace' font-size='" << kFontSize
        << "'>\n";
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const Line& line = lines[row];
        const int baseline = kMargin + static_cast<int>(row) * kCellHeight + kFontSize;
        for (std::size_t start = 0; start < line.size();) {
            if (line[start].character == ' ') {
                ++start;
                continue;
            }
            std::size_t end = start;
            std::string word;
            while (end < line.size() && line[end].character != ' ' &&
                   line[end].colour == line[start].colour) {
                word += line[end++].character;
            }
            svg << "<text x='" << kMargin + static_cast<int>(start) * kCellWidth << "' y='"
                << baseline << "' fill='"
                << kPalette.at(static_cast<std::size_t>(line[start].colour)) << "'>" << word
                << "</text>\n";
            start = end;
        }
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

// Returns the picture of a fresh run of the program.
std::string fresh_picture() {
    const bubblesort::terminal_runner::RunResult run =
        bubblesort::terminal_runner::run_on_terminal({}, true);
    if (run.output.empty()) {
        throw std::runtime_error("the program wrote nothing to its terminal");
    }
    return svg_of(cells_of(run.output));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 2 || (args[0] != "write" && args[0] != "check")) {
        std::fprintf(stderr, "usage: table_picture write|check FILE\n");
        return 2;
    }
    try {
        const std::string picture = fresh_picture();
        if (args[0] == "write") {
            std::ofstream out(args[1], std::ios::binary);
            out << picture;
            return out.good() ? 0 : 1;
        }
        if (bubblesort::terminal_runner::file_contents(args[1]) != picture) {
            std::fprintf(stderr,
                         "table_picture: %s is not what the program draws now; "
                         "rebuild it with the update_picture target\n",
                         args[1].c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "table_picture: %s\n", error.what());
        return 1;
    }
}
