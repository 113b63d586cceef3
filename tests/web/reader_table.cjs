// The table a screen reader is given: what it should be, made from the
// native program's cells split by the screen model's columns, and what the
// page gives, read by the DOM's roles.
"use strict";
const assert = require("node:assert/strict");
const { geometry } = require("./native.cjs");

// The header of the row labels' column, the table's corner: the page's own
// word (web/table.js's), as the program writes spaces there.
const kCorner = "Pass";

// What a screen reader should be given for each part of the table, from the
// text of the native program's columns there: the corner over the labels, a
// header of its own so that no header is empty and leaving a row's header
// has a header to leave (the header row's label column holds only spaces); a
// column's header (the header row's value there), a row's header (its
// label's number, the label being the number and a full stop) and a value's
// cell.
const kExpected = {
    corner: (text) => {
        assert.equal(text, "", "the program writes nothing over the labels");
        return { role: "columnheader", text: kCorner };
    },
    columnHeader: (text) => ({ role: "columnheader", text }),
    rowHeader: (label) => {
        assert.equal(label.at(-1), ".", `the label ${label} is a number and a full stop`);
        return { role: "rowheader", text: label.slice(0, -1) };
    },
    cell: (text) => ({ role: "cell", text }),
};

// Returns the table a screen reader should walk for the native program's
// screen (its cells, native.cjs's), each row split by the screen model's
// columns (geometry's label width, then a value's width for each of its
// cells), each column's text without the spaces round it: the rows that hold
// text, the first the header row, as kExpected makes each part, each cell
// { role, text }.
function readerTableOf(cells) {
    const { labelWidth, cellWidth, cells: values } = geometry();
    const textOf = (row, start, width) =>
        row
            .slice(start, start + width)
            .map((cell) => cell.character)
            .join("")
            .trim();
    const label = (row) => textOf(row, 0, labelWidth);
    const columns = (row) =>
        Array.from({ length: values }, (_, i) =>
            textOf(row, labelWidth + i * cellWidth, cellWidth),
        );
    const [header, ...body] = cells.filter((row) => row.some((cell) => cell.character !== " "));
    return [
        [kExpected.corner(label(header)), ...columns(header).map(kExpected.columnHeader)],
        ...body.map((row) => [
            kExpected.rowHeader(label(row)),
            ...columns(row).map(kExpected.cell),
        ]),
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

module.exports = { kCorner, readerTable, readerTableOf };
