// The web page in headless Chromium against the native program: each case
// loads bubblesort.html from disk and checks what a person would see and get.
//
//   node page_test.cjs table SECOND   the table, cell for cell and colour for
//                                     colour, and the bytes the terminal got,
//                                     as the native program's for SECOND
//   node page_test.cjs keys           the exit status of each key in a table,
//                                     as the native program's for its bytes
//   node page_test.cjs events         modifiers alone, clicks, resizes and a
//                                     focus change leave the run waiting
//   node page_test.cjs screenshot     the three colours, found by pixels
//   node page_test.cjs background_compile
//                                     the run, where WebAssembly is compiled
//                                     in the background only
//   node page_test.cjs reload         a reload is a new run, seeded anew
//
// In every case the page writes no error to the console and makes no request
// but for itself. BUBBLESORT_PAGE names the page, BUBBLESORT_NATIVE_REFERENCE
// the tool that runs the native program (see native_reference.cpp); puppeteer-core
// comes from NODE_PATH, Chromium as browser.cjs finds it.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { writeFileSync } = require("node:fs");
const { pathToFileURL } = require("node:url");
const { launch, newTab, load, statusReads } = require("./browser.cjs");

const pagePath = process.env.BUBBLESORT_PAGE;
const reference = process.env.BUBBLESORT_NATIVE_REFERENCE;
const pageUrl = pathToFileURL(pagePath || "").href;

// The colours the program uses, as the page's palette shows them.
const kPalette = [
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
];
const kDefaultForeground = "#aaaaaa";
const kResetColour = [0x1b, 0x5b, 0x32, 0x32, 0x3b, 0x33, 0x39, 0x6d]; // ESC [ 2 2 ; 3 9 m

// Returns the hexadecimal form of bytes, two digits a byte.
function hexOf(bytes) {
    return Buffer.from(bytes).toString("hex");
}

// Returns the native program's exit status and every byte it wrote, run with
// its clock pinned to second and the key's bytes typed once it waits.
function nativeRun(second, keyBytes) {
    const line = execFileSync(reference, [String(second), hexOf(keyBytes)], { encoding: "utf8" });
    const [status, hex] = line.trim().split(" ");
    return { status: Number(status), bytes: Array.from(Buffer.from(hex, "hex")) };
}

// Returns the cells that bytes leave on a terminal, row by row, each cell a
// character and its foreground colour (ANSI colour number to palette, as an
// xterm shows them): text, CR, LF and SGR foreground sequences, which are all
// the program may send; anything else fails.
function cellsOf(bytes) {
    const text = Buffer.from(bytes).toString("latin1");
    const rows = [[]];
    let row = 0;
    let column = 0;
    let colour = kDefaultForeground;
    for (let i = 0; i < text.length; ++i) {
        const c = text[i];
        if (c === "\r") {
            column = 0;
        } else if (c === "\n") {
            rows[++row] ??= [];
        } else if (c === "\x1b") {
            const match = /^\x1b\[([0-9;]*)m/.exec(text.slice(i));
            assert.ok(match, `a control sequence that is not a colour at byte ${i}`);
            for (const parameter of match[1].split(";").map(Number)) {
                if (parameter >= 30 && parameter <= 37) {
                    colour = kPalette[parameter - 30];
                } else if (parameter >= 90 && parameter <= 97) {
                    colour = kPalette[parameter - 90 + 8];
                } else if (parameter === 39) {
                    colour = kDefaultForeground;
                } else {
                    assert.equal(parameter, 22, `an SGR parameter the program does not send: ${parameter}`);
                }
            }
            i += match[0].length - 1;
        } else {
            assert.ok(c >= " " && c <= "~", `a control byte the program does not send at byte ${i}`);
            rows[row][column++] = { character: c, colour };
        }
    }
    while (rows.length > 0 && rows[rows.length - 1].length === 0) {
        rows.pop();
    }
    return rows;
}

// Returns the terminal's rows as the page shows them: each cell's character
// and the colour it is drawn in, read from the DOM renderer's rows.
async function shownCells(tab) {
    return tab.evaluate(() => {
        const hex = (rgb) =>
            "#" + rgb.match(/\d+/g).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, "0")).join("");
        return [...document.querySelectorAll(".xterm-rows > div")].map((rowElement) => {
            const cells = [];
            const walk = (node) => {
                if (node.nodeType === Node.TEXT_NODE) {
                    const style = getComputedStyle(node.parentElement);
                    const colour = hex(style.color);
                    for (const character of node.textContent) {
                        cells.push({ character: character === "\u00a0" ? " " : character, colour,
                                     weight: style.fontWeight });
                    }
                } else {
                    node.childNodes.forEach(walk);
                }
            };
            walk(rowElement);
            return cells;
        });
    });
}

