// The page under a real screen reader: Orca on a desktop of the test's own
// (desktop.cjs), the browser on its display, and what Orca speaks, as
// speech-dispatcher is given it, against the native program's table:
//
//   node orca_test.cjs ENGINE
//
// ENGINE is chromium or firefox (started by puppeteer-core, with a window, so
// that their accessibility reaches the AT-SPI bus) or webkit. The page's
// clock is pinned to second 1; BUBBLESORT_PAGE names the page,
// BUBBLESORT_NATIVE_REFERENCE the tool that runs the native program, and
// BUBBLESORT_ORCA_LOGS a directory where a failed run's speech and Orca's
// debug log are kept. What Orca must say, in order:
//   - at load, once, the sentence the line under the terminal shows while the
//     program waits, after the terminal's field has been announced;
//   - after a key, "exit status N" once, N the native program's for that key;
//   - after the end, in browse mode, with Orca's own table commands: the
//     table's size, on entering it; then, walking every cell from the row
//     header of the first row on, across each row and down at its end, each
//     column's header on moving across (the first column's too, from the row
//     header), each row's header on moving down, and each cell's value.
// A structural check of the AT-SPI tree (atspi_table.py: the table's roles,
// headers and cells, against the same rows) runs beside it.
"use strict";
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const { join } = require("node:path");
const { pathToFileURL } = require("node:url");
const { launch, load } = require("../browser.cjs");
const { nativeRun } = require("../native.cjs");
const { kCorner, readerTableOf } = require("../reader_table.cjs");
const { endWithParent, startDesktop, startInNamespace } = require("./desktop.cjs");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the line under the terminal says while the program waits, with a
// keyboard (the desktop here has no touch screen).
const kWaiting = "Bubble sort table above. Press any key to end.";
const kSecond = 1;
const kKey = { xdotool: "q", bytes: [0x71] };

// What Orca cannot read, and why: those engines are skipped.
const kLimits = {
    webkit:
        "Orca 43 reads WebKitGTK with its WebKitGtk toolkit script, built on its default " +
        "script and not on its web one: no live region is read and there is no browse mode, " +
        "so in the MiniBrowser it says the terminal's field, but neither the sentence nor the " +
        "exit status, and Insert+A does nothing",
};

// Where an engine leaves Orca without the first column's header on moving
// from a row header into it, and why; there the test holds the engine to
// saying the value alone, so that a change is seen.
const kFirstColumnUnsaid = {
    chromium:
        "Chromium gives a header cell no header cells of its own over AT-SPI (its " +
        "columnHeaderCells and rowHeaderCells are empty for a row or column header), and Orca " +
        "says a new column's header only when the cell it leaves has headers; a row label made " +
        "a plain cell gets the corner as its header, but then no cell has a row header, and " +
        "moving down says none",
};

// Returns the native program's exit status for the key and its table as a
// screen reader should walk it (reader_table.cjs's, from the native cells
// split by the screen model's columns): { status, headers (the column
// headers, after the corner), rows: [{ label, values }] }.
function nativeTable() {
    const { status, cells } = nativeRun(kSecond, kKey.bytes);
    const [header, ...body] = readerTableOf(cells);
    assert.deepEqual(header[0], { role: "columnheader", text: kCorner }, "the corner");
    return {
        status,
        headers: header.slice(1).map((cell) => cell.text),
        rows: body.map(([label, ...values]) => ({
            label: label.text,
            values: values.map((value) => value.text),
        })),
    };
}

// What Orca speaks, read from the desktop's file: lines since a mark.
class Speech {
    constructor(desktop) {
        this.desktop = desktop;
        this.mark = 0;
    }

    // The lines spoken since the mark, their final full stops left out.
    since() {
        return this.desktop
            .spoken()
            .slice(this.mark)
            .map((line) => line.trim().replace(/\.$/, ""));
    }

    // Moves the mark past everything spoken so far.
    skip() {
        this.mark = this.desktop.spoken().length;
    }

