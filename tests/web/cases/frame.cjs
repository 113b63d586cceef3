// The page in a course page's frame: sandboxed, taking no focus of its own,
// and hidden at load.
"use strict";
const assert = require("node:assert/strict");
const { checkWhole } = require("../layout.cjs");
const { tableOf } = require("../native.cjs");
const {
    boxOf,
    kWaiting,
    openPage,
    recordOf,
    sleep,
    status,
    statusReads,
    untilHolds,
} = require("../page.cjs");
const { waitForRows } = require("../terminal_rows.cjs");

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
}

// The cases, in the order they run.
module.exports = [
    { name: "frame", run: frameCase },
    { name: "hidden_frame", run: hiddenFrameCase },
];