// Returns the text of rows of cells, each row without its trailing spaces.
function textOf(rows) {
    return rows.map((cells) => cells.map((cell) => cell.character).join("").trimEnd());
}

// Waits until the terminal shows rows of text as its first rows.
async function waitForRows(tab, rows) {
    await tab.waitForFunction(
        (wanted) => {
            const shown = [...document.querySelectorAll(".xterm-rows > div")].map((row) =>
                row.textContent.replace(/\u00a0/g, " ").trimEnd());
            return wanted.every((text, i) => shown[i] === text);
        },
        { timeout: 20000, polling: 20 },
        rows,
    );
}

// Fails when the page wrote an error to its console or asked for anything
// but itself.
function checkQuiet(session) {
    assert.deepEqual(session.errors, [], "the page wrote errors to the console");
    const others = session.requests.filter((url) => url !== pageUrl);
    assert.deepEqual(others, [], "the page made requests");
}

// Opens the page in a new tab, its clock pinned to second (+ extraMs), and
// waits until it waits for its key.
async function openPage(browser, second, extraMs = 0, viewport = undefined) {
    const session = await newTab(browser, viewport);
    await load(session.tab, pageUrl, second, extraMs);
    await statusReads(session.tab, "press any key");
    return session;
}

// The page's record of what the program wrote and read.
async function recordOf(tab) {
    return tab.evaluate(() => window.bubblesortRecord);
}

// The table for second, against the native program's: the bytes written (the
// table in one write, the colour reset after the key), the cells shown with
// their colours, the text a screen reader reads, and the exit status.
async function tableCase(browser, second) {
    const native = nativeRun(second, [0x71]); // q
    assert.equal(native.status, 0x71, "the native program's exit status for q");
    const tail = native.bytes.slice(-kResetColour.length);
    assert.deepEqual(tail, kResetColour, "the native program ends with the colour reset");
    const nativeTable = native.bytes.slice(0, -kResetColour.length);
    const expected = cellsOf(nativeTable);

    // Whole seconds, as the program reads the clock: late in the second still
    // gives that second's table.
    const session = await openPage(browser, second, 999);
    const { tab } = session;
    await waitForRows(tab, textOf(expected));
    let record = await recordOf(tab);
    assert.equal(record.writes.length, 1, "the table reaches the terminal in one write");
    assert.equal(hexOf(record.writes[0]), hexOf(nativeTable), "the bytes of the table");

    const shown = await shownCells(tab);
    for (let row = 0; row < shown.length; ++row) {
        const wanted = expected[row] ?? [];
        for (let column = 0; column < shown[row].length; ++column) {
            const cell = shown[row][column];
            const want = wanted[column] ?? { character: " ", colour: null };
            const where = `row ${row}, column ${column}`;
            assert.equal(cell.character, want.character, `the character at ${where}`);
            if (want.colour !== null) {
                assert.equal(cell.colour, want.colour, `the colour at ${where}`);
                assert.equal(cell.weight, "400", `normal intensity at ${where}`);
            }
        }
        assert.ok(shown[row].length >= wanted.length, `row ${row} is shown whole`);
    }
    assert.equal(shown.length >= expected.length, true, "every row of the table is shown");

    // The text stays in the page, where a screen reader reads it: the
    // terminal's accessibility tree, which it brings up to date within a second.
    await tab.waitForFunction(
        (rows) => {
            const tree = document.querySelector(".xterm-accessibility-tree");
            const items = tree ? [...tree.children].map((item) => item.textContent.trimEnd()) : [];
            return rows.every((text, i) => items[i] === text);
        },
        { timeout: 10000, polling: 50 },
        textOf(expected),
    );

    await tab.keyboard.press("q");
    assert.equal(await statusReads(tab, /^exit status/), `exit status ${native.status}`);
    record = await recordOf(tab);
    assert.equal(record.writes.length, 2, "the colour reset, written on its own at the end");
    assert.equal(hexOf(record.writes.flat()), hexOf(native.bytes), "every byte, as the native program's");
    checkQuiet(session);
}

