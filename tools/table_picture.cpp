// Draws the table as an SVG picture from a real run: the built program runs
// on a pseudo-terminal with its clock pinned to second 1, and every cell it
// wrote is drawn in the colour it was written in.
//
//   table_picture write FILE   writes the picture to FILE
//   table_picture check FILE   fails when FILE differs from a fresh picture
//
// The bytes are read by the one reader of the program's output (screen.hpp),
// which refuses any byte or sequence it does not take, so that the picture
// never shows something the program did not do. The picture is a table row
// wide (kRowWidth) or more, should a row be longer.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/demonstration.hpp"
#include "file_contents.hpp"
#include "palette.hpp"
#include "screen.hpp"
#include "terminal_run.hpp"

namespace {

// The palette, kPalette, kDefaultForegroundIndex and kBackgroundIndex, comes from
// palette.hpp, made from web/palette.json.

// Picture geometry, in pixels: one cell of the character grid, and the margin.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFontSize = 16;
constexpr int kMargin = 12;

using bubblesort::terminal_runner::ScreenRow;

// Returns the palette.json colour a cell is drawn in.
int colour_of(const bubblesort::terminal_runner::Cell& cell) {
    return cell.foreground.value_or(kDefaultForegroundIndex);
}

// Returns the text of an SVG picture of the lines (attributes in single
// quotes, which XML allows as well as double): each word (a run of
// characters of one colour up to a space) is one text element placed at its
// first cell, so the grid holds whatever font the viewer has.
std::string svg_of(const std::vector<ScreenRow>& lines) {
    std::size_t columns = bubblesort::kRowWidth;
    for (const ScreenRow& line : lines) {
        columns = std::max(columns, line.size());
    }
    const auto width = static_cast<int>(columns) * kCellWidth + 2 * kMargin;
    const auto height = static_cast<int>(lines.size()) * kCellHeight + 2 * kMargin;
    std::ostringstream svg;
    svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << width << "' height='" << height
        << "' viewBox='0 0 " << width << ' ' << height << "'>\n"
        << "<title>The bubble sort table for second 1</title>\n"
        << "<rect width='100%' height='100%' fill='" << kPalette[kBackgroundIndex] << "'/>\n"
        << "<g font-family='DejaVu Sans Mono, Consolas, monospace' font-size='" << kFontSize
        << "'>\n";
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const ScreenRow& line = lines[row];
        const int baseline = kMargin + static_cast<int>(row) * kCellHeight + kFontSize;
        for (std::size_t start = 0; start < line.size();) {
            if (line[start].character == ' ') {
                ++start;
                continue;
            }
            std::size_t end = start;
            std::string word;
            while (end < line.size() && line[end].character != ' ' &&
                   line[end].foreground == line[start].foreground &&
                   line[end].bold == line[start].bold) {
                word += line[end++].character;
            }
            svg << "<text x='" << kMargin + static_cast<int>(start) * kCellWidth << "' y='"
                << baseline << "' fill='"
                << kPalette.at(static_cast<std::size_t>(colour_of(line[start]))) << "'"
                << (line[start].bold ? " font-weight='bold'" : "") << ">" << word << "</text>\n";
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
    return svg_of(bubblesort::terminal_runner::screen_rows(run.output));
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
