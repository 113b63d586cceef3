// The web page in a browser against the native program: each case loads
// bubblesort.html and checks what a person would see and get.
//
//   node page_test.cjs ENGINE CASE [SECOND]
//
// ENGINE is chromium or firefox (browser.cjs starts them; WebKit has
// webkit_test.cjs). The cases:
//   table SECOND     the table, cell for cell and colour for colour, and the
//                    bytes the terminal got, as the native program's for SECOND
//   keys             the exit status of each key in a table, as the native
//                    program's for its bytes
//   events           modifiers alone, clicks, resizes and a focus change leave
//                    the run waiting
//   screenshot       the three colours, found by pixels
//   background_compile  the run, where WebAssembly is compiled in the
//                    background only
//   reload           a reload is a new run, seeded anew
//   layout           on phones, tablets and desktops, upright and sideways,
//                    the whole table and the line under it on the screen in
//                    the largest font that fits; a tap brings up the keyboard
//   inserted_text    text inserted without a key ends the run with its code
//   composition      an input method's composition ends the run with its code
//   frame            in a course page's sandboxed frame: no focus taken, the
//                    host's typing kept out, a click then a key ends the run
//   no_webassembly, refused_compile, start_failure
//                    the line under the terminal says why the program cannot run
//   report           a report the terminal sends ends no wait
//
// In every case the page writes no error to the console and makes no request
// but for itself. BUBBLESORT_PAGE names the page, BUBBLESORT_NATIVE_REFERENCE
// the tool that runs the native program (see native_reference.cpp); puppeteer-core
// comes from NODE_PATH. A case an engine cannot drive prints why and exits
// with 77, which CTest reports as skipped.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { readFileSync, writeFileSync } = require("node:fs");
const { join } = require("node:path");
const { pathToFileURL } = require("node:url");
const { launch, newTab, load, serve, statusReads, untilHolds } = require("./browser.cjs");
const { countPixels, judgeScreenshot, regionsOf } = require("./screenshot.cjs");

const pagePath = process.env.BUBBLESORT_PAGE;
const reference = process.env.BUBBLESORT_NATIVE_REFERENCE;
const pageUrl = pathToFileURL(pagePath || "").href;

// The page's palette (web/palette.json), in the order of the terminal's
// colour sequences, and the terminal's default foreground.
const kPaletteFile = JSON.parse(
    readFileSync(join(__dirname, "..", "..", "web", "palette.json"), "utf8"),
);
const kPalette = kPaletteFile.colours.map((colour) => colour.hex);
const kDefaultForeground = kPalette[kPaletteFile.foreground];

// The control sequences the program may send (console/colour_sequences.hpp,
// printed by the native reference): the colours', and last the default
// foreground's, which ends every run.
const kSequences = execFileSync(process.env.BUBBLESORT_NATIVE_REFERENCE || "false", ["sequences"], {
    encoding: "utf8",
})
    .trim()
    .split("\n");
const kResetColour = Array.from(Buffer.from(kSequences[kSequences.length - 1], "hex"));

// The engine the cases run in, and a case it cannot drive: prints why and
// ends with the status CTest counts as skipped.
let engine = "chromium";
function cannot(reason) {
    console.log(`SKIPPED in ${engine}: ${reason}`);
    process.exit(77);
}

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
            const sent = Buffer.from(match[0], "latin1").toString("hex");
            assert.ok(kSequences.includes(sent), `a sequence the program does not send: ${sent}`);
            for (const parameter of match[1].split(";").map(Number)) {
                if (parameter >= 30 && parameter <= 37) {
                    colour = kPalette[parameter - 30];
                } else if (parameter >= 90 && parameter <= 97) {
                    colour = kPalette[parameter - 90 + 8];
                } else if (parameter === 39) {
                    colour = kDefaultForeground;
                } else {
                    assert.equal(
                        parameter,
                        22,
                        `an SGR parameter the program does not send: ${parameter}`,
                    );
                }
            }
            i += match[0].length - 1;
        } else {
            assert.ok(
                c >= " " && c <= "~",
                `a control byte the program does not send at byte ${i}`,
            );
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
            "#" +
            rgb
                .match(/\d+/g)
                .slice(0, 3)
                .map((n) => Number(n).toString(16).padStart(2, "0"))
                .join("");
        return [...document.querySelectorAll(".xterm-rows > div")].map((rowElement) => {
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
            walk(rowElement);
            return cells;
        });
    });
}