// The program runs where the browser will not compile WebAssembly on the
// spot (as Chromium refuses, on the page's thread, modules above a size it
// sets): the page then instantiates it in the background.
async function backgroundCompileCase(browser) {
    const session = await newTab(browser);
    await session.tab.evaluateOnNewDocument(() => {
        WebAssembly.Module = function refuse() {
            throw new RangeError("WebAssembly.Module(): compiling on the page's thread is refused");
        };
    });
    await load(session.tab, pageUrl, 1);
    await statusReads(session.tab, "press any key");
    const native = nativeRun(1, [0x71]);
    await waitForRows(session.tab, textOf(cellsOf(native.bytes)));
    await session.tab.keyboard.press("q");
    assert.equal(await statusReads(session.tab, /^exit status/), `exit status ${native.status}`);
    const record = await recordOf(session.tab);
    assert.equal(hexOf(record.writes.flat()), hexOf(native.bytes), "every byte, as the native program's");
    checkQuiet(session);
}

// A reload is a new run, seeded by the time then: loaded at second 1 and
// reloaded at second 2, the page shows second 2's table, as the native
// program does, from one write of its own, and a key then ends that run.
async function reloadCase(browser) {
    const session = await openPage(browser, 1);
    const { tab } = session;
    const first = nativeRun(1, [0x71]);
    const second = nativeRun(2, [0x71]);
    await waitForRows(tab, textOf(cellsOf(first.bytes)));
    // Runs after the first pinning on every load from now on, so it wins.
    await tab.evaluateOnNewDocument(() => {
        Date.now = () => 2000;
    });
    await tab.reload({ waitUntil: "load" });
    await statusReads(tab, "press any key");
    await waitForRows(tab, textOf(cellsOf(second.bytes)));
    const record = await recordOf(tab);
    assert.equal(record.writes.length, 1, "the reloaded page's own one write");
    assert.equal(hexOf(record.writes[0]), hexOf(second.bytes.slice(0, -kResetColour.length)));
    await tab.keyboard.press("q");
    assert.equal(await statusReads(tab, /^exit status/), `exit status ${second.status}`);
    checkQuiet(session);
}

// Keys, each as puppeteer presses it, with the bytes the page's terminal
// sends for it and the exit status the program gives.
const kKeys = [
    { name: "a", press: (k) => k.press("a"), bytes: "61", status: 97 },
    { name: "Z", press: (k) => k.press("Z"), bytes: "5a", status: 90 },
    { name: "7", press: (k) => k.press("7"), bytes: "37", status: 55 },
    { name: "Space", press: (k) => k.press("Space"), bytes: "20", status: 32 },
    { name: "Enter", press: (k) => k.press("Enter"), bytes: "0d", status: 13 },
    { name: "Escape", press: (k) => k.press("Escape"), bytes: "1b", status: 27 },
    { name: "Backspace", press: (k) => k.press("Backspace"), bytes: "7f", status: 8 },
    { name: "Tab", press: (k) => k.press("Tab"), bytes: "09", status: 9 },
    { name: "Ctrl+C", press: chord("Control", "c"), bytes: "03", status: 3 },
    { name: "ArrowUp", press: (k) => k.press("ArrowUp"), bytes: "1b5b41", status: 0 },
    { name: "ArrowLeft", press: (k) => k.press("ArrowLeft"), bytes: "1b5b44", status: 0 },
    { name: "F5", press: (k) => k.press("F5"), bytes: "1b5b31357e", status: 0 },
    { name: "Delete", press: (k) => k.press("Delete"), bytes: "1b5b337e", status: 0 },
    { name: "Alt+x", press: chord("Alt", "x"), bytes: "1b78", status: 0 },
    { name: "é", press: layoutKey("é", "Digit2"), bytes: "c3a9", status: 233 },
];

