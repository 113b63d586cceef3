// The native program, as the web page's cases compare with it: a client of
// native_reference (BUBBLESORT_NATIVE_REFERENCE names it), which runs the
// program with its clock pinned and prints what it did (its header says
// how). Nothing runs until a case asks.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { readFileSync } = require("node:fs");
const { join } = require("node:path");

// The page's palette (web/palette.json), in the order of the terminal's
// colour sequences, and the terminal's default foreground.
const kPaletteFile = JSON.parse(
    readFileSync(join(__dirname, "..", "..", "web", "palette.json"), "utf8"),
);
const kPalette = kPaletteFile.colours.map((colour) => colour.hex);
const kDefaultForeground = kPalette[kPaletteFile.foreground];

// Returns what native_reference prints for args.
function reference(...args) {
    const tool = process.env.BUBBLESORT_NATIVE_REFERENCE;
    if (!tool) {
        throw new Error("BUBBLESORT_NATIVE_REFERENCE names no native_reference");
    }
    return execFileSync(tool, args.map(String), { encoding: "utf8" });
}

// Returns the hexadecimal form of bytes, two digits a byte.
function hexOf(bytes) {
    return Buffer.from(bytes).toString("hex");
}

// Returns the native program's run with its clock pinned to second and the
// key's bytes typed once it waits: its exit status, every byte it wrote, and
// the screen that leaves as the one reader of its output reads it and trims
// it (terminal_runner/screen.hpp): cells, its rows, each cell a character, the
// colour it is drawn in (palette.json's; the terminal's default foreground
// for none) and whether it is bold, and rows, the text of each row.
function nativeRun(second, keyBytes) {
    const { status, bytes, rows } = JSON.parse(reference(second, hexOf(keyBytes)));
    const cells = rows.map((row) =>
        row.map(([character, foreground, bold]) => ({
            character,
            colour: foreground === null ? kDefaultForeground : kPalette[foreground],
            bold,
        })),
    );
    return {
        status,
        bytes: Array.from(Buffer.from(bytes, "hex")),
        cells,
        rows: cells.map((row) => row.map((cell) => cell.character).join("")),
    };
}

// The native program's run for second, ended by q: native, the run
// (nativeRun's), and its screen's cells and the text of its rows.
function tableOf(second = 1) {
    const native = nativeRun(second, [0x71]); // q
    return { native, cells: native.cells, rows: native.rows };
}

// Returns the control sequences the program may send
// (console/colour_sequences.hpp), each an array of bytes: the colours', and
// last the default foreground's, which ends every run.
let sequences = null;
function colourSequences() {
    sequences ??= reference("sequences")
        .trim()
        .split("\n")
        .map((hex) => Array.from(Buffer.from(hex, "hex")));
    return sequences;
}

// Returns the table's geometry, the screen model's columns, as the program
// has it (web/page_geometry.hpp): { rowWidth, tableRows, labelWidth,
// cellWidth, cells }.
let tableGeometry = null;
function geometry() {
    tableGeometry ??= JSON.parse(reference("geometry"));
    return tableGeometry;
}

// Returns the sequence that sets the default foreground, which ends every run.
function resetColour() {
    return colourSequences().at(-1);
}

// Fails unless bytes hold only text, CR, LF and the program's own colour
// sequences.
function checkSequences(bytes) {
    let rest = Buffer.from(bytes).toString("latin1");
    for (const sequence of colourSequences()) {
        rest = rest.split(Buffer.from(sequence).toString("latin1")).join("");
    }
    const other = /[^\r\n -~]/.exec(rest);
    assert.equal(other, null, "a byte or sequence the program does not send");
}

module.exports = { checkSequences, geometry, hexOf, nativeRun, resetColour, tableOf };
