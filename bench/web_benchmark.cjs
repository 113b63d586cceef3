// Measures the web page against its floor, in headless Chromium: a page with
// the same terminal from the same package, styled and sized the same, whose
// one line of script writes the very bytes the program writes, with no
// program. Both are loaded from disk, in pairs (alternately which first),
// each in a fresh tab with the clock pinned to second 1, and timed from the
// start of the navigation to the table's last row shown (in the DOM the
// terminal draws).
//
//   node web_benchmark.cjs measure|try PAGE FLOOR_OUT XTERM_DIR WEB_DIR LOADS
//
// First one load of PAGE records what the program writes; FLOOR_OUT is made
// from it (web/make_page.mjs --floor). Then LOADS pairs are timed, and the
// medians, the median of the pair-by-pair ratios, and where the page's time
// goes (the page's own marks, from its load's start) are printed, with the
// pages' sizes gzipped. measure prints each figure beside its target and
// whether it is met; try, a few loads only to show that the benchmark still
// works, judges nothing.
"use strict";
const { execFileSync } = require("node:child_process");
const { writeFileSync } = require("node:fs");
const { join } = require("node:path");
const { pathToFileURL } = require("node:url");
const { launch, newTab, load, statusReads } = require("../tests/web/browser.cjs");

const kSizeTarget = 100 * 1000; // bytes, gzipped
const kTimeTarget = 1.2; // the page's time over the floor's, at most

// Runs in a page before its scripts: records when each part of the page's
// work is done (performance.now(), from the navigation's start) in
// window.bubblesortTimes: Emscripten's script run (programScript), the
// page's script started and the program's WebAssembly instantiated
// (programStart), the program ready to start (instantiated: once the page's
// script has run, the terminal's code and the terminal's opening), its first
// write (firstWrite), and the table's last row (lastRow) in the terminal's
// rows (lastRowShown).
function markTimes(lastRow) {
    const times = {};
    window.bubblesortTimes = times;
    const descriptor = Object.getOwnPropertyDescriptor(window, "createBubblesort");
    if (descriptor) {
        Object.defineProperty(window, "createBubblesort", {
            configurable: true,
            get: descriptor.get,
            set(factory) {
                times.programScript = performance.now();
                descriptor.set((options) => {
                    times.programStart = performance.now();
                    const write = options.terminalWrite;
                    return factory({
                        ...options,
                        terminalWrite(bytes) {
                            times.firstWrite ??= performance.now();
                            write(bytes);
                        },
                    }).then((program) => {
                        times.instantiated = performance.now();
                        return program;
                    });
                });
            },
        });
    }
    new MutationObserver((mutations, observer) => {
        const rows = document.querySelector(".xterm-rows");
        if (!rows) {
            return;
        }
        for (const row of rows.children) {
            if (row.textContent.replace(/\u00a0/g, " ").trimEnd() === lastRow) {
                times.lastRowShown = performance.now();
                observer.disconnect();
                return;
            }
        }
    }).observe(document, { subtree: true, childList: true, characterData: true });
}

