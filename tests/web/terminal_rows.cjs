// The one reader of the terminal's rows as the page shows them, for the
// tests and the benchmark: every driver's open puts it in the page before
// the page's own scripts, as window.bubblesortRows, so that a function run
// in the page (a case's, the benchmark's timing) reads the rows through it.
"use strict";

// Runs in the page before its scripts: defines window.bubblesortRows(cells),
// which returns the terminal's rows from the top, as the DOM renderer draws
// them, each { text, element } (with cells, also its cells, each
// { character, colour, weight }: the colour as "#rrggbb", the weight as the
// style's). A no-break space reads as a space. The rows are trimmed as the
// screen model trims the native program's (terminal_runner/screen.hpp's
// screen_rows): each row ends at its last character that is not a space, and
// the rows after the last that keeps one are dropped.
function installRowReader() {
    const hex = (rgb) =>
        "#" +
        rgb
            .match(/\d+/g)
            .slice(0, 3)
            .map((n) => Number(n).toString(16).padStart(2, "0"))
            .join("");
    const cellsOf = (element) => {
        const cells = [];
        const walk = (node) => {
            if (node.nodeType === Node.TEXT_NODE) {
                const style = getComputedStyle(node.parentElement);
                const colour = hex(style.color);
                for (const character of node.textContent) {
                    cells.push({
                        character: character === "\u00a0" ? " " : character,
                        colour,
                        weight: style.fontWeight,
                    });
                }
            } else {
                node.childNodes.forEach(walk);
            }
        };
        walk(element);
        return cells;
    };
    window.bubblesortRows = (cells = false) => {
        const rows = [...document.querySelectorAll(".xterm-rows > div")].map((element) => {
            const text = element.textContent.replace(/\u00a0/g, " ").trimEnd();
            const row = { text, element };
            if (cells) {
                row.cells = cellsOf(element).slice(0, [...text].length);
            }
            return row;
        });
        while (rows.length > 0 && rows[rows.length - 1].text === "") {
            rows.pop();
        }
        return rows;
    };
}

// Runs in the page: the rows of bubblesortRows, each with its contents' box
// in the page's pixels in place of its element (which is the page's alone).
function readRows(cells) {
    return window.bubblesortRows(cells).map(({ text, element, cells: shown }) => {
        const range = document.createRange();
        range.selectNodeContents(element);
        return { text, box: range.getBoundingClientRect().toJSON(), cells: shown };
    });
}

// Returns the terminal's rows (readRows'), with their cells when cells is set.
function rowsOf(driver, cells = false) {
    return driver.evaluate(readRows, cells);
}

// Runs in the page: whether the terminal's rows read texts, and no more.
function showsRows(texts) {
    const shown = window.bubblesortRows();
    return shown.length === texts.length && texts.every((text, i) => shown[i].text === text);
}

// Waits until the terminal's rows read texts (the native program's rows),
// and no more.
async function waitForRows(driver, texts) {
    await driver.waitFor(showsRows, [texts]);
}

module.exports = { installRowReader, rowsOf, waitForRows };