    // Waits until a line since the mark matches (a string, whole but for its
    // final full stop, or a
    // RegExp); returns the lines since the mark up to and with it, and moves
    // the mark past it.
    async until(wanted, timeoutMs = 30000) {
        const matches = (line) =>
            typeof wanted === "string" ? line === wanted.replace(/\.$/, "") : wanted.test(line);
        const deadline = Date.now() + timeoutMs;
        for (;;) {
            const lines = this.since();
            const at = lines.findIndex(matches);
            if (at >= 0) {
                this.mark += at + 1;
                return lines.slice(0, at + 1);
            }
            if (Date.now() > deadline) {
                throw new Error(
                    `Orca never said "${wanted}" within ${timeoutMs} ms; it said: ${JSON.stringify(lines)}`,
                );
            }
            await sleep(50);
        }
    }

    // Waits until nothing new has been spoken for quietMs (within timeoutMs).
    async settle(quietMs = 2000, timeoutMs = 20000) {
        const deadline = Date.now() + timeoutMs;
        let count = this.desktop.spoken().length;
        let since = Date.now();
        while (Date.now() - since < quietMs && Date.now() < deadline) {
            await sleep(100);
            const now = this.desktop.spoken().length;
            if (now !== count) {
                count = now;
                since = Date.now();
            }
        }
    }
}

// Gives the browser's window the display's keyboard focus (the display has
// no window manager to give it).
function focusWindow(desktop) {
    const found = spawnSync(
        "xdotool",
        ["search", "--sync", "--onlyvisible", "--name", "bubblesort|about:blank|Mozilla|Chromium"],
        { env: desktop.env, encoding: "utf8", timeout: 30000 },
    );
    const window = found.stdout.trim().split("\n").pop();
    assert.ok(window, `no browser window on the display: ${found.stderr}`);
    spawnSync("xdotool", ["windowfocus", "--sync", window], { env: desktop.env, timeout: 20000 });
}

// The walk through the table with Orca's table commands, each step
// { key, row, column, what } with what the words Orca must say on the way
// in (before the cell's coordinates); row and column from 0, the header row
// and the row headers' column included.
function walkOf(table, engine) {
    const steps = [];
    const columns = table.headers.length; // the values' columns, 1 to this
    const valueAt = (row, column) => table.rows[row - 1].values[column - 1];
    // From the corner down to the first row's header.
    steps.push({ key: "alt+shift+Down", row: 1, column: 0, what: [table.rows[0].label] });
    let column = 0;
    for (let row = 1; row <= table.rows.length; ++row) {
        const rightward = row % 2 === 1;
        if (row > 1) {
            steps.push({
                key: "alt+shift+Down",
                row,
                column,
                what: [table.rows[row - 1].label, valueAt(row, column)],
            });
        }
        for (;;) {
            const next = rightward ? column + 1 : column - 1;
            if (next < 1 || next > columns) {
                break;
            }
            column = next;
            if (row === 1 && column === 1 && kFirstColumnUnsaid[engine]) {
                steps.push({
                    key: "alt+shift+Right",
                    row,
                    column,
                    what: [valueAt(row, column)],
                });
                continue;
            }
            steps.push({
                key: rightward ? "alt+shift+Right" : "alt+shift+Left",
                row,
                column,
                what: [table.headers[column - 1], valueAt(row, column)],
            });
        }
    }
    return steps;
}