// Returns the median of numbers.
function median(numbers) {
    const sorted = [...numbers].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Returns the marks of one load of url in a fresh tab: times from the
// navigation's start, in milliseconds.
async function timedLoad(browser, url, lastRow) {
    const session = await newTab(browser);
    await load(session.tab, url, 1, 0, markTimes, lastRow);
    await session.tab.waitForFunction(() => window.bubblesortTimes.lastRowShown !== undefined,
                                      { timeout: 30000, polling: 10 });
    const times = await session.tab.evaluate(() => ({
        ...window.bubblesortTimes,
        parsed: performance.getEntriesByType("navigation")[0].domInteractive,
    }));
    if (session.errors.length > 0) {
        throw new Error(`${url} wrote errors to the console: ${session.errors.join("; ")}`);
    }
    await session.tab.close();
    return times;
}

// Records the program's bytes, makes the floor from them, times the paired
// loads and prints the figures.
async function main() {
    const [mode, pagePath, floorPath, xtermDir, webDir, loadsText] = process.argv.slice(2);
    const loads = Number(loadsText);
    if (!["measure", "try"].includes(mode) || !(loads >= 1) || !webDir) {
        console.error("usage: web_benchmark.cjs measure|try PAGE FLOOR_OUT XTERM_DIR WEB_DIR LOADS");
        process.exit(2);
    }
    const chromium = await launch();
    try {
        const { browser } = chromium;
        // What the program writes for second 1, recorded from the page itself.
        const first = await newTab(browser);
        await load(first.tab, pathToFileURL(pagePath).href, 1);
        await statusReads(first.tab, "press any key");
        const writes = await first.tab.evaluate(() => window.bubblesortRecord.writes);
        await first.tab.close();
        if (writes.length !== 1) {
            throw new Error(`the page wrote ${writes.length} times before the key, not once`);
        }
        const table = Buffer.from(writes[0]);
        const bytesFile = `${floorPath}.bytes`;
        writeFileSync(bytesFile, table);
        execFileSync(process.execPath, [join(webDir, "make_page.mjs"), "--floor", floorPath, xtermDir,
                                        webDir, bytesFile]);
        const rows = table.toString("latin1").replace(/\x1b\[[0-9;]*m/g, "").split("\r\n");
        const lastRow = rows.filter((row) => row.length > 0).pop().trimEnd();

        const pageUrl = pathToFileURL(pagePath).href;
        const floorUrl = pathToFileURL(floorPath).href;
        const pageTimes = [];
        const floorTimes = [];
        const ratios = [];
        for (let i = 0; i < loads; ++i) {
            let page;
            let floor;
            if (i % 2 === 0) {
                page = await timedLoad(browser, pageUrl, lastRow);
                floor = await timedLoad(browser, floorUrl, lastRow);
            } else {
                floor = await timedLoad(browser, floorUrl, lastRow);
                page = await timedLoad(browser, pageUrl, lastRow);
            }
            pageTimes.push(page);
            floorTimes.push(floor);
            ratios.push(page.lastRowShown / floor.lastRowShown);
        }

        // Gzipped as gzip -9 does it (a static host's precompressed file).
        const gzipped = (path) => execFileSync("gzip", ["-9", "-n", "-c", path]).length;
        const pageSize = gzipped(pagePath);
        const floorSize = gzipped(floorPath);
        const judged = mode === "measure";
        const verdict = (met) => (judged ? (met ? " met" : " MISSED") : "");
        const shownPage = median(pageTimes.map((t) => t.lastRowShown));
        const shownFloor = median(floorTimes.map((t) => t.lastRowShown));
        const ratio = median(ratios);
        console.log(`web page against its floor: ${loads} paired loads in headless Chromium`);
        console.log(`page size gzipped: ${pageSize} bytes (the floor's ${floorSize})` +
                    (judged ? `, target <= ${kSizeTarget}:${verdict(pageSize <= kSizeTarget)}` : ""));
        console.log(`navigation to the last row shown, median: page ${shownPage.toFixed(1)} ms, ` +
                    `floor ${shownFloor.toFixed(1)} ms; median ratio ${ratio.toFixed(3)}` +
                    (judged ? `, target <= ${kTimeTarget}:${verdict(ratio <= kTimeTarget)}` : ""));
        // Where the page's time goes, each step's median from the one before.
        const step = (times, from, to) => median(times.map((t) => t[to] - (from ? t[from] : 0)));
        const ms = (value) => `${value.toFixed(1)} ms`;
        console.log("where the page's time goes (medians from the navigation's start, each from the last):");
        console.log(`  Emscripten's script read and run:            ${ms(step(pageTimes, null, "programScript"))}`);
        console.log(`  to the page's script's start:                ${ms(step(pageTimes, "programScript", "programStart"))}`);
        console.log(`  the WebAssembly instantiated, the terminal's`);
        console.log(`  code run, the terminal open:                 ${ms(step(pageTimes, "programStart", "instantiated"))}`);
        console.log(`  the program run to its one write:            ${ms(step(pageTimes, "instantiated", "firstWrite"))}`);
        console.log(`  the terminal parsing and drawing the table:  ${ms(step(pageTimes, "firstWrite", "lastRowShown"))}`);
        console.log(`the floor: its document parsed, the terminal's code run and the bytes written ` +
                    `${ms(step(floorTimes, null, "parsed"))}; drawn ${ms(step(floorTimes, "parsed", "lastRowShown"))} later`);
    } finally {
        await chromium.close();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
