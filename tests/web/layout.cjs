// The page's layout, judged: where the terminal, its rows and the line under
// it are, and whether the whole table fits in the largest font it can have.
// (The screenshot's pixels are judged in screenshot.cjs.)
"use strict";
const assert = require("node:assert/strict");
const { geometry } = require("./native.cjs");

// Runs in the page: returns how it lays itself out: the room (the layout
// viewport), what the document would scroll, the terminal's drawn box, every
// row of the table and the line under it, the font size, and the box of the
// terminal's element, which clips.
function layoutIn(rows) {
    const page = document.documentElement;
    const box = (element) => element.getBoundingClientRect().toJSON();
    const rowElements = window.bubblesortRows().slice(0, rows);
    return {
        width: page.clientWidth,
        height: page.clientHeight,
        scrolled: window.scrollY,
        scrollWidth: page.scrollWidth,
        scrollHeight: page.scrollHeight,
        terminal: box(document.getElementById("terminal")),
        screen: box(document.querySelector(".xterm-screen")),
        rows: rowElements.map(({ text, element }) => {
            const range = document.createRange();
            range.selectNodeContents(element);
            return { ...range.getBoundingClientRect().toJSON(), text };
        }),
        status: box(document.getElementById("status")),
        fontSize: parseFloat(getComputedStyle(document.querySelector(".xterm-rows")).fontSize),
    };
}

// Fails unless the page, as it is laid out now, shows the whole table and the
// line under it in the largest font that fits: 16 px, or a row's columns
// (the program's row width) filling the width to within 15 %, or, where the cells are whole
// pixels, cells a pixel wider not fitting the width. On a touch screen
// (touch), where pinch zoom enlarges, nothing is to scroll and the rows may
// instead fill the height to 10 %; elsewhere the font follows the width
// alone, so that the browser's zoom enlarges it, and a table taller than the
// window is scrolled to, down only: nothing to scroll across, every row whole
// within the width.
async function checkWhole(driver, where, table, touch = false) {
    const layout = await driver.evaluate(layoutIn, table.length);
    where += ` (${layout.width}x${layout.height}${touch ? ", touch" : ""})`;
    // Down the page, what is scrolled to counts (the page may have scrolled
    // to the terminal's field as it took the focus).
    const down = touch ? 0 : layout.scrolled;
    const bottom = touch ? layout.height : layout.scrollHeight;
    const inside = (b, what) => {
        assert.ok(
            b.left >= -0.5 &&
                b.top + down >= -0.5 &&
                b.right <= layout.width + 0.5 &&
                b.bottom + down <= bottom + 0.5,
            `${where}: ${what} is on the screen: ${JSON.stringify(b)}`,
        );
    };
    assert.ok(
        layout.scrollWidth <= layout.width && (!touch || layout.scrollHeight <= layout.height),
        `${where}: nothing to scroll${touch ? "" : " across"} (${layout.scrollWidth}x${layout.scrollHeight})`,
    );
    assert.equal(layout.rows.length, table.length, `${where}: every row drawn`);
    layout.rows.forEach((row, i) => {
        assert.equal(row.text, table[i], `${where}: row ${i}'s text`);
        inside(row, `row ${i}`);
        assert.ok(
            row.right <= layout.terminal.right + 0.5 && row.bottom <= layout.terminal.bottom + 0.5,
            `${where}: row ${i} is not cut off by the terminal's box`,
        );
    });
    inside(layout.status, "the line under the terminal");
    assert.ok(layout.fontSize <= 16, `${where}: at most 16 px`);
    // A row's columns, not the columns the terminal gains beside them.
    const { rowWidth } = geometry();
    const tableWidth = Math.max(...layout.rows.map((row) => row.right - row.left));
    const cell = tableWidth / rowWidth;
    const fills =
        tableWidth >= layout.width * 0.85 ||
        (touch && layout.status.bottom >= layout.height * 0.9) ||
        (Number.isInteger(cell) && (cell + 1) * rowWidth > layout.width - 24);
    assert.ok(
        layout.fontSize === 16 || fills,
        `${where}: ${layout.fontSize} px is the largest that fits (the table ${tableWidth} px ` +
            `wide, the line under it ending at ${layout.status.bottom} px)`,
    );
    console.log(`${where}: ${layout.fontSize} px`);
}

module.exports = { checkWhole };
