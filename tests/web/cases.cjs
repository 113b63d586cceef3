// The web page's cases, one list for every engine: each case loads
// bubblesort.html through a driver and checks what a person would see and
// get, against the native program. page_test.cjs runs one case in one engine;
// puppeteer_driver.cjs drives Chromium and Firefox, webdriver_driver.cjs
// WebKit, through the same few commands:
//
//   open({ second, ms, before, firstKey, csp, host, links, screen })
//                      the page loaded anew, its clock pinned, what the program
//                      writes and reads recorded (browser.cjs's recordPage);
//                      a screen's zoom is the browser's
//   toHost(), toPage() where the commands after them go, for a framed page
//   evaluate(fn, ...args), evaluateAsync(fn, ...args), waitFor(fn, args, timeout)
//                      fn run in the page
//   addScript(source)  a script's text run in the page, beside its policy
//   touches(screen)    whether the page gets a touch screen there
//   accessibilityTree()  the browser's tree for assistive technology, or null
//   setScreen(screen)  the room changed: a resize, a device turned
//   press(key), down(key), up(key), type(text), insertText(text),
//   compose(text)      the keyboard, and text without keys
//   click(x, y), tap(x, y)  at the page's own coordinates
//   reload(second), screenshot(), inBlankPage(fn, ...args)
//   console(), requests()  what the page said and asked for
//
// A case an engine cannot drive is named in kLimits with the reason, and is
// skipped there (status 77, which CTest counts as skipped). The cases:
//   table SECOND     the table, cell for cell (character, colour, weight), as
//                    the native program's screen for SECOND, and the bytes the
//                    terminal got, as its bytes
//   keys             the exit status of each key in a table, as the native
//                    program's for its bytes
//   events           modifiers alone, clicks, resizes and a focus change leave
//                    the run waiting
//   screenshot       the three colours, found by pixels
//   background_compile  the run, where WebAssembly is compiled in the
//                    background only
//   reload           a reload is a new run, seeded anew
//   layout           on phones, tablets, desktops and small windows, upright
//                    and turned, the whole table and the line under it on the
//                    screen in the largest font that fits (without a touch
//                    screen, the width's: what is taller is scrolled to)
//   tap              on a phone or a tablet a tap brings up the keyboard and is
//                    no key
//   inserted_text    text inserted without a key ends the run with its code
//   composition      an input method's composition ends the run with its code
//   frame            in a course page's sandboxed frame: no focus taken, the
//                    host's typing kept out, a click then a key ends the run
//   no_webassembly, refused_compile, start_failure
//                    the line under the terminal says why the program cannot run
//   report           a report the terminal sends ends no wait
//   screen_reader    the table as a screen reader gets it (the accessibility
//                    tree, else the DOM's roles): rows, column and row headers
//                    and cells as the native program's rows, nothing twice
//   announcements    what live regions say over time: one polite sentence
//                    while the program waits, the exit status at the end
//   zoom             200 % and 400 % browser zoom enlarge the text 2 and 1.9
//                    times, with nothing to scroll across
//   focus            a 2 px ring of 3:1 round the terminal while it has the
//                    focus, and none without
//   keyboard         Tab and Shift+Tab leave the terminal once the run has
//                    ended, through a course page's links, framed or not
//   audit            axe-core finds nothing, waiting, ended and framed
//
// The native program's screen comes from native_reference's cells mode, the
// one reader of the program's output; the page's own screen is read from the
// cells its terminal draws. In every case the page writes no error nor
// warning to the console and makes no request but for itself.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { readFileSync, writeFileSync } = require("node:fs");
const { join } = require("node:path");
const { untilHolds } = require("./browser.cjs");
const { coloursIn, countPixels, judgeScreenshot, regionsOf } = require("./screenshot.cjs");

// What each engine's driver cannot do, and so the cases it skips, with why.
const kLimits = {
    chromium: {},
    firefox: {
        composition: "WebDriver BiDi has no input-method composition to drive",
    },
    webkit: {
        inserted_text: "WebDriver classic cannot insert text without a key",
        composition: "WebDriver classic has no input-method composition",
        tap: "WebDriver classic's touch pointer reaches WebKitGTK as a mouse, with no touch event",
        zoom:
            "WebDriver classic can neither zoom the page nor set its device pixels, and a " +
            "window of the zoomed room at one device pixel a pixel is not the zoomed page in " +
            "WebKitGTK, whose cells are whole device pixels",
        focus:
            "the MiniBrowser's window, on a display with no window manager, never has the " +
            "system's focus, and WebKit shows focus (:focus-within) only in a focused window",
    },
};

const reference = process.env.BUBBLESORT_NATIVE_REFERENCE;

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
const kSequences = execFileSync(reference || "false", ["sequences"], { encoding: "utf8" })
    .trim()
    .split("\n");
const kResetColour = Array.from(Buffer.from(kSequences[kSequences.length - 1], "hex"));

// The desktop window a case is run in unless it says otherwise.
const kDesktop = { width: 1000, height: 700, mobile: false };

// What the line under the terminal says, and a screen reader hears, while the
// program waits: with a mouse (or no pointer), and on a touch screen.
const kWaiting = "Bubble sort table above. Press any key to end.";
const kWaitingTouch = "Bubble sort table above. Tap it, then press any key to end.";

// Returns after ms milliseconds.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

// Returns the screen the native program leaves, run as nativeRun runs it,
// as the one reader of its output reads it (native_reference.cpp says how):
// its exit status and its rows, each cell a character, the colour it is
// drawn in (palette.json's; the terminal's default foreground for none) and
// whether it is bold; each row ends at its last cell that is not a space.
function nativeScreen(second, keyBytes) {
    const line = execFileSync(reference, ["cells", String(second), hexOf(keyBytes)], {
        encoding: "utf8",
    });
    const { status, rows } = JSON.parse(line);
    return {
        status,
        cells: rows.map((row) =>
            row.map(([character, foreground, bold]) => ({
                character,
                colour: foreground === null ? kDefaultForeground : kPalette[foreground],
                bold,
            })),
        ),
    };
}