// Returns the text of rows of cells, each row without its trailing spaces.
function textOf(rows) {
    return rows.map((cells) =>
        cells
            .map((cell) => cell.character)
            .join("")
            .trimEnd(),
    );
}

// Waits until the terminal shows rows of text as its first rows.
async function waitForRows(tab, rows) {
    await tab.waitForFunction(
        (wanted) => {
            const shown = [...document.querySelectorAll(".xterm-rows > div")].map((row) =>
                row.textContent.replace(/\u00a0/g, " ").trimEnd(),
            );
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
    assert.equal(
        hexOf(record.writes.flat()),
        hexOf(native.bytes),
        "every byte, as the native program's",
    );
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
    assert.equal(
        hexOf(record.writes.flat()),
        hexOf(native.bytes),
        "every byte, as the native program's",
    );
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
    { name: "Space", press: (k) => k.press(" "), bytes: "20", status: 32 },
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
// a keyboard: a key down with the character as its key and text, and a key up
// (in Chromium through its DevTools protocol, elsewhere WebDriver BiDi's key).
function layoutKey(character, code) {
    return async (keyboard, tab) => {
        if (engine !== "chromium") {
            // WebDriver BiDi's key action: a key down and up whose key is the character.
            await keyboard.press(character);
            return;
        }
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
        if (
            sent !== key.bytes ||
            shown !== `exit status ${key.status}` ||
            native.status !== key.status
        ) {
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
        assert.equal(
            await tab.$eval("#status", (e) => e.textContent),
            "press any key",
            `after ${what}`,
        );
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
// green in the starting row's values, bright white in a pass row's, on black
// (screenshot.cjs). The picture is kept as web-screenshot-ENGINE.png in the
// working directory (the README's docs/web.png is Chromium's).
async function screenshotCase(browser) {
    const session = await openPage(browser, 1, 0, { width: 700, height: 530 });
    const { tab } = session;
    const expected = cellsOf(nativeRun(1, [0x71]).bytes);
    await waitForRows(tab, textOf(expected));
    const png = await tab.screenshot({ type: "png" });
    writeFileSync(`web-screenshot-${engine}.png`, png);
    const regions = await tab.evaluate(regionsOf);
    const colours = [expected[0][4].colour, expected[1][4].colour, expected[2][4].colour];
    const blank = await browser.newPage();
    const counts = await blank.evaluate(countPixels, png.toString("base64"), regions, colours, 1);
    console.log(JSON.stringify(counts));
    judgeScreenshot(counts, colours);
    checkQuiet(session);
}

// Returns how the page lays itself out in tab: the room (the layout
// viewport), what the document would scroll, the terminal's drawn box, every
// row of the table and the line under it, the font size, and the box of the
// terminal's element, which clips.
async function layoutOf(tab, tableRows) {
    return tab.evaluate((rows) => {
        const page = document.documentElement;
        const box = (element) => element.getBoundingClientRect().toJSON();
        const rowElements = [...document.querySelectorAll(".xterm-rows > div")].slice(0, rows);
        return {
            width: page.clientWidth,
            height: page.clientHeight,
            scrollWidth: page.scrollWidth,
            scrollHeight: page.scrollHeight,
            terminal: box(document.getElementById("terminal")),
            screen: box(document.querySelector(".xterm-screen")),
            rows: rowElements.map((row) => {
                const range = document.createRange();
                range.selectNodeContents(row);
                return { ...range.getBoundingClientRect().toJSON(), text: row.textContent };
            }),
            status: box(document.getElementById("status")),
            fontSize: parseFloat(getComputedStyle(document.querySelector(".xterm-rows")).fontSize),
        };
    }, tableRows);
}

// Fails unless layout shows the whole table and the line under it with
// nothing to scroll, in the largest font that fits (16 px, or the table's 64
// columns filling the width to within 15 %, or the rows the height to 10 %).
function checkWhole(layout, where, table) {
    const inside = (b, what) => {
        assert.ok(
            b.left >= -0.5 &&
                b.top >= -0.5 &&
                b.right <= layout.width + 0.5 &&
                b.bottom <= layout.height + 0.5,
            `${where}: ${what} is on the screen: ${JSON.stringify(b)}`,
        );
    };
    assert.ok(
        layout.scrollWidth <= layout.width && layout.scrollHeight <= layout.height,
        `${where}: nothing to scroll (${layout.scrollWidth}x${layout.scrollHeight})`,
    );
    assert.equal(layout.rows.length, table.length, `${where}: every row drawn`);
    layout.rows.forEach((row, i) => {
        assert.equal(
            row.text.replace(/\u00a0/g, " ").trimEnd(),
            table[i],
            `${where}: row ${i}'s text`,
        );
        inside(row, `row ${i}`);
        assert.ok(
            row.right <= layout.terminal.right + 0.5 && row.bottom <= layout.terminal.bottom + 0.5,
            `${where}: row ${i} is not cut off by the terminal's box`,
        );
    });
    inside(layout.status, "the line under the terminal");
    assert.ok(layout.fontSize <= 16, `${where}: at most 16 px`);
    // The table's 64 columns, not the columns the terminal gains beside them.
    const tableWidth = Math.max(...layout.rows.map((row) => row.right - row.left));
    const fills = tableWidth >= layout.width * 0.85 || layout.status.bottom >= layout.height * 0.9;
    assert.ok(
        layout.fontSize === 16 || fills,
        `${where}: ${layout.fontSize} px is the largest that fits`,
    );
}

// The screens of phones held upright and sideways, tablets and desktops.
const kScreens = [
    { name: "phone 320x568", width: 320, height: 568, mobile: true },
    { name: "phone 360x740", width: 360, height: 740, mobile: true },
    { name: "phone 390x844", width: 390, height: 844, mobile: true },
    { name: "phone 420x900", width: 420, height: 900, mobile: true },
    { name: "phone sideways 568x320", width: 568, height: 320, mobile: true },
    { name: "phone sideways 844x390", width: 844, height: 390, mobile: true },
    { name: "tablet 768x1024", width: 768, height: 1024, mobile: true },
    { name: "tablet sideways 1024x768", width: 1024, height: 768, mobile: true },
    { name: "desktop 1280x800", width: 1280, height: 800, mobile: false },
    { name: "desktop 1920x1080", width: 1920, height: 1080, mobile: false },
];

// Returns the viewport of a screen: as the phone or tablet shows it, three
// device pixels a pixel, in Chromium's mobile emulation (touch, the mobile
// viewport); in Firefox the pixels alone (WebDriver BiDi emulates no mobile
// viewport nor touch screen).
function viewportOf(screen) {
    const viewport = { width: screen.width, height: screen.height };
    if (screen.mobile) {
        viewport.deviceScaleFactor = 3;
        if (engine === "chromium") {
            Object.assign(viewport, { isMobile: true, hasTouch: true });
        }
    }
    return viewport;
}

// Every screen, loaded at that size and then turned (its width and height
// swapped): the whole table and the line under it fit. On a phone a tap on
// the table focuses the terminal's field, at 16 px (no zoom in iOS), and
// leaves the run waiting; the key after it ends the run.
async function layoutCase(browser) {
    const native = nativeRun(1, [0x71]);
    const table = textOf(cellsOf(native.bytes));
    for (const screen of kScreens) {
        const session = await openPage(browser, 1, 0, viewportOf(screen));
        const { tab } = session;
        await waitForRows(tab, table);
        await untilHolds(async () =>
            checkWhole(await layoutOf(tab, table.length), screen.name, table),
        );
        const turned = { ...screen, width: screen.height, height: screen.width };
        await tab.setViewport(viewportOf(turned));
        await tab.waitForFunction(
            (w) => document.documentElement.clientWidth === w,
            {},
            turned.width,
        );
        await untilHolds(async () =>
            checkWhole(await layoutOf(tab, table.length), `${screen.name} turned`, table),
        );
        if (screen.mobile) {
            await tab.evaluate(() => document.activeElement.blur());
            const box = await (await tab.$(".xterm-screen")).boundingBox();
            await tab.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
            const field = await tab.evaluate(() => ({
                focused:
                    document.activeElement?.classList.contains("xterm-helper-textarea") ?? false,
                fontSize: parseFloat(
                    getComputedStyle(document.querySelector(".xterm-helper-textarea")).fontSize,
                ),
            }));
            assert.ok(field.focused, `${screen.name}: a tap focuses the terminal's field`);
            assert.ok(
                field.fontSize >= 16,
                `${screen.name}: the field's font is ${field.fontSize} px`,
            );
            await new Promise((resolve) => setTimeout(resolve, 100));
            assert.equal((await recordOf(tab)).keys.length, 0, `${screen.name}: a tap is no key`);
        }
        await tab.keyboard.press("q");
        assert.equal(
            await statusReads(tab, /^exit status/),
            `exit status ${native.status}`,
            screen.name,
        );
        checkQuiet(session);
        await session.tab.close();
    }
}

// Characters inserted as text with no key event, as an on-screen keyboard,
// dictation or a character picker inserts them (Chromium's Input.insertText,
// Firefox's editing command through WebDriver BiDi): each ends the run with
// the native program's code for its bytes.
const kInserted = [
    { name: "a", text: "a", status: 97 },
    { name: "é", text: "é", status: 233 },
    { name: "ß", text: "ß", status: 223 },
    { name: "an emoji", text: "\u{1f600}", status: 0 },
];
async function insertedTextCase(browser) {
    const failures = [];
    for (const character of kInserted) {
        const session = await openPage(browser, 1);
        await session.tab.keyboard.sendCharacter(character.text);
        const shown = await statusReads(session.tab, /^exit status/);
        const record = await recordOf(session.tab);
        const sent = hexOf(record.keys[0] ?? []);
        const native = nativeRun(1, Array.from(Buffer.from(character.text, "utf8")));
        const line = `${character.name}: sent ${sent}, ${shown}, native ${native.status}`;
        console.log(line);
        if (
            sent !== Buffer.from(character.text, "utf8").toString("hex") ||
            shown !== `exit status ${character.status}` ||
            native.status !== character.status ||
            record.keys.length !== 1
        ) {
            failures.push(`${line}; expected ${character.status}, one key`);
        }
        checkQuiet(session);
        await session.tab.close();
    }
    assert.deepEqual(failures, [], "inserted characters whose bytes or exit status differ");
}

// An input method's composition (as a dead key or a Japanese input method
// makes one), committed: the committed character ends the run, with the
// native program's code for its bytes; the composition before it does not.
async function compositionCase(browser) {
    if (engine !== "chromium") {
        cannot("WebDriver BiDi has no input-method composition to drive");
    }
    const session = await openPage(browser, 1);
    const { tab } = session;
    const client = await tab.createCDPSession();
    await client.send("Input.imeSetComposition", { text: "´", selectionStart: 1, selectionEnd: 1 });
    await new Promise((resolve) => setTimeout(resolve, 150));
    assert.equal(
        await tab.$eval("#status", (e) => e.textContent),
        "press any key",
        "during the composition",
    );
    await client.send("Input.insertText", { text: "é" });
    await client.detach();
    const native = nativeRun(1, [0xc3, 0xa9]);
    assert.equal(await statusReads(tab, /^exit status/), `exit status ${native.status}`);
    assert.equal(native.status, 233);
    assert.deepEqual((await recordOf(tab)).keys, [[0xc3, 0xa9]], "one key, the committed é");
    checkQuiet(session);
}

// In a course page's frame, sandboxed as a teacher frames it: the host's
// text field keeps the focus at load, what is typed there stays there and
// ends no wait, the table fits the frame; a click into the frame, then a key,
// ends the run.
async function frameCase(browser) {
    const server = await serve(pagePath);
    try {
        const session = await newTab(browser);
        const { tab } = session;
        await tab.evaluateOnNewDocument(() => {
            Date.now = () => 1000;
        });
        await tab.goto(server.url("host.html"), { waitUntil: "load" });
        const frame = tab.frames().find((f) => f.url().endsWith("/bubblesort.html"));
        assert.ok(frame, "the frame is there");
        await frame.waitForFunction(
            () => document.getElementById("status")?.textContent === "press any key",
            { timeout: 20000, polling: 20 },
        );
        const native = nativeRun(1, [0x71]);
        const table = textOf(cellsOf(native.bytes));
        await frame.waitForFunction(
            (rows) => {
                const shown = [...document.querySelectorAll(".xterm-rows > div")].map((row) =>
                    row.textContent.replace(/\u00a0/g, " ").trimEnd(),
                );
                return rows.every((text, i) => shown[i] === text);
            },
            { timeout: 20000, polling: 20 },
            table,
        );
        assert.equal(
            await tab.evaluate(() => document.activeElement.id),
            "notes",
            "the host's field keeps the focus",
        );
        await tab.keyboard.type("no key");
        await new Promise((resolve) => setTimeout(resolve, 150));
        assert.equal(
            await tab.$eval("#notes", (e) => e.value),
            "no key",
            "the host's typing stays in the host",
        );
        assert.equal(
            await frame.$eval("#status", (e) => e.textContent),
            "press any key",
            "after the host's typing",
        );
        await untilHolds(async () =>
            checkWhole(await layoutOf(frame, table.length), "in the frame", table),
        );
        const box = await (await tab.$("iframe")).boundingBox();
        await tab.mouse.click(box.x + box.width / 2, box.y + 40);
        // The frame's document may live in a process of its own: the focus
        // reaches it a moment after the click, as a person's key would.
        await frame.waitForFunction(
            () =>
                document.hasFocus() &&
                document.activeElement?.classList.contains("xterm-helper-textarea"),
            { timeout: 20000, polling: 20 },
        );
        await tab.keyboard.press("q");
        await frame.waitForFunction(
            () => /^exit status/.test(document.getElementById("status").textContent),
            { timeout: 20000, polling: 20 },
        );
        assert.equal(
            await frame.$eval("#status", (e) => e.textContent),
            `exit status ${native.status}`,
        );
        assert.deepEqual(session.errors, [], "the pages wrote errors to the console");
        // The host page's own icon, "data:,", is the host's, not the frame's.
        const others = session.requests.filter(
            (url) =>
                url !== "data:," &&
                !["host.html", "bubblesort.html"].some((name) => url === server.url(name)),
        );
        assert.deepEqual(others, [], "the pages made other requests");
    } finally {
        await server.close();
    }
}

// Waits until the page, loaded with before run ahead of its scripts (or from
// url), says in one sentence why the program cannot run; returns the
// sentence. browsersOwn matches the browser's own console messages, which
// are not the page's errors.
async function failureShown(session, url, before, argument, browsersOwn = null) {
    await load(session.tab, url, 1, 0, before, argument);
    const sentence = await statusReads(session.tab, /^(This|The) .*\.$/);
    await new Promise((resolve) => setTimeout(resolve, 200));
    const errors = session.errors.filter((text) => !(browsersOwn && browsersOwn.test(text)));
    assert.deepEqual(errors, [], "no error reaches the console");
    return sentence;
}

// The page's own sentence where WebAssembly is turned off.
const kNoWebAssembly = "This page needs WebAssembly, which this browser has turned off.";

// WebAssembly turned off, as a browser's lockdown or enhanced-security mode
// turns it off: the page has no WebAssembly object. The page says so itself,
// without asking Emscripten's script to start (which would warn of it on the
// console and fail on the missing object).
async function noWebAssemblyCase(browser) {
    const session = await newTab(browser);
    const sentence = await failureShown(session, pageUrl, () => {
        delete globalThis.WebAssembly;
    });
    assert.equal(sentence, kNoWebAssembly);
    assert.deepEqual(session.warnings, [], "no warning reaches the console");
    checkQuiet(session);
}

// WebAssembly's compiling refused by a security policy: the page served with
// a Content-Security-Policy header that allows its scripts but not the
// compiling ('wasm-unsafe-eval'), which the browser enforces beside the
// page's own.
async function refusedCompileCase(browser) {
    const server = await serve(pagePath, { csp: "script-src 'unsafe-inline'" });
    try {
        const session = await newTab(browser);
        // The browser's own report of the refusal is no error of the page's.
        const sentence = await failureShown(
            session,
            server.url("bubblesort.html"),
            null,
            null,
            /^(Error: )?Content-Security-Policy: /,
        );
        assert.match(sentence, /refused to compile the program's WebAssembly/);
    } finally {
        await server.close();
    }
}

// A start that fails in the background: compiling on the spot refused, and
// the background's instantiation failing. The failure is shown, not left
// pending.
async function startFailureCase(browser) {
    const session = await newTab(browser);
    const sentence = await failureShown(session, pageUrl, () => {
        WebAssembly.Module = function refuse() {
            throw new RangeError("compiling on the page's thread is refused");
        };
        WebAssembly.instantiate = () => Promise.reject(new Error("the instantiation failed"));
    });
    assert.equal(sentence, "The program could not run here: the instantiation failed.");
    checkQuiet(session);
}

// A report the terminal sends on its own (a focus report, ESC [ I) before any
// key: the wait goes on, and the key after it ends the run with its code.
async function reportCase(browser) {
    const session = await newTab(browser);
    const { tab } = session;
    await load(tab, pageUrl, 1, 0, null, null, [0x1b, 0x5b, 0x49]);
    await statusReads(tab, "press any key");
    await tab.waitForFunction(() => window.bubblesortRecord.keys.length === 1, {
        timeout: 10000,
        polling: 20,
    });
    await new Promise((resolve) => setTimeout(resolve, 150));
    assert.equal(
        await tab.$eval("#status", (e) => e.textContent),
        "press any key",
        "after the report",
    );
    await tab.keyboard.press("q");
    assert.equal(await statusReads(tab, /^exit status/), "exit status 113");
    checkQuiet(session);
}

// Runs the case the command line names in a fresh headless browser of the engine it names.
async function main() {
    const [engineName, what, argument] = process.argv.slice(2);
    const cases = {
        table: (browser) => tableCase(browser, Number(argument)),
        keys: keysCase,
        events: eventsCase,
        screenshot: screenshotCase,
        background_compile: backgroundCompileCase,
        reload: reloadCase,
        layout: layoutCase,
        inserted_text: insertedTextCase,
        composition: compositionCase,
        frame: frameCase,
        no_webassembly: noWebAssemblyCase,
        refused_compile: refusedCompileCase,
        start_failure: startFailureCase,
        report: reportCase,
    };
    if (
        !["chromium", "firefox"].includes(engineName) ||
        !cases[what] ||
        !pagePath ||
        !reference ||
        (what === "table" && !/^\d+$/.test(argument ?? ""))
    ) {
        console.error(
            `usage: page_test.cjs chromium|firefox ${Object.keys(cases).join("|")} [SECOND]`,
        );
        console.error("with BUBBLESORT_PAGE and BUBBLESORT_NATIVE_REFERENCE set");
        process.exit(2);
    }
    engine = engineName;
    const browser = await launch(engine);
    try {
        await cases[what](browser.browser);
    } finally {
        await browser.close();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
