/*
 * Plays back captured output bytes as a small terminal would, leaving the characters on screen
 * with their colour and weight. screen_rows walks the bytes in order: read_sequence turns escapes
 * into changes to the pen, and write_character stores printable characters with the pen's current
 * state. Input outside this small vocabulary throws UnreadableOutput with its byte offset instead
 * of being skipped. The remaining functions turn the finished rows into plain text, JSON or
 * tab-separated lines.
 */
#include "screen.hpp"

#include <algorithm>

namespace bubblesort::terminal_runner {
namespace {

// The state a terminal keeps between bytes: where the cursor stands and what
// the next character is written in.
struct Pen {
    std::size_t row = 0;
    std::size_t column = 0;
    bool wrap_pending = false;  // written in the last column: the next character wraps
    // Empty for the default foreground, otherwise 0 to 15; lines_of uses the number as an index,
    // so it must stay in that range.
    std::optional<int> foreground;
    bool bold = false;
};

// Applies one SGR parameter to the pen; returns false for one the reader does not take.
bool apply(int parameter, Pen& pen) {
    if (parameter == 0) {
        pen.foreground.reset();
        pen.bold = false;
    } else if (parameter == 1) {
        pen.bold = true;
    } else if (parameter == 22) {
        pen.bold = false;
    } else if (parameter >= 30 && parameter <= 37) {
        pen.foreground = parameter - 30;
    } else if (parameter >= 90 && parameter <= 97) {
        // The bright colours follow the eight plain ones: 93 becomes 11. Bold is kept apart, so
        // 1;33 gives 3 with bold set, not 11.
        pen.foreground = parameter - 90 + 8;
    } else if (parameter == 39) {
        pen.foreground.reset();
    } else {
        return false;
    }
    return true;
}

// Reads the control sequence at bytes[at] (an ESC) into the pen; returns its length.
std::size_t read_sequence(std::string_view bytes, std::size_t at, Pen& pen) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
        throw UnreadableOutput("an escape that starts no control sequence", at);
    }
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
        ++end;
    }
    if (end == bytes.size()) {
        throw UnreadableOutput("a control sequence cut short", at);
    }
    if (bytes[end] != 'm') {
        throw UnreadableOutput("a control sequence that is not SGR (ESC [ ... m)", at);
    }
    const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
    std::size_t start = 0;
    for (;;) {
        // With no further semicolon find returns npos, which min turns into the end of the
        // parameters. "1;33" stops at 1, then at 4, which ends the loop.
        const std::size_t stop = std::min(parameters.find(';', start), parameters.size());
        const std::string_view digits = parameters.substr(start, stop - start);
        int parameter = 0;  // an empty parameter counts as 0
        for (const char digit : digits) {
            // The cap keeps a long run of digits from overflowing int; 1000 is no parameter apply
            // takes, so such a number is still refused.
            parameter = std::min(parameter * 10 + (digit - '0'), 1000);
        }
        if (!apply(parameter, pen)) {
            throw UnreadableOutput(
                "an SGR parameter not a foreground or weight: " + std::string(digits), at);
        }
        if (stop == parameters.size()) {
            break;
        }
        start = stop + 1;
    }
    return end - at + 1;
}

// Writes a printable character where the pen stands, on a screen columns wide.
void write_character(char character, std::size_t columns, Pen& pen, std::vector<ScreenRow>& rows) {
    // The wrap waits for another character, so a line exactly as wide as the screen, followed by
    // CR LF, takes one row and leaves no blank one after it.
    if (pen.wrap_pending) {
        ++pen.row;
        pen.column = 0;
        pen.wrap_pending = false;
    }
    if (rows.size() <= pen.row) {
        rows.resize(pen.row + 1);
    }
    ScreenRow& row = rows[pen.row];
    if (row.size() <= pen.column) {
        row.resize(pen.column + 1);
    }
    row[pen.column] = Cell{character, pen.foreground, pen.bold};
    if (pen.column + 1 == columns) {
        pen.wrap_pending = true;
    } else {
        ++pen.column;
    }
}

// Trims rows as a person sees them: trailing spaces, then trailing empty rows.
void trim(std::vector<ScreenRow>& rows) {
    // Spaces go first, because a row of nothing but spaces must become empty before the second
    // loop can drop it. Empty rows between others stay, so row numbers hold.
    for (ScreenRow& row : rows) {
        while (!row.empty() && row.back().character == ' ') {
            row.pop_back();
        }
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
}

}  // namespace

UnreadableOutput::UnreadableOutput(const std::string& what, std::size_t offset)
    : std::runtime_error(what + " at byte " + std::to_string(offset)), offset_(offset) {}

std::vector<ScreenRow> screen_rows(std::string_view bytes, std::size_t columns) {
    if (columns == 0) {
        throw std::invalid_argument("a screen needs a column");
    }
    std::vector<ScreenRow> rows;
    Pen pen;
    // The header has no increment because an escape advances by its whole length, 5 for ESC [ 3 3
    // m, and other bytes by one.
    for (std::size_t i = 0; i < bytes.size();) {
        const char byte = bytes[i];
        if (byte == '\x1b') {
            i += read_sequence(bytes, i, pen);
            continue;
        }
        if (byte == '\r') {
            pen.column = 0;
            pen.wrap_pending = false;
        } else if (byte == '\n') {
            // A line feed alone keeps the column: after "ab", the next character lands in column 2
            // of the row below.
            ++pen.row;
            pen.wrap_pending = false;
        } else if (byte >= ' ' && byte <= '~') {
            write_character(byte, columns, pen, rows);
        } else {
            throw UnreadableOutput("a control byte a table has no use for", i);
        }
        ++i;
    }
    trim(rows);
    return rows;
}

std::string text_of(const ScreenRow& row) {
    std::string text;
    for (const Cell& cell : row) {
        text += cell.character;
    }
    return text;
}

// Each cell becomes an array of character, foreground or null, and bold, such as ["A",11,false].
std::string json_of(const std::vector<ScreenRow>& rows) {
    std::string json = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        json += r == 0 ? "[" : ",[";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const Cell& cell = rows[r][c];
            json += c == 0 ? "[\"" : ",[\"";
            if (cell.character == '"' || cell.character == '\\') {
                json += '\\';
            }
            json += cell.character;
            json += "\",";
            json += cell.foreground ? std::to_string(*cell.foreground) : "null";
            json += cell.bold ? ",true]" : ",false]";
        }
        json += ']';
    }
    return json + ']';
}

std::string lines_of(const std::vector<ScreenRow>& rows) {
    std::string lines;
    for (const ScreenRow& row : rows) {
        lines += text_of(row);
        lines += '\t';
        for (const Cell& cell : row) {
            // One hexadecimal digit a cell keeps this field aligned with the text: 11 is written
            // as b, the default foreground as a dash.
            lines += cell.foreground ? "0123456789abcdef"[*cell.foreground] : '-';
        }
        lines += '\t';
        for (const Cell& cell : row) {
            lines += cell.bold ? 'b' : '-';
        }
        lines += '\n';
    }
    return lines;
}

}  // namespace bubblesort::terminal_runner