// Fails unless bytes hold only text, CR, LF and the program's own colour
// sequences.
function checkSequences(bytes) {
    let rest = Buffer.from(bytes).toString("latin1");
    for (const sequence of kSequences) {
        rest = rest.split(Buffer.from(sequence, "hex").toString("latin1")).join("");
    }
    const other = /[^\r\n -~]/.exec(rest);
    assert.equal(other, null, "a byte or sequence the program does not send");
}

// Returns the text of rows of cells.
function textOf(rows) {
    return rows.map((cells) => cells.map((cell) => cell.character).join(""));
}

// The native program's run for second, ended by q: its exit status and
// bytes, its screen's cells, and the text of its rows.
function tableOf(second = 1) {
    const native = nativeRun(second, [0x71]); // q
    const screen = nativeScreen(second, [0x71]);
    assert.equal(screen.status, native.status, "the exit status, read twice");
    return { native, cells: screen.cells, rows: textOf(screen.cells) };
}

// Runs in the page: returns the terminal's rows as it shows them, each cell's
// character and the colour and weight it is drawn in, read from the DOM
// renderer's rows.
function shownCells() {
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
}

// Runs in the page: whether the terminal shows rows of text as its first rows.
function showsRows(rows) {
    const shown = [...document.querySelectorAll(".xterm-rows > div")].map((row) =>
        row.textContent.replace(/\u00a0/g, " ").trimEnd(),
    );
    return rows.every((text, i) => shown[i] === text);
}

// Waits until the terminal shows rows of text as its first rows.
async function waitForRows(driver, rows) {
    await driver.waitFor(showsRows, [rows]);
}

// Returns the line under the terminal.
function status(driver) {
    return driver.evaluate(() => document.getElementById("status").textContent);
}

// Waits until the line under the terminal reads text (a string or a RegExp),
// and returns what it reads.
async function statusReads(driver, text, timeout = 20000) {
    const pattern =
        typeof text === "string" ? `^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$` : text.source;
    try {
        await driver.waitFor(
            (source) => new RegExp(source).test(document.getElementById("status").textContent),
            [pattern],
            timeout,
        );
    } catch (error) {
        const shown = await status(driver).catch((reason) => `unreadable: ${reason.message}`);
        const { errors } = await driver.console();
        throw new Error(
            `the line under the terminal never read ${pattern}; it reads "${shown}"` +
                (errors.length > 0 ? `; the console's errors: ${errors.join(" | ")}` : ""),
            { cause: error },
        );
    }
    return status(driver);
}

// The page's record of what the program wrote and read.
function recordOf(driver) {
    return driver.evaluate(() => window.bubblesortRecord);
}

// Fails when the page wrote an error or a warning to its console or asked for
// anything but itself. browsersOwn matches the browser's own messages, which
// are not the page's.
async function checkQuiet(driver, browsersOwn = null) {
    const { errors, warnings } = await driver.console();
    const page = (texts) => texts.filter((text) => !(browsersOwn && browsersOwn.test(text)));
    assert.deepEqual(page(errors), [], "the page wrote errors to the console");
    assert.deepEqual(page(warnings), [], "the page wrote warnings to the console");
    assert.deepEqual(await driver.requests(), [], "the page made requests");
}

// Opens the page and waits until it waits for its key.
async function openPage(driver, options = {}) {
    const screen = options.screen ?? kDesktop;
    await driver.open({ screen, ...options });
    await statusReads(driver, driver.touches(screen) ? kWaitingTouch : kWaiting);
}

// Returns the box of the element the selector finds, in the page's pixels.
function boxOf(driver, selector) {
    return driver.evaluate((s) => {
        const { x, y, width, height } = document.querySelector(s).getBoundingClientRect();
        return { x, y, width, height };
    }, selector);
}