// Returns a press of a key that types character on a keyboard whose layout
// has it (a French one has é on the 2 key), as the browser gets it from such
// a keyboard: a key down with the character as its key and text, and a key up.
function layoutKey(character, code) {
    return async (keyboard, tab) => {
        const client = await tab.createCDPSession();
        const event = { key: character, code, text: character, unmodifiedText: character };
        await client.send("Input.dispatchKeyEvent", { type: "keyDown", ...event });
        await client.send("Input.dispatchKeyEvent", { type: "keyUp", key: character, code });
        await client.detach();
    };
}

// Returns a press of key with modifier held.
function chord(modifier, key) {
    return async (keyboard) => {
        await keyboard.down(modifier);
        await keyboard.press(key);
        await keyboard.up(modifier);
    };
}

// Each key of the table, pressed as the first thing on a fresh page: the bytes
// the terminal sent, and the exit status shown, as the native program gives
// for those bytes.
async function keysCase(browser) {
    const failures = [];
    for (const key of kKeys) {
        const session = await openPage(browser, 1);
        await key.press(session.tab.keyboard, session.tab);
        const shown = await statusReads(session.tab, /^exit status/);
        const record = await recordOf(session.tab);
        const sent = hexOf(record.keys[0] ?? []);
        const native = nativeRun(1, Array.from(Buffer.from(sent || "00", "hex")));
        const line = `${key.name}: sent ${sent}, ${shown}, native ${native.status}`;
        console.log(line);
        if (sent !== key.bytes || shown !== `exit status ${key.status}` || native.status !== key.status) {
            failures.push(`${line}; expected ${key.bytes} and ${key.status}`);
        }
        checkQuiet(session);
        await session.tab.close();
    }
    assert.deepEqual(failures, [], "keys whose bytes or exit status differ");
}

// What must not end the wait: Shift, Ctrl, Alt and Meta pressed alone, clicks
// on the terminal and beside it, resizes (narrower than the table and wider),
// and the focus leaving the page and coming back. The table stays whole
// through all of it, and a key then still ends the run.
async function eventsCase(browser) {
    const session = await openPage(browser, 1);
    const { tab } = session;
    const table = textOf(cellsOf(nativeRun(1, [0x71]).bytes));
    await waitForRows(tab, table);
    const stillWaiting = async (what) => {
        await new Promise((resolve) => setTimeout(resolve, 150));
        assert.equal(await tab.$eval("#status", (e) => e.textContent), "press any key", `after ${what}`);
        const record = await recordOf(tab);
        assert.equal(record.keys.length, 0, `no key read after ${what}`);
        await waitForRows(tab, table);
    };
    for (const modifier of ["Shift", "Control", "Alt", "Meta"]) {
        await tab.keyboard.down(modifier);
        await tab.keyboard.up(modifier);
        await stillWaiting(modifier);
    }
    const box = await (await tab.$(".xterm-screen")).boundingBox();
    await tab.mouse.click(box.x + box.width / 2, box.y + 10);
    await stillWaiting("a click on the terminal");
    await tab.mouse.click(box.x + box.width / 2, box.y + box.height + 60);
    await stillWaiting("a click beside the terminal");
    // Narrower than the table, the terminal keeps the table's 64 columns (the
    // rows stay whole); wider, it takes the window's width.
    const widths = {};
    for (const width of [420, 1600, 1000]) {
        await tab.setViewport({ width, height: 700 });
        await stillWaiting(`a resize to ${width} pixels`);
        widths[width] = await tab.$eval(".xterm-screen", (e) => e.getBoundingClientRect().width);
    }
    assert.ok(widths[1600] > widths[1000] && widths[1000] > widths[420], JSON.stringify(widths));
    await tab.evaluate(() => {
        document.activeElement.blur();
        window.dispatchEvent(new Event("blur"));
        window.dispatchEvent(new Event("focus"));
    });
    await stillWaiting("the focus leaving and coming back");
    await tab.keyboard.press("x");
    assert.equal(await statusReads(tab, /^exit status/), "exit status 120");
    checkQuiet(session);
}

