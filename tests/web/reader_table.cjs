// The table a screen reader is given: what it should be, made from the
// native program's cells split by the screen model's columns, and what the
// page gives, read by the DOM's roles.
"use strict";

// Returns the table a screen reader should walk for the terminal's rows of
// text: the header row's words as column headers, after an empty corner;
// each row after it its label (without the full stop) as the row's header
// and its values as cells, each { role, text }.
function readerTableOf(rows) {
    const [header, ...body] = rows.filter((row) => row.trim() !== "");
    const words = (row) => row.trim().split(/\s+/);
    return [
        [
            { role: "cell", text: "" },
            ...words(header).map((text) => ({ role: "columnheader", text })),
        ],
        ...body.map((row) => {
            const [label, ...values] = words(row);
            return [
                { role: "rowheader", text: label.replace(/\.$/, "") },
                ...values.map((text) => ({ role: "cell", text })),
            ];
        }),
    ];
}

// Runs in the page: returns the table a screen reader is given, by the DOM's
// roles (a th's header role by its scope, a td's cell), row by row, or null
// where the page has no table it shows to one; given wanted (that, as JSON),
// whether it is that.
function readerTable(wanted = null) {
    const table = document.querySelector("table");
    const roleOf = (cell) =>
        cell.getAttribute("role") ??
        (cell.tagName !== "TH" ? "cell" : cell.scope === "row" ? "rowheader" : "columnheader");
    const read =
        !table || table.hidden || table.closest("[aria-hidden=true]")
            ? null
            : [...table.rows].map((row) =>
                  [...row.cells].map((cell) => ({ role: roleOf(cell), text: cell.textContent })),
              );
    return wanted === null ? read : JSON.stringify(read) === wanted;
}

module.exports = { readerTable, readerTableOf };