// Returns the table a screen reader should walk for the terminal's rows of
// text: the header row's words as column headers, after the corner, the
// header of the labels' column (no header is empty, and leaving a row's
// header has one to leave); each row after it its label (without the full
// stop) as the row's header and its values as cells, each { role, text }.
function readerTableOf(rows) {
    const [header, ...body] = rows.filter((row) => row.trim() !== "");
    const words = (row) => row.trim().split(/\s+/);
    return [
        [
            { role: "columnheader", text: "Pass" },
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

// The table for second, against the native program's: the bytes written (the
// table in one write, the colour reset after the key, only the program's
// sequences), the cells shown, each one's character, colour and weight as on
// the native program's screen, the text a screen reader reads, and the exit
// status.
async function tableCase(driver, second) {
    const { native, cells: expected, rows } = tableOf(second);
    assert.equal(native.status, 0x71, "the native program's exit status for q");
    const tail = native.bytes.slice(-kResetColour.length);
    assert.deepEqual(tail, kResetColour, "the native program ends with the colour reset");
    const nativeTable = native.bytes.slice(0, -kResetColour.length);
    checkSequences(native.bytes);

    // Whole seconds, as the program reads the clock: late in the second still
    // gives that second's table.
    await openPage(driver, { second, ms: 999 });
    await waitForRows(driver, rows);
    let record = await recordOf(driver);
    assert.equal(record.writes.length, 1, "the table reaches the terminal in one write");
    assert.equal(hexOf(record.writes[0]), hexOf(nativeTable), "the bytes of the table");

    const shown = await driver.evaluate(shownCells);
    for (let row = 0; row < shown.length; ++row) {
        const wanted = expected[row] ?? [];
        for (let column = 0; column < shown[row].length; ++column) {
            const cell = shown[row][column];
            const want = wanted[column] ?? { character: " ", colour: null };
            const where = `row ${row}, column ${column}`;
            assert.equal(cell.character, want.character, `the character at ${where}`);
            if (want.colour !== null) {
                assert.equal(cell.colour, want.colour, `the colour at ${where}`);
                assert.equal(
                    cell.weight,
                    want.bold ? "700" : "400",
                    `${want.bold ? "bold" : "normal intensity"} at ${where}`,
                );
            }
        }
        assert.ok(shown[row].length >= wanted.length, `row ${row} is shown whole`);
    }
    assert.ok(shown.length >= expected.length, "every row of the table is shown");

    // A screen reader reads the table as a table, made from the same rows.
    await driver
        .waitFor(readerTable, [JSON.stringify(readerTableOf(rows))], 10000)
        .catch(async (error) => {
            assert.deepEqual(
                await driver.evaluate(readerTable),
                readerTableOf(rows),
                String(error),
            );
        });

    await driver.press({ key: "q" });
    assert.equal(await statusReads(driver, /^exit status/), `exit status ${native.status}`);
    record = await recordOf(driver);
    assert.equal(record.writes.length, 2, "the colour reset, written on its own at the end");
    assert.equal(
        hexOf(record.writes.flat()),
        hexOf(native.bytes),
        "every byte, as the native program's",
    );
    await checkQuiet(driver);
}

// The program runs where the browser will not compile WebAssembly on the
// spot (as Chromium refuses, on the page's thread, modules above a size it
// sets): the page then instantiates it in the background.
async function backgroundCompileCase(driver) {
    const { native, rows } = tableOf(1);
    await openPage(driver, {
        before: {
            fn: () => {
                WebAssembly.Module = function refuse() {
                    throw new RangeError(
                        "WebAssembly.Module(): compiling on the page's thread is refused",
                    );
                };
            },
        },
    });
    await waitForRows(driver, rows);
    await driver.press({ key: "q" });
    assert.equal(await statusReads(driver, /^exit status/), `exit status ${native.status}`);
    const record = await recordOf(driver);
    assert.equal(
        hexOf(record.writes.flat()),
        hexOf(native.bytes),
        "every byte, as the native program's",
    );
    await checkQuiet(driver);
}

// A reload is a new run, seeded by the time then: loaded at second 1 and
// reloaded at second 2, the page shows second 2's table, as the native
// program does, from one write of its own, and a key then ends that run.
async function reloadCase(driver) {
    const first = tableOf(1);
    const second = tableOf(2);
    await openPage(driver);
    await waitForRows(driver, first.rows);
    await driver.reload(2);
    await statusReads(driver, kWaiting);
    await waitForRows(driver, second.rows);
    const record = await recordOf(driver);
    assert.equal(record.writes.length, 1, "the reloaded page's own one write");
    assert.equal(
        hexOf(record.writes[0]),
        hexOf(second.native.bytes.slice(0, -kResetColour.length)),
        "its bytes",
    );
    await driver.press({ key: "q" });
    assert.equal(await statusReads(driver, /^exit status/), `exit status ${second.native.status}`);
    await checkQuiet(driver);
}

// Keys (puppeteer's names; code, a key on a layout that has the character:
// a French keyboard has é on its 2 key), with the bytes the page's terminal
// sends for each and the exit status the program gives.
const kKeys = [
    { name: "a", key: { key: "a" }, bytes: "61", status: 97 },
    { name: "Z", key: { key: "Z" }, bytes: "5a", status: 90 },
    { name: "7", key: { key: "7" }, bytes: "37", status: 55 },
    { name: "Space", key: { key: " " }, bytes: "20", status: 32 },
    { name: "Enter", key: { key: "Enter" }, bytes: "0d", status: 13 },
    { name: "Escape", key: { key: "Escape" }, bytes: "1b", status: 27 },
    { name: "Backspace", key: { key: "Backspace" }, bytes: "7f", status: 8 },
    { name: "Tab", key: { key: "Tab" }, bytes: "09", status: 9 },
    { name: "Ctrl+C", key: { key: "c", modifiers: ["Control"] }, bytes: "03", status: 3 },
    { name: "ArrowUp", key: { key: "ArrowUp" }, bytes: "1b5b41", status: 0 },
    { name: "ArrowLeft", key: { key: "ArrowLeft" }, bytes: "1b5b44", status: 0 },
    { name: "F5", key: { key: "F5" }, bytes: "1b5b31357e", status: 0 },
    { name: "Delete", key: { key: "Delete" }, bytes: "1b5b337e", status: 0 },
    { name: "Alt+x", key: { key: "x", modifiers: ["Alt"] }, bytes: "1b78", status: 0 },
    { name: "é", key: { key: "é", code: "Digit2" }, bytes: "c3a9", status: 233 },
];

// Each key of the table, pressed as the first thing on a fresh page: the bytes
// the terminal sent, and the exit status shown, as the native program gives
// for those bytes.
async function keysCase(driver) {
    const failures = [];
    for (const key of kKeys) {
        await openPage(driver);
        await driver.press(key.key);
        const shown = await statusReads(driver, /^exit status/);
        const record = await recordOf(driver);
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
        await checkQuiet(driver);
    }
    assert.deepEqual(failures, [], "keys whose bytes or exit status differ");
}

// What must not end the wait: Shift, Ctrl, Alt and Meta pressed alone, clicks
// on the terminal and beside it, resizes (narrower than the table and wider),
// and the focus leaving the page and coming back. The table stays whole
// through all of it, and a key then still ends the run.
async function eventsCase(driver) {
    const { rows } = tableOf(1);
    await openPage(driver);
    await waitForRows(driver, rows);
    const stillWaiting = async (what) => {
        await sleep(150);
        assert.equal(await status(driver), kWaiting, `after ${what}`);
        const record = await recordOf(driver);
        assert.equal(record.keys.length, 0, `no key read after ${what}`);
        await waitForRows(driver, rows);
    };
    for (const modifier of ["Shift", "Control", "Alt", "Meta"]) {
        await driver.down(modifier);
        await driver.up(modifier);
        await stillWaiting(modifier);
    }
    const box = await boxOf(driver, ".xterm-screen");
    await driver.click(box.x + box.width / 2, box.y + 10);
    await stillWaiting("a click on the terminal");
    await driver.click(box.x + box.width / 2, box.y + box.height + 40);
    await stillWaiting("a click beside the terminal");
    // Narrower than the table, the terminal keeps the table's 64 columns (the
    // rows stay whole); wider, it takes the window's width. (460: WebKit's
    // window is no narrower than some 450 pixels.)
    const widths = {};
    for (const width of [460, 1600, 1000]) {
        await driver.setScreen({ width, height: 700, mobile: false });
        await stillWaiting(`a resize to ${width} pixels`);
        widths[width] = await driver.evaluate(
            () => document.querySelector(".xterm-screen").getBoundingClientRect().width,
        );
    }
    assert.ok(widths[1600] > widths[1000] && widths[1000] > widths[460], JSON.stringify(widths));
    await driver.evaluate(() => {
        document.activeElement.blur();
        window.dispatchEvent(new Event("blur"));
        window.dispatchEvent(new Event("focus"));
    });
    await stillWaiting("the focus leaving and coming back");
    await driver.press({ key: "x" });
    assert.equal(await statusReads(driver, /^exit status/), "exit status 120");
    await checkQuiet(driver);
}

// The screenshot of a 700 by 530 viewport, read by its pixels: the colours
// the native bytes give the header and the labels, the starting row's values
// and a pass row's, each alone on black, black to the terminal's edges
// (screenshot.cjs). The picture is kept as web-screenshot-ENGINE.png in the
// working directory (the README's docs/web.png is Chromium's).
async function screenshotCase(driver) {
    const { cells: expected, rows } = tableOf(1);
    await openPage(driver, { screen: { width: 700, height: 530, mobile: false } });
    await waitForRows(driver, rows);
    const { png, scale } = await driver.screenshot();
    writeFileSync(`web-screenshot-${driver.engine}.png`, png);
    const regions = await driver.evaluate(regionsOf);
    const colours = [expected[0][4].colour, expected[1][4].colour, expected[2][4].colour];
    await checkQuiet(driver);
    const counts = countPixels(
        await driver.inBlankPage(coloursIn, png.toString("base64"), regions, scale),
        colours,
    );
    console.log(JSON.stringify(counts));
    judgeScreenshot(counts, colours);
}

// Runs in the page: returns how it lays itself out: the room (the layout
// viewport), what the document would scroll, the terminal's drawn box, every
// row of the table and the line under it, the font size, and the box of the
// terminal's element, which clips.
function layoutIn(rows) {
    const page = document.documentElement;
    const box = (element) => element.getBoundingClientRect().toJSON();
    const rowElements = [...document.querySelectorAll(".xterm-rows > div")].slice(0, rows);
    return {
        width: page.clientWidth,
        height: page.clientHeight,
        scrolled: window.scrollY,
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
}

// Fails unless the page, as it is laid out now, shows the whole table and the
// line under it in the largest font that fits: 16 px, or the table's 64
// columns filling the width to within 15 %, or, where the cells are whole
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
    const cell = tableWidth / 64;
    const fills =
        tableWidth >= layout.width * 0.85 ||
        (touch && layout.status.bottom >= layout.height * 0.9) ||
        (Number.isInteger(cell) && (cell + 1) * 64 > layout.width - 24);
    assert.ok(
        layout.fontSize === 16 || fills,
        `${where}: ${layout.fontSize} px is the largest that fits (the table ${tableWidth} px ` +
            `wide, the line under it ending at ${layout.status.bottom} px)`,
    );
    console.log(`${where}: ${layout.fontSize} px`);
}

// The screens of phones held upright and sideways, tablets, desktops and
// small windows.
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
    { name: "window 480x400", width: 480, height: 400, mobile: false },
    { name: "window 600x1000", width: 600, height: 1000, mobile: false },
];

// Every screen, loaded at that size and then turned (its width and height
// swapped): the whole table and the line under it fit; the key after it
// ends the run.
async function layoutCase(driver) {
    const { native, rows } = tableOf(1);
    for (const screen of kScreens) {
        await openPage(driver, { screen });
        await waitForRows(driver, rows);
        const touch = driver.touches(screen);
        await untilHolds(() => checkWhole(driver, screen.name, rows, touch));
        const turned = { ...screen, width: screen.height, height: screen.width };
        await driver.setScreen(turned);
        await driver.waitFor((w) => window.innerWidth === w, [turned.width]);
        await untilHolds(() => checkWhole(driver, `${screen.name} turned`, rows, touch));
        await driver.press({ key: "q" });
        assert.equal(
            await statusReads(driver, /^exit status/),
            `exit status ${native.status}`,
            screen.name,
        );
        await checkQuiet(driver);
    }
}

// On each phone and tablet, a tap on the table focuses the terminal's field,
// at 16 px (no zoom in iOS), and leaves the run waiting; the key after it
// ends the run.
async function tapCase(driver) {
    const { native, rows } = tableOf(1);
    for (const screen of kScreens.filter((s) => s.mobile)) {
        await openPage(driver, { screen });
        await waitForRows(driver, rows);
        await driver.evaluate(() => document.activeElement.blur());
        const box = await boxOf(driver, ".xterm-screen");
        await driver.tap(box.x + box.width / 2, box.y + box.height / 2);
        const field = await driver.evaluate(() => ({
            focused: document.activeElement?.classList.contains("xterm-helper-textarea") ?? false,
            fontSize: parseFloat(
                getComputedStyle(document.querySelector(".xterm-helper-textarea")).fontSize,
            ),
        }));
        assert.ok(field.focused, `${screen.name}: a tap focuses the terminal's field`);
        assert.ok(field.fontSize >= 16, `${screen.name}: the field's font is ${field.fontSize} px`);
        await sleep(100);
        assert.equal((await recordOf(driver)).keys.length, 0, `${screen.name}: a tap is no key`);
        await driver.press({ key: "q" });
        assert.equal(
            await statusReads(driver, /^exit status/),
            `exit status ${native.status}`,
            screen.name,
        );
        await checkQuiet(driver);
    }
}

// Characters inserted as text with no key event, as an on-screen keyboard,
// dictation or a character picker inserts them: each ends the run with the
// native program's code for its bytes.
const kInserted = [
    { name: "a", text: "a", status: 97 },
    { name: "é", text: "é", status: 233 },
    { name: "ß", text: "ß", status: 223 },
    { name: "an emoji", text: "\u{1f600}", status: 0 },
];
async function insertedTextCase(driver) {
    const failures = [];
    for (const character of kInserted) {
        await openPage(driver);
        await driver.insertText(character.text);
        const shown = await statusReads(driver, /^exit status/);
        const record = await recordOf(driver);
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
        await checkQuiet(driver);
    }
    assert.deepEqual(failures, [], "inserted characters whose bytes or exit status differ");
}

// An input method's composition (as a dead key or a Japanese input method
// makes one), committed: the committed character ends the run, with the
// native program's code for its bytes; the composition before it does not.
async function compositionCase(driver) {
    await openPage(driver);
    await driver.compose("´");
    await sleep(150);
    assert.equal(await status(driver), kWaiting, "during the composition");
    await driver.insertText("é");
    const native = nativeRun(1, [0xc3, 0xa9]);
    assert.equal(await statusReads(driver, /^exit status/), `exit status ${native.status}`);
    assert.equal(native.status, 233);
    assert.deepEqual((await recordOf(driver)).keys, [[0xc3, 0xa9]], "one key, the committed é");
    await checkQuiet(driver);
}

// In a course page's frame, sandboxed as a teacher frames it: the framed page
// takes no focus of its own at load, the host's text field keeps it, what is
// typed there stays there and ends no wait, the table fits the frame; a click
// into the frame, then a key, ends the run.
async function frameCase(driver) {
    const { native, rows } = tableOf(1);
    await openPage(driver, { host: true });
    await waitForRows(driver, rows);
    assert.equal(
        await driver.evaluate(() => document.activeElement === document.body),
        true,
        "the framed page focuses nothing of its own at load",
    );
    await driver.toHost();
    assert.equal(
        await driver.evaluate(() => document.activeElement.id),
        "notes",
        "the host's field keeps the focus",
    );
    // A click on the field the focus is in, as a person's before typing
    // (WebDriver classic's keys go nowhere once its commands have been to the
    // frame, until a click picks a frame again).
    const notes = await boxOf(driver, "#notes");
    await driver.click(notes.x + notes.width / 2, notes.y + notes.height / 2);
    await driver.type("no key");
    await sleep(150);
    assert.equal(
        await driver.evaluate(() => document.getElementById("notes").value),
        "no key",
        "the host's typing stays in the host",
    );
    await driver.toPage();
    assert.equal(await status(driver), kWaiting, "after the host's typing");
    assert.equal((await recordOf(driver)).keys.length, 0, "no key read");
    await untilHolds(() => checkWhole(driver, "in the frame", rows));
    await keyIntoFrame(driver, native.status);
}

// Clicks into the host page's frame of the page, as a learner does before
// typing, and ends the run with a key there, which gives status.
async function keyIntoFrame(driver, status) {
    await driver.toHost();
    // A window the browser never focused (WebKit's, on a display with no
    // window manager) has no document with the focus.
    const windowFocused = await driver.evaluate(() => document.hasFocus());
    const frame = await boxOf(driver, "iframe");
    await driver.click(frame.x + frame.width / 2, frame.y + 40);
    // The frame's document may live in a process of its own: the focus
    // reaches it a moment after the click, as a person's key would.
    await driver.toPage();
    await driver.waitFor(
        (focused) =>
            (document.hasFocus() || !focused) &&
            document.activeElement?.classList.contains("xterm-helper-textarea"),
        [windowFocused],
    );
    await driver.press({ key: "q" });
    assert.equal(await statusReads(driver, /^exit status/), `exit status ${status}`);
    await checkQuiet(driver);
}

// In a course page's frame that is hidden at load (a closed tab, a collapsed
// section), where the terminal has no room to be measured in: the program
// still runs to its key wait, and once the frame is shown the table is drawn
// whole, fitted to the frame.
async function hiddenFrameCase(driver) {
    const { rows } = tableOf(1);
    await openPage(driver, { host: true, hidden: true });
    assert.equal((await recordOf(driver)).writes.length, 1, "the table, in one write");
    await driver.toHost();
    await driver.evaluate(() => {
        document.querySelector("iframe").style.display = "block";
    });
    await driver.toPage();
    await waitForRows(driver, rows);
    await untilHolds(() => checkWhole(driver, "in the frame once shown", rows));
    assert.equal(await status(driver), kWaiting, "still waiting for its key");
    await checkQuiet(driver);
}

// Waits until the page, loaded with options (before run ahead of its
// scripts), says in one sentence why the program cannot run; returns the
// sentence, once it is plain that no error nor warning reached the console.
// browsersOwn matches the browser's own console messages, which are not the
// page's.
async function failureShown(driver, options, browsersOwn = null) {
    await driver.open({ screen: kDesktop, ...options });
    const sentence = await statusReads(driver, /^(This|The) .*\.$/);
    await sleep(200);
    await checkQuiet(driver, browsersOwn);
    return sentence;
}

// WebAssembly turned off, as a browser's lockdown or enhanced-security mode
// turns it off: the page has no WebAssembly object. The page says so itself,
// without asking Emscripten's script to start (which would warn of it on the
// console and fail on the missing object).
async function noWebAssemblyCase(driver) {
    const sentence = await failureShown(driver, {
        before: {
            fn: () => {
                delete globalThis.WebAssembly;
            },
        },
    });
    assert.equal(sentence, "This page needs WebAssembly, which this browser has turned off.");
}

// WebAssembly's compiling refused by a security policy: the page served with
// a Content-Security-Policy header that allows its scripts but not the
// compiling ('wasm-unsafe-eval'), which the browser enforces beside the
// page's own. The browser's own report of the refusal is no error of the
// page's.
async function refusedCompileCase(driver) {
    const sentence = await failureShown(
        driver,
        { csp: "script-src 'unsafe-inline'" },
        /^(Error: )?Content-Security-Policy: /,
    );
    assert.match(sentence, /refused to compile the program's WebAssembly/);
}

// A start that fails in the background: compiling on the spot refused, and
// the background's instantiation failing. The failure is shown, not left
// pending.
async function startFailureCase(driver) {
    const sentence = await failureShown(driver, {
        before: {
            fn: () => {
                WebAssembly.Module = function refuse() {
                    throw new RangeError("compiling on the page's thread is refused");
                };
                WebAssembly.instantiate = () =>
                    Promise.reject(new Error("the instantiation failed"));
            },
        },
    });
    assert.equal(sentence, "The program could not run here: the instantiation failed.");
}

// A report the terminal sends on its own (a focus report, ESC [ I) before any
// key: the wait goes on, and the key after it ends the run with its code.
async function reportCase(driver) {
    await openPage(driver, { firstKey: [0x1b, 0x5b, 0x49] });
    await driver.waitFor(() => window.bubblesortRecord.keys.length === 1, [], 10000);
    await sleep(150);
    assert.equal(await status(driver), kWaiting, "after the report");
    await driver.press({ key: "q" });
    assert.equal(await statusReads(driver, /^exit status/), "exit status 113");
    await checkQuiet(driver);
}

// The table as a screen reader is given it, against the native program's
// rows: read from the browser's accessibility tree where its driver gives
// one (Chromium's), else by the DOM's roles. The tree holds one table, whose
// rows are the native rows (readerTableOf); beside it only the heading, the
// terminal's field and the line under it, so that no digit of the table is
// read twice (the terminal's own rows are hidden from it); the page's main
// landmark is named.
async function screenReaderCase(driver) {
    const { rows } = tableOf(1);
    const wanted = readerTableOf(rows);
    await openPage(driver);
    await waitForRows(driver, rows);
    await driver.waitFor(readerTable, [JSON.stringify(wanted)]);
    // What the page brings up to date a moment after drawing has done so.
    await sleep(1000);
    const tree = await driver.accessibilityTree();
    if (tree === null) {
        console.log(`${driver.engine}: no accessibility tree from the driver; the DOM's roles`);
        const outside = await driver.evaluate(() => {
            const hidden = (element) =>
                element.closest("[aria-hidden=true], table, .unseen, script, style, noscript");
            const texts = [];
            const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                if (!hidden(node.parentElement) && node.textContent.trim() !== "") {
                    texts.push(node.textContent.trim());
                }
            }
            const main = document.querySelector("main");
            const roles = [...document.querySelectorAll("[role]")]
                .filter((element) => !hidden(element))
                .map((element) => element.getAttribute("role"))
                .filter((role) => !["presentation", "none"].includes(role));
            return {
                roles,
                texts: texts.filter((text) => !text.startsWith("The bubble sort demonstration")),
                main: main.getAttribute("aria-label") ?? main.getAttribute("aria-labelledby"),
                heading: document.querySelector("h1")?.textContent,
                field: document.querySelector(".xterm-helper-textarea").getAttribute("aria-label"),
            };
        });
        assert.deepEqual(
            outside.texts,
            [kWaiting],
            "the only text outside the table and hidden rows",
        );
        assert.deepEqual(outside.roles, [], "no roles of its own outside the table");
        assert.equal(outside.heading, "Bubble sort");
        assert.ok(outside.main, "the main landmark is named");
        assert.equal(outside.field, "Terminal input");
        await checkQuiet(driver);
        return;
    }
    const tables = [];
    const others = [];
    const walk = (node) => {
        if (node.role === "table" || node.role === "grid") {
            tables.push(node);
            return;
        }
        if (!["generic", "none", "InlineTextBox"].includes(node.role)) {
            others.push(`${node.role} ${node.name}`);
        }
        node.children.forEach(walk);
    };
    walk(tree);
    assert.equal(tables.length, 1, "one table in the accessibility tree");
    const shown = [];
    const cellsOfRow = (node) =>
        node.children.flatMap((child) =>
            ["cell", "gridcell", "columnheader", "rowheader"].includes(child.role)
                ? [{ role: child.role === "gridcell" ? "cell" : child.role, text: child.name }]
                : cellsOfRow(child),
        );
    const rowsOf = (node) =>
        node.children.forEach((child) =>
            child.role === "row" ? shown.push(cellsOfRow(child)) : rowsOf(child),
        );
    rowsOf(tables[0]);
    assert.deepEqual(shown, wanted, "the table's rows, headers and cells");
    assert.deepEqual(
        others.sort(),
        [
            "RootWebArea bubblesort",
            "main Bubble sort",
            "heading Bubble sort",
            "StaticText Bubble sort",
            "textbox Terminal input",
            "paragraph ",
            `StaticText ${kWaiting}`,
        ].sort(),
        "what the tree holds beside the table",
    );
    await checkQuiet(driver);
}

// Runs in the page before its scripts: records, in window.bubblesortSpoken,
// every change made to a live region's text (an element with aria-live, or
// the role of alert, status or log, and what is inside one), as a screen
// reader hears each change, even to the same text: the milliseconds since
// the navigation, the region's politeness and its text.
function recordSpoken() {
    const spoken = [];
    window.bubblesortSpoken = spoken;
    // The live region's text when the document has loaded, and when that was.
    window.addEventListener("load", () => {
        window.bubblesortAtLoad = {
            ms: performance.now(),
            text: document.getElementById("status")?.textContent ?? null,
        };
    });
    const kRegions = "[aria-live], [role=alert], [role=status], [role=log]";
    const politeness = (element) =>
        element.getAttribute("aria-live") ??
        { alert: "assertive", status: "polite", log: "polite" }[element.getAttribute("role")] ??
        null;
    new MutationObserver((mutations) => {
        const changed = new Set();
        for (const mutation of mutations) {
            const node = mutation.target;
            const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
            const region = element?.closest(kRegions);
            if (region && mutation.type !== "attributes") {
                changed.add(region);
            }
        }
        for (const region of changed) {
            const live = politeness(region);
            const text = region.textContent.trim();
            if (live !== "off" && text !== "") {
                spoken.push({ ms: Math.round(performance.now()), live, text });
            }
        }
    }).observe(document, { subtree: true, childList: true, characterData: true });
}

// What a screen reader is told as the page runs, over time: the line under
// the terminal in the page and empty when the document has loaded (a change
// before would be taken, in Firefox, for its first text, and not read out);
// one polite announcement after that, the sentence the line under the
// terminal shows, while the program waits (on a touch screen, to tap first), once though it reads a
// report before the key (in Chromium, which can insert one); nothing else in the two
// seconds after it; after the key, the exit status, once; never an
// assertive one, and the line under the terminal the only live region.
async function announcementsCase(driver) {
    const screens = [kDesktop, { width: 390, height: 844, mobile: true }].filter(
        (screen) => !screen.mobile || driver.touches(screen),
    );
    for (const screen of screens) {
        const waiting = driver.touches(screen) ? kWaitingTouch : kWaiting;
        await openPage(driver, { screen, before: { fn: recordSpoken } });
        if (driver.engine === "chromium") {
            // A focus report inserted as the terminal's text (Chromium's
            // insertion alone takes more than one character): no key, so the
            // program waits again, and the sentence is not said again.
            await driver.insertText("\x1b[I");
            await driver.waitFor(() => window.bubblesortRecord.keys.length === 1);
        }
        await sleep(2000);
        const before = await driver.evaluate(() => window.bubblesortSpoken);
        await driver.press({ key: "q" });
        await statusReads(driver, "exit status 113");
        await sleep(1000);
        const spoken = await driver.evaluate(() => window.bubblesortSpoken);
        const regions = await driver.evaluate(() =>
            [
                ...document.querySelectorAll(
                    "[aria-live], [role=alert], [role=status], [role=log]",
                ),
            ].map((region) => region.id),
        );
        console.log(JSON.stringify(spoken));
        assert.deepEqual(regions, ["status"], "the line under the terminal is the one live region");
        assert.deepEqual(
            spoken.map(({ live, text }) => ({ live, text })),
            [
                { live: "polite", text: waiting },
                { live: "polite", text: "exit status 113" },
            ],
            `what is announced (${screen.width}x${screen.height})`,
        );
        assert.equal(before.length, 1, "one announcement while the program waits");
        const atLoad = await driver.evaluate(() => window.bubblesortAtLoad);
        assert.equal(atLoad?.text, "", "the line under the terminal, empty at load");
        assert.ok(spoken[0].ms > atLoad.ms, "the sentence said after the load");
        await checkQuiet(driver);
    }
}

// The browser's zoom, at 200 % and 400 % of a 1280 by 800 window: the room
// that leaves (640 by 400, 320 by 200), at two and four device pixels a pixel
// where the driver sets them. The text's size on the screen (the font times
// the zoom) is at least twice that at 100 % at 200 %, and 1.9 times at 400 %;
// the line under the terminal grows with it; nothing is to scroll across,
// every row whole within the width (a table taller than the window is
// scrolled to, down).
async function zoomCase(driver) {
    const { rows } = tableOf(1);
    const sizes = {};
    for (const zoom of [1, 2, 4]) {
        const screen = { width: 1280 / zoom, height: 800 / zoom, mobile: false, zoom };
        await openPage(driver, { screen });
        await waitForRows(driver, rows);
        await untilHolds(() => checkWhole(driver, `${zoom * 100} %`, rows));
        const font = await driver.evaluate(() => ({
            table: parseFloat(getComputedStyle(document.querySelector(".xterm-rows")).fontSize),
            status: parseFloat(getComputedStyle(document.getElementById("status")).fontSize),
        }));
        sizes[zoom] = { table: font.table * zoom, status: font.status * zoom };
        await checkQuiet(driver);
    }
    console.log(JSON.stringify(sizes));
    const ratio = (zoom, what) => sizes[zoom][what] / sizes[1][what];
    assert.ok(ratio(2, "table") >= 2, `200 %: the table's text ${ratio(2, "table")} times`);
    assert.ok(ratio(4, "table") >= 1.9, `400 %: the table's text ${ratio(4, "table")} times`);
    assert.ok(ratio(2, "status") >= 2 && ratio(4, "status") >= 4, "the line under it");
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

// The focus, seen: while the terminal's field has the focus, a ring 2 px
// thick round the terminal's box, every pixel of it at least 3:1 against the
// black round it, drawn (nothing covers it); without the focus, none.
async function focusCase(driver) {
    const { rows } = tableOf(1);
    const rings = [];
    for (const focused of [true, false]) {
        await openPage(driver, { screen: { width: 700, height: 530, mobile: false } });
        await waitForRows(driver, rows);
        if (!focused) {
            await driver.evaluate(() => document.activeElement.blur());
        }
        assert.equal(
            await driver.evaluate(() =>
                document.activeElement.classList.contains("xterm-helper-textarea"),
            ),
            focused,
        );

        const box = await boxOf(driver, "#terminal");
        const { png, scale } = await driver.screenshot();
        // The 2 px just outside the box, on each side, less the corners.
        const regions = [
            ["top", { x: box.x, y: box.y - 2, width: box.width, height: 2 }],
            ["bottom", { x: box.x, y: box.y + box.height, width: box.width, height: 2 }],
            ["left", { x: box.x - 2, y: box.y, width: 2, height: box.height }],
            ["right", { x: box.x + box.width, y: box.y, width: 2, height: box.height }],
        ];
        await checkQuiet(driver);
        rings.push(
            countContrasting(
                await driver.inBlankPage(coloursIn, png.toString("base64"), regions, scale),
            ),
        );
    }
    console.log(JSON.stringify(rings));
    for (const [side, { contrasting, all }] of Object.entries(rings[0])) {
        assert.ok(
            contrasting >= all * 0.95,
            `focused: the ring's ${side}, ${contrasting} of ${all}`,
        );
    }
    for (const [side, { contrasting }] of Object.entries(rings[1])) {
        assert.equal(contrasting, 0, `unfocused: no ring at its ${side}`);
    }
}

// Runs in the page before its scripts: records, in window.bubblesortTabs,
// for each Tab pressed in the page, whether the page kept it from the
// browser (its default prevented, as the browser's focus sees it).
function recordTabs() {
    const tabs = [];
    window.bubblesortTabs = tabs;
    // Read once the key's event has been handled (the terminal stops it
    // from going further up when it keeps it).
    window.addEventListener(
        "keydown",
        (event) => {
            // WebKitGTK names the key of Shift+Tab "Unidentified".
            if (event.key === "Tab" || event.code === "Tab") {
                setTimeout(() =>
                    tabs.push({ shift: event.shiftKey, kept: event.defaultPrevented }),
                );
            }
        },
        true,
    );
}

// From a course page with a link before the frame and one after it, the
// keyboard alone: Tab from the first link into the page's terminal; Tab then
// ends the run (exit status 9) as any key does, and the page keeps it; once
// the run has ended, Tab goes to the browser, which moves on to the link
// after the frame, and Shift+Tab, from there, back into the terminal and on
// to the link before it, no key reaching the program. And the page alone:
// Tab ends the run, kept, and Shift+Tab after it is the browser's.
async function keyboardCase(driver) {
    const inField = () => document.activeElement?.classList.contains("xterm-helper-textarea");
    const tabs = () => driver.evaluate(() => window.bubblesortTabs);
    await openPage(driver, { host: true, links: true, before: { fn: recordTabs } });
    await driver.toHost();
    const before = await boxOf(driver, "#before");
    // The link the learner starts from: clicked, and focused (a click leaves
    // a link without the focus in some engines).
    await driver.click(before.x + 2, before.y + before.height / 2);
    await driver.evaluate(() => document.getElementById("before").focus());
    await driver.press({ key: "Tab" });
    await driver.toPage();
    await driver.waitFor(inField);
    await driver.press({ key: "Tab" });
    assert.equal(await statusReads(driver, /^exit status/), "exit status 9", "Tab ends the run");
    await driver.press({ key: "Tab" });
    await driver.toHost();
    await driver.waitFor(() => document.activeElement.id === "after");
    await driver.press({ key: "Tab", modifiers: ["Shift"] });
    await driver.waitFor(() => document.activeElement.tagName === "IFRAME");
    await driver.toPage();
    await driver.waitFor(inField);
    await driver.press({ key: "Tab", modifiers: ["Shift"] });
    await driver.toHost();
    await driver.waitFor(() => document.activeElement.id === "before");
    await driver.toPage();
    const kept = [
        { shift: false, kept: true },
        { shift: false, kept: false },
        { shift: true, kept: false },
    ];
    await driver.waitFor((count) => window.bubblesortTabs.length >= count, [kept.length]);
    assert.deepEqual(await tabs(), kept, "the Tabs the framed page kept");
    assert.equal((await recordOf(driver)).keys.length, 1, "one key read, the first Tab");
    await checkQuiet(driver);

    await openPage(driver, { before: { fn: recordTabs } });
    assert.ok(await driver.evaluate(inField), "the terminal has the focus");
    await driver.press({ key: "Tab" });
    await statusReads(driver, "exit status 9");
    await driver.press({ key: "Tab", modifiers: ["Shift"] });
    await driver.waitFor(() => window.bubblesortTabs.length >= 2);
    assert.deepEqual(
        await tabs(),
        [
            { shift: false, kept: true },
            { shift: true, kept: false },
        ],
        "the Tabs the page kept",
    );
    await checkQuiet(driver);
}

// axe-core's audit (WCAG 2.0, 2.1 and 2.2 A and AA, and its best practice),
// of the page and of every frame within, as axe's own runners do it: a
// partial run in each document, finished in the top one. Returns each
// violation as "rule: the elements".
const kAudit = {
    runOnly: {
        type: "tag",
        values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"],
    },
};
async function audit(driver, framed) {
    const source = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
    const partial = (options) =>
        window.axe.runPartial(document, options).then((r) => JSON.stringify(r));
    const partials = [];
    const places = framed ? ["toPage", "toHost"] : ["toPage"];
    for (const place of places) {
        await driver[place]();
        await driver.addScript(source);
        partials.push(JSON.parse(await driver.evaluateAsync(partial, kAudit)));
    }
    // The top document's partial first, then its frame's.
    partials.reverse();
    const violations = await driver.evaluateAsync(
        (all, options) =>
            window.axe
                .finishRun(all, options)
                .then((result) =>
                    result.violations.map(
                        (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
                    ),
                ),
        partials,
        kAudit,
    );
    await driver.toPage();
    return violations;
}

// No violation of axe-core's rules while the program waits, once the run has
// ended, and in a course page's frame (whose own main landmark is beside the
// page's).
async function auditCase(driver) {
    await openPage(driver);
    await waitForRows(driver, tableOf(1).rows);
    assert.deepEqual(await audit(driver, false), [], "waiting");
    await driver.press({ key: "q" });
    await statusReads(driver, "exit status 113");
    assert.deepEqual(await audit(driver, false), [], "ended");
    await openPage(driver, { host: true, links: true });
    await waitForRows(driver, tableOf(1).rows);
    assert.deepEqual(await audit(driver, true), [], "framed");
    await checkQuiet(driver);
}

// Every case by name; table takes the second.
const kCases = {
    table: tableCase,
    keys: keysCase,
    events: eventsCase,
    screenshot: screenshotCase,
    background_compile: backgroundCompileCase,
    reload: reloadCase,
    layout: layoutCase,
    tap: tapCase,
    inserted_text: insertedTextCase,
    composition: compositionCase,
    frame: frameCase,
    hidden_frame: hiddenFrameCase,
    no_webassembly: noWebAssemblyCase,
    refused_compile: refusedCompileCase,
    start_failure: startFailureCase,
    report: reportCase,
    screen_reader: screenReaderCase,
    announcements: announcementsCase,
    zoom: zoomCase,
    focus: focusCase,
    keyboard: keyboardCase,
    audit: auditCase,
};

module.exports = { kCases, kLimits };