async function orcaCase(engine) {
    const table = nativeTable();
    const desktop = await startDesktop(process.env.BUBBLESORT_ORCA_ROOT);
    let browser = null;
    let passed = false;
    try {
        const speech = new Speech(desktop);
        browser = await launch(engine, {
            desktop: desktop.env,
            profiles: process.env.BUBBLESORT_ORCA_ROOT,
        });
        const tab = await browser.browser.newPage();
        focusWindow(desktop);
        await speech.settle(1500);
        speech.skip();

        // At load: the sentence, once, after the terminal's field.
        await load(tab, pathToFileURL(process.env.BUBBLESORT_PAGE).href, kSecond);
        await speech.until(kWaiting, 60000);
        await speech.settle(3000);
        const atLoad = desktop.spoken();
        console.log(`at load: ${JSON.stringify(atLoad)}`);
        const said = atLoad.map((line) => line.trim().replace(/\.$/, ""));
        assert.equal(
            said.filter((line) => line === kWaiting.replace(/\.$/, "")).length,
            1,
            "the sentence said once at load",
        );
        const field = said.findIndex((line) => /^Terminal input/.test(line));
        assert.ok(
            field >= 0 && field < said.indexOf(kWaiting.replace(/\.$/, "")),
            "the sentence said after the terminal's field",
        );

        // A key ends the run: its exit status, once.
        speech.skip();
        desktop.key(kKey.xdotool);
        const end = `exit status ${table.status}`;
        await speech.until(end, 30000);
        await speech.settle(2000);
        const afterKey = speech.since();
        console.log(`after the key: ${JSON.stringify(afterKey)}`);
        assert.ok(!afterKey.includes(end), "the exit status said once");
        assert.ok(!afterKey.includes(kWaiting.replace(/\.$/, "")), "the sentence not said again");

        // Browse mode, then the table: its size.
        speech.skip();
        desktop.key("Insert+a");
        await speech.until("Browse mode", 20000);
        desktop.key("t");
        const entering = await speech.until(/^table with \d+ rows \d+ columns$/, 20000);
        console.log(`into the table: ${JSON.stringify(entering)}`);
        assert.equal(
            entering[entering.length - 1],
            `table with ${table.rows.length + 1} rows ${table.headers.length + 1} columns`,
            "the table's size",
        );
        await speech.settle(1000);
        speech.skip();

        // Every cell, by Orca's table commands.
        if (kFirstColumnUnsaid[engine]) {
            console.log(
                `${engine}: the first column's header is not said: ${kFirstColumnUnsaid[engine]}`,
            );
        }
        for (const step of walkOf(table, engine)) {
            desktop.key(step.key);
            const coordinates = `Row ${step.row + 1}, column ${step.column + 1}`;
            const lines = await speech.until(coordinates, 20000);
            const words = lines
                .slice(0, -1)
                .map((line) => line.replace(/ (row|column) header$/, ""));
            assert.deepEqual(
                words,
                step.what,
                `what Orca says moving to row ${step.row}, column ${step.column} (${step.key})`,
            );
        }

        // Then the tree: roles, texts, headers.
        const tree = spawnSync(
            "/usr/bin/python3",
            [join(__dirname, "atspi_table.py"), engine === "firefox" ? "Firefox" : "Chromium"],
            {
                env: desktop.env,
                encoding: "utf8",
                timeout: 120000,
                input: JSON.stringify({
                    corner: kCorner,
                    headers: table.headers,
                    rows: table.rows,
                    header_cells_have_headers: !kFirstColumnUnsaid[engine],
                }),
            },
        );
        assert.equal(tree.status, 0, `the AT-SPI tree's table: ${tree.stdout}${tree.stderr}`);
        passed = true;
    } finally {
        await browser?.close().catch(() => {});
        desktop.close(passed ? null : process.env.BUBBLESORT_ORCA_LOGS || null);
    }
}

async function main() {
    const [engine] = process.argv.slice(2);
    if (!["chromium", "firefox", "webkit"].includes(engine) || !process.env.BUBBLESORT_PAGE) {
        console.error("usage: orca_test.cjs chromium|firefox|webkit, with BUBBLESORT_PAGE set");
        process.exit(2);
    }
    if (!process.env.BUBBLESORT_ORCA_ROOT) {
        process.exit(await startInNamespace(__filename, [engine]));
    }
    endWithParent();
    if (kLimits[engine] !== undefined) {
        console.log(`SKIPPED in ${engine}: ${kLimits[engine]}`);
        process.exit(77);
    }
    await orcaCase(engine);
}

main().then(
    () => process.exit(0),
    (error) => {
        console.error(error);
        process.exit(1);
    },
);
