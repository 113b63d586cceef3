// What ends the wait and what does not: keys, modifiers, clicks, resizes and
// the focus, text inserted without a key and an input method's composition,
// each against the native program's exit status for the bytes.
"use strict";
const assert = require("node:assert/strict");
const { hexOf, nativeRun, tableOf } = require("../native.cjs");
const { boxOf, kWaiting, openPage, recordOf, sleep, status, statusReads } = require("../page.cjs");
const { waitForRows } = require("../terminal_rows.cjs");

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
    // Narrower than the table, the terminal keeps a row's columns (the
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
}

// The cases, in the order they run.
module.exports = [
    { name: "keys", run: keysCase },
    { name: "events", run: eventsCase },
    { name: "inserted_text", run: insertedTextCase, needs: ["insertText"] },
    { name: "composition", run: compositionCase, needs: ["compose", "insertText"] },
];
