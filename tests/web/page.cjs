// What the cases read of the page and do with it, through any driver: the
// page opened and waiting, the line under the terminal, the program's
// record, the boxes of elements, and the quiet check every case ends with.
"use strict";
const assert = require("node:assert/strict");

// The desktop window a case is run in unless it says otherwise.
const kDesktop = { width: 1000, height: 700, mobile: false };

// What the line under the terminal says, and a screen reader hears, while the
// program waits: with a mouse (or no pointer), and on a touch screen.
const kWaiting = "Bubble sort table above. Press any key to end.";
const kWaitingTouch = "Bubble sort table above. Tap it, then press any key to end.";

// Returns after ms milliseconds.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Returns the line under the terminal.
function status(driver) {
    return driver.evaluate(() => document.getElementById("status").textContent);
}

// Returns what the line under the terminal says once the program has ended
// with status.
function exitLine(code) {
    return `exit status ${code}`;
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
        const { errors } = await driver.said();
        throw new Error(
            `the line under the terminal never read ${pattern}; it reads "${shown}"` +
                (errors.length > 0 ? `; the console's errors: ${errors.join(" | ")}` : ""),
            { cause: error },
        );
    }
    return status(driver);
}

// Waits until the program has ended, and returns the line under the terminal.
function endedWith(driver) {
    return statusReads(driver, /^exit status/);
}

// The page's record of what the program wrote and read.
function recordOf(driver) {
    return driver.evaluate(() => window.bubblesortRecord);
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

// Runs check until it passes, for a page that settles a frame or more after
// a change of its room: again every 100 ms, and after timeout_ms fails as the
// last try did. Errors other than a failed assertion fail at once.
async function untilHolds(check, timeoutMs = 5000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        try {
            return await check();
        } catch (error) {
            if (error?.code !== "ERR_ASSERTION" || Date.now() > deadline) {
                throw error;
            }
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
    }
}

// Fails when a page the case opened wrote an error or a warning to its
// console or asked for anything but itself. browsersOwn matches the
// browser's own messages, which are not the page's.
async function checkQuiet(driver, browsersOwn = null) {
    const { errors, warnings, requests } = await driver.said();
    const page = (texts) => texts.filter((text) => !(browsersOwn && browsersOwn.test(text)));
    assert.deepEqual(page(errors), [], "the page wrote errors to the console");
    assert.deepEqual(page(warnings), [], "the page wrote warnings to the console");
    assert.deepEqual(requests, [], "the page made requests");
}

module.exports = {
    boxOf,
    checkQuiet,
    endedWith,
    exitLine,
    kDesktop,
    kWaiting,
    kWaitingTouch,
    openPage,
    recordOf,
    sleep,
    status,
    statusReads,
    untilHolds,
};
