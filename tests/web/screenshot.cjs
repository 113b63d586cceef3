// The web page's screenshot, read by its pixels, for the tests of every
// engine: the regions of the table to look at, found in the page (its rows
// through the one reader of them, terminal_rows.cjs); the pixels of each
// region counted by colour, in a blank page's canvas; the counts judged
// against the colours the native program's bytes give, and by their
// contrast.
"use strict";
const assert = require("node:assert/strict");

// Runs in the page: returns its regions, in the page's pixels, as [name,
// box] pairs: the first three rows, each split into its label (its first
// labelWidth characters) and its values (the rest of its rowWidth), found from the characters' own boxes, a
// pixel in from the row's top and bottom so that nothing of the rows beside
// them counts; and the terminal's right and bottom edges, where a scroll bar
// would show.
function regionsOf({ labelWidth, rowWidth }) {
    // Returns the box of characters [start, end) of row.
    const boxOf = (row, start, end) => {
        const range = document.createRange();
        let at = 0;
        const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const length = node.textContent.length;
            if (start >= at && start < at + length) {
                range.setStart(node, start - at);
            }
            if (end > at && end <= at + length) {
                range.setEnd(node, end - at);
            }
            at += length;
        }
        const box = range.getBoundingClientRect();
        return { x: box.x, y: box.y + 1, width: box.width, height: box.height - 2 };
    };
    const rows = window
        .bubblesortRows()
        .slice(0, 3)
        .map((row) => row.element);
    const names = ["header", "start", "pass"];
    const regions = [];
    rows.forEach((row, i) => {
        regions.push(
            [`${names[i]} label`, boxOf(row, 0, labelWidth)],
            [`${names[i]} values`, boxOf(row, labelWidth, rowWidth)],
        );
    });
    const box = document.getElementById("terminal").getBoundingClientRect();
    regions.push(
        ["right edge", { x: box.right - 24, y: box.y, width: 24, height: box.height }],
        ["bottom edge", { x: box.x, y: box.bottom - 24, width: box.width, height: 24 }],
    );
    return regions;
}

// Runs in a blank page: returns, for each named region of the PNG (base64
// data; regions in the page's pixels, scale device pixels a page's pixel),
// how many of its pixels are each colour, as "#rrggbb".
async function coloursIn(data, regions, scale) {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const result = {};
    for (const [name, r] of regions) {
        const pixels = context.getImageData(
            Math.round(r.x * scale),
            Math.round(r.y * scale),
            Math.max(1, Math.round(r.width * scale)),
            Math.max(1, Math.round(r.height * scale)),
        ).data;
        const counts = {};
        for (let i = 0; i < pixels.length; i += 4) {
            const hex =
                "#" +
                [pixels[i], pixels[i + 1], pixels[i + 2]]
                    .map((n) => n.toString(16).padStart(2, "0"))
                    .join("");
            counts[hex] = (counts[hex] ?? 0) + 1;
        }
        result[name] = counts;
    }
    return result;
}

// Returns, for each region of coloursIn's counts, how many of its pixels are
// exactly each of colours, black, or other (the antialiased edges).
function countPixels(regionColours, colours) {
    const result = {};
    for (const [name, found] of Object.entries(regionColours)) {
        const counts = { "#000000": 0, other: 0 };
        colours.forEach((colour) => {
            counts[colour] = 0;
        });
        for (const [hex, n] of Object.entries(found)) {
            counts[hex in counts ? hex : "other"] += n;
        }
        result[name] = counts;
    }
    return result;
}

// Returns, for each region of coloursIn's counts, how many of its pixels
// have a contrast with black of at least 3:1, and how many it has in all.
function countContrasting(regionColours) {
    const linear = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    const result = {};
    for (const [name, found] of Object.entries(regionColours)) {
        let contrasting = 0;
        let all = 0;
        for (const [hex, n] of Object.entries(found)) {
            const [red, green, blue] = [1, 3, 5].map((i) =>
                linear(parseInt(hex.slice(i, i + 2), 16) / 255),
            );
            const luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
            if ((luminance + 0.05) / 0.05 >= 3) {
                contrasting += n;
            }
            all += n;
        }
        result[name] = { contrasting, all };
    }
    return result;
}

// Fails unless the counts show the header's colour in the header's values
// and the labels (the header's label column blank), the starting row's in
// its values, a pass row's in its values, each alone on black, and black
// alone to the terminal's edges (no scroll bar, nothing drawn).
function judgeScreenshot(counts, [header, start, pass]) {
    const only = (name, colour) => {
        const region = counts[name];
        assert.ok(region[colour] >= 10, `${name}: ${colour} is drawn`);
        for (const [other, n] of Object.entries(region)) {
            if (other !== colour && other !== "#000000" && other !== "other") {
                assert.equal(n, 0, `${name}: no ${other}`);
            }
        }
        assert.ok(region["#000000"] > region[colour], `${name}: on black`);
    };
    assert.equal(counts["header label"][header] ?? 0, 0, "the header's label column is blank");
    only("header values", header);
    only("start label", header);
    only("start values", start);
    only("pass label", header);
    only("pass values", pass);
    for (const edge of ["right edge", "bottom edge"]) {
        const { "#000000": black, ...rest } = counts[edge];
        assert.ok(black > 0 && Object.values(rest).every((n) => n === 0), `${edge}: black alone`);
    }
}

module.exports = { coloursIn, countContrasting, countPixels, judgeScreenshot, regionsOf };
