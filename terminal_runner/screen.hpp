// The one reader of what the program leaves on a terminal: its bytes turned
// into rows of cells, each a character, its foreground and its weight, as a
// terminal of the xterm kind (xterm, tmux, the page's xterm.js) shows them.
//
// It takes printable ASCII, CR, LF and SGR sequences (ESC [ ... m) whose
// parameters are 0 or none (everything normal), 1 (bold), 22 (normal
// intensity), 30 to 37 and 90 to 97 (a colour) and 39 (the default
// foreground): all the program sends, and all a terminal's capture of it
// holds. Anything else is refused with where it stands, so that no picture
// or comparison made from the rows shows something the program did not do.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bubblesort::terminal_runner {

struct Cell {
    char character = ' ';
    // The terminal's colour number as the sequences name it (ESC [ 3 n m is
    // n, ESC [ 9 n m is 8 + n), the order of web/palette.json; none for the
    // terminal's default foreground.
    std::optional<int> foreground;
    bool bold = false;

    friend bool operator==(const Cell& a, const Cell& b) {
        return a.character == b.character && a.foreground == b.foreground && a.bold == b.bold;
    }
    friend bool operator!=(const Cell& a, const Cell& b) { return !(a == b); }
};
using ScreenRow = std::vector<Cell>;

// Thrown for a byte or sequence the reader does not take.
class UnreadableOutput : public std::runtime_error {
public:
    UnreadableOutput(const std::string& what, std::size_t offset);
    [[nodiscard]] std::size_t offset() const { return offset_; }

private:
    std::size_t offset_;
};

// Returns the rows that bytes leave on a terminal columns wide whose cursor
// starts at the top left: CR goes to column 0, LF down one row in the same
// column, and a character that would fall past the right edge goes to the
// first column of the next row (written in the last column, the cursor
// waits there, as an xterm's does). The screen has no bottom: no row
// scrolls away.
//
// The rows are trimmed as a person sees them: each row ends at its last
// character that is not a space (a space shows nothing of its foreground or
// weight), rows after the last that keeps a character are dropped, and a
// cell never written before a row's end is a space in the default
// foreground, not bold. Throws UnreadableOutput.
std::vector<ScreenRow> screen_rows(std::string_view bytes, std::size_t columns = 80);

// Returns a row's characters.
std::string text_of(const ScreenRow& row);

// Returns rows as JSON: an array of rows, each an array of cells
// [character, foreground or null, bold], with no spaces between tokens.
std::string json_of(const std::vector<ScreenRow>& rows);

// Returns rows one a line, each: its characters, a tab, one character a cell
// for its foreground (a hexadecimal digit, or - for the default), a tab, one
// a cell for its weight (b bold, - normal), and a line feed; for scripts.
std::string lines_of(const std::vector<ScreenRow>& rows);

}  // namespace bubblesort::terminal_runner