// The screenshot, read by its pixels: yellow in the header and the labels,
// green in the starting row's values, bright white in a pass row's, on black.
// The picture is kept as web-screenshot.png in the working directory (the
// README's docs/web.png is one).
async function screenshotCase(browser) {
    const session = await openPage(browser, 1, 0, { width: 700, height: 530 });
    const { tab } = session;
    await waitForRows(tab, textOf(cellsOf(nativeRun(1, [0x71]).bytes)));
    const png = await tab.screenshot({ type: "png" });
    writeFileSync("web-screenshot.png", png);
    // The regions, in the page's pixels: the first three rows, each split into
    // its label (characters 0 to 3) and its values (4 to 63), found from the
    // characters' own boxes, a pixel in from the row's top and bottom so that
    // nothing of the rows beside them counts.
    const regions = await tab.evaluate(() => {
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
        const rows = [...document.querySelectorAll(".xterm-rows > div")].slice(0, 3);
        const regions = rows.map((row) => ({ label: boxOf(row, 0, 4), values: boxOf(row, 4, 64) }));
        // And the terminal's right and bottom edges, where a scroll bar would show.
        const box = document.getElementById("terminal").getBoundingClientRect();
        regions.push({
            right: { x: box.right - 24, y: box.y, width: 24, height: box.height },
            bottom: { x: box.x, y: box.bottom - 24, width: box.width, height: 24 },
        });
        return regions;
    });
    const counts = await countColours(browser, png, [
        ["header label", regions[0].label], ["header values", regions[0].values],
        ["start label", regions[1].label], ["start values", regions[1].values],
        ["pass label", regions[2].label], ["pass values", regions[2].values],
        ["right edge", regions[3].right], ["bottom edge", regions[3].bottom],
    ]);
    console.log(JSON.stringify(counts));
    const yellow = "#ffff55", green = "#00aa00", white = "#ffffff";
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
    assert.equal(counts["header label"][yellow] ?? 0, 0, "the header's label column is blank");
    only("header values", yellow);
    only("start label", yellow);
    only("start values", green);
    only("pass label", yellow);
    only("pass values", white);
    // The console's black to the terminal's edges: no scroll bar, nothing drawn.
    for (const edge of ["right edge", "bottom edge"]) {
        const { "#000000": black, ...rest } = counts[edge];
        assert.ok(black > 0 && Object.values(rest).every((n) => n === 0), `${edge}: black alone`);
    }
    checkQuiet(session);
}

// Returns, for each named region of the PNG, how many of its pixels are
// exactly each palette colour the program uses, black, or other (the
// antialiased edges), counted in a blank page's canvas.
async function countColours(browser, png, regions) {
    const tab = await browser.newPage();
    return tab.evaluate(async (data, regionList) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        const result = {};
        for (const [name, r] of regionList) {
            const pixels = context.getImageData(Math.round(r.x), Math.round(r.y),
                Math.round(r.width), Math.round(r.height)).data;
            const counts = { "#ffff55": 0, "#00aa00": 0, "#ffffff": 0, "#000000": 0, other: 0 };
            for (let i = 0; i < pixels.length; i += 4) {
                const hex = "#" + [pixels[i], pixels[i + 1], pixels[i + 2]]
                    .map((n) => n.toString(16).padStart(2, "0")).join("");
                counts[hex in counts ? hex : "other"] += 1;
            }
            result[name] = counts;
        }
        return result;
    }, png.toString("base64"), regions);
}

// Runs the case the command line names in a fresh headless Chromium.
async function main() {
    const [what, argument] = process.argv.slice(2);
    const cases = {
        table: (browser) => tableCase(browser, Number(argument)),
        keys: keysCase,
        events: eventsCase,
        screenshot: screenshotCase,
        background_compile: backgroundCompileCase,
        reload: reloadCase,
    };
    if (!cases[what] || !pagePath || !reference || (what === "table" && !/^\d+$/.test(argument ?? ""))) {
        console.error("usage: page_test.cjs table SECOND | keys | events | screenshot | background_compile | reload");
        console.error("with BUBBLESORT_PAGE and BUBBLESORT_NATIVE_REFERENCE set");
        process.exit(2);
    }
    const chromium = await launch();
    try {
        await cases[what](chromium.browser);
    } finally {
        await chromium.close();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
