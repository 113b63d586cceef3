// The table as a screen reader walks it, by row and by column: the page's
// table element (hidden from sight) holds what the terminal shows, read from
// its rows once the program's writes have reached them. The first row that
// holds text is the header row, each of its words a column's header; each row
// after it is a label (its row's header, without the label's full stop) and
// the values as shown. The terminal's own rows are hidden from a screen
// reader, so that nothing is read twice.
import { terminal } from "./terminal.js";

const table = document.getElementById("table");
// The corner's text, the row labels' column's header: so that no header is
// empty, and a screen reader moving from a row label into the first column,
// which has a header to leave, says that column's.
const kCorner = "Pass";

// Returns the words of each of the terminal's rows that hold text, a row
// the terminal wrapped onto the next line as one.
function shownRows() {
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < buffer.length; ++y) {
        const line = buffer.getLine(y);
        const words = line.translateToString(true).trim().split(/\s+/);
        if (line.isWrapped && rows.length > 0) {
            rows[rows.length - 1].push(...words.filter((word) => word !== ""));
        } else if (words[0] !== "") {
            rows.push(words);
        }
    }
    return rows;
}

// Returns a new cell of kind ("th" or "td") holding text, a header for scope.
function cell(kind, text, scope) {
    const element = document.createElement(kind);
    element.textContent = text;
    if (scope) {
        element.scope = scope;
    }
    return element;
}

// Makes the table anew from the terminal's rows.
function mirror() {
    const [header = [], ...body] = shownRows();
    const rows = [];
    if (header.length > 0) {
        const row = document.createElement("tr");
        row.append(cell("th", kCorner, "col"), ...header.map((word) => cell("th", word, "col")));
        rows.push(row);
    }
    for (const [label, ...values] of body) {
        const row = document.createElement("tr");
        row.append(
            cell("th", label.replace(/\.$/, ""), "row"),
            ...values.map((value) => cell("td", value)),
        );
        rows.push(row);
    }
    table.replaceChildren(table.caption, ...rows);
    table.hidden = rows.length === 0;
}

// Keeps the table in step with the terminal: made anew after each write the
// terminal has taken in, once the terminal has drawn it (after the frame it
// is drawn in), so that the table costs the drawing no time.
export function keepTable() {
    let pending = false;
    terminal.onWriteParsed(() => {
        if (!pending) {
            pending = true;
            requestAnimationFrame(() =>
                setTimeout(() => {
                    pending = false;
                    mirror();
                }),
            );
        }
    });
}
