// The run, against the native program: the table cell for cell and byte for
// byte, in the background's compiling as well, a reload, and a report that
// ends no wait.
"use strict";
const assert = require("node:assert/strict");
const { checkSequences, hexOf, resetColour, tableOf } = require("../native.cjs");
const { openPage, recordOf, statusReads, status, kWaiting, sleep } = require("../page.cjs");
const { readerTable, readerTableOf } = require("../reader_table.cjs");
const { rowsOf, waitForRows } = require("../terminal_rows.cjs");

// The table for second, against the native program's: the bytes written (the
// table in one write, the colour reset after the key, only the program's
// sequences), the cells shown, each one's character, colour and weight as on
// the native program's screen, the text a screen reader reads, and the exit
// status.
async function tableCase(driver, second) {
    const { native, cells: expected, rows } = tableOf(second);
    assert.equal(native.status, 0x71, "the native program's exit status for q");
    const tail = native.bytes.slice(-resetColour().length);
    assert.deepEqual(tail, resetColour(), "the native program ends with the colour reset");
    const nativeTable = native.bytes.slice(0, -resetColour().length);
    checkSequences(native.bytes);

    // Whole seconds, as the program reads the clock: late in the second still
    // gives that second's table.
    await openPage(driver, { second, ms: 999 });
    await waitForRows(driver, rows);
    let record = await recordOf(driver);
    assert.equal(record.writes.length, 1, "the table reaches the terminal in one write");
    assert.equal(hexOf(record.writes[0]), hexOf(nativeTable), "the bytes of the table");

    const shown = (await rowsOf(driver, true)).map((row) => row.cells);
    assert.equal(shown.length, expected.length, "every row of the table is shown, and no more");
    for (let row = 0; row < shown.length; ++row) {
        const wanted = expected[row];
        assert.equal(shown[row].length, wanted.length, `row ${row} is shown whole, and no more`);
        for (let column = 0; column < shown[row].length; ++column) {
            const cell = shown[row][column];
            const want = wanted[column];
            const where = `row ${row}, column ${column}`;
            assert.equal(cell.character, want.character, `the character at ${where}`);
            assert.equal(cell.colour, want.colour, `the colour at ${where}`);
            assert.equal(
                cell.weight,
                want.bold ? "700" : "400",
                `${want.bold ? "bold" : "normal intensity"} at ${where}`,
            );
        }
    }

    // A screen reader reads the table as a table, made from the same rows.
    await driver
        .waitFor(readerTable, [JSON.stringify(readerTableOf(expected))], 10000)
        .catch(async (error) => {
            assert.deepEqual(
                await driver.evaluate(readerTable),
                readerTableOf(expected),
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
        hexOf(second.native.bytes.slice(0, -resetColour().length)),
        "its bytes",
    );
    await driver.press({ key: "q" });
    assert.equal(await statusReads(driver, /^exit status/), `exit status ${second.native.status}`);
}

// A report the terminal sends on its own (a focus report, ESC [ I) before any
// key: the wait goes on, and the key after it ends the run with its code.
async function reportCase(driver) {
    await openPage(driver, { firstKey: [0x1b, 0x5b, 0x49] });
    await driver.waitFor(() => window.bubblesortRecord.keys.length === 1, [], 10000);
    await sleep(150);
    assert.equal(await status(driver), kWaiting, "after the report");
    await driver.press({ key: "q" });
    assert.equal(
        await statusReads(driver, /^exit status/),
        `exit status ${tableOf(1).native.status}`,
    );
}

// The cases, in the order they run.
module.exports = [
    { name: "table", run: tableCase, seconds: [1, 1766361600, 2147483648] },
    { name: "background_compile", run: backgroundCompileCase },
    { name: "reload", run: reloadCase },
    { name: "report", run: reportCase },
];
