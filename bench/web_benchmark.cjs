// Measures the web page against its floor in the three engines the page is
// tested in, Chromium and Firefox ESR headless and WebKit's MiniBrowser, each
// on a desktop's window (1000x700) and a phone's screen (390x844): the floor
// is a page with the same terminal from the same package, styled and sized
// the same, whose one line of script writes the very bytes the program
// writes, with no program. Both are loaded in pairs (alternately which
// first), each anew with the clock pinned to second 1, and timed from the
// start of the navigation to the table's last row shown (in the DOM the
// terminal draws, read by the tests' one reader of its rows). The pages are
// opened through the web tests' drivers (tests/web/driver.cjs), as the tests
// open them, so that a screen is the same screen in both: a phone is a phone's
// viewport at three device pixels a pixel with a touch screen in Chromium
// and Firefox, and in WebKit, whose window cannot be that narrow, a frame of
// its size.
//
//   node web_benchmark.cjs measure|try PAGE FLOOR_OUT XTERM_DIR WEB_DIR GEOMETRY_JS LOADS
//
// First one load of PAGE records what the program writes; FLOOR_OUT is made
// from it (web/make_page.mjs --floor, with the page's build's GEOMETRY_JS). The table's last row, which each load
// waits for, is the native program's screen's (BUBBLESORT_NATIVE_REFERENCE
// names the tests' native_reference, which prints it). Then LOADS pairs are
// timed in each engine and screen, and the medians, the median of the
// pair-by-pair ratios, and where the page's time goes (the page's own marks,
// from its load's start) are printed, with the pages' sizes gzipped. measure
// prints each figure beside its target and whether it is met, and last
// whether every one is; try, a few loads only to show that the benchmark
// still works, judges nothing.
"use strict";
const { execFileSync } = require("node:child_process");
const { writeFileSync } = require("node:fs");
const { join } = require("node:path");
const { kDrivers } = require("../tests/web/driver.cjs");
const { tableOf } = require("../tests/web/native.cjs");
const { kDesktop, recordOf, statusReads } = require("../tests/web/page.cjs");

const kSizeTarget = 100 * 1024; // bytes, gzipped: 100 KiB
const kTimeTarget = 1.2; // the page's time over the floor's, at most

// Runs in a page before its scripts: records when each part of the page's
// work is done (performance.now(), from the navigation's start) in
// window.bubblesortTimes: Emscripten's script run (programScript), the
// page's script started and the program's WebAssembly instantiated
// (programStart), the program ready to start (instantiated: once the page's
// script has run, the terminal's code and the terminal's opening), its first
// write (firstWrite), and the table's last row (lastRow) in the terminal's
// rows (lastRowShown), as the one reader of them (window.bubblesortRows,
// which the driver puts in the page before this) reads them.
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
        if (window.bubblesortRows().some((row) => row.text === lastRow)) {
            times.lastRowShown = performance.now();
            observer.disconnect();
        }
    }).observe(document, { subtree: true, childList: true, characterData: true });
}

// Returns the median of numbers.
function median(numbers) {
    const sorted = [...numbers].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The screens each engine is measured on.
const kScreens = [
    { name: "desktop 1000x700", width: 1000, height: 700, mobile: false },
    { name: "phone 390x844", width: 390, height: 844, mobile: true },
];

// Returns what the page's marks are, once the last row is shown.
function readTimes() {
    if (window.bubblesortTimes.lastRowShown === undefined) {
        return null;
    }
    return {
        ...window.bubblesortTimes,
        parsed: performance.getEntriesByType("navigation")[0].domInteractive,
    };
}

// Returns a loader of pages in engine's driver: load(which, screen) gives the
// marks of one load of the page or the floor (which, paths' key) on screen,
// opened anew as the tests open a page; close() ends the browser.
async function loaderOf(engine, paths, lastRow) {
    const driver = await kDrivers[engine]().start(paths.page);
    return {
        async load(which, screen) {
            await driver.open({
                page: paths[which],
                screen,
                before: { fn: markTimes, arg: lastRow },
            });
            await driver.waitFor(
                () => window.bubblesortTimes?.lastRowShown !== undefined,
                [],
                30000,
            );
            const times = await driver.evaluate(readTimes);
            const { errors } = await driver.said();
            if (errors.length > 0) {
                throw new Error(
                    `${paths[which]} wrote errors to the console: ${errors.join("; ")}`,
                );
            }
            return times;
        },
        close: () => driver.close(),
    };
}

// Returns the figures of loads pairs of the page and the floor on screen,
// through loader.
async function pairedLoads(loader, screen, loads) {
    const pageTimes = [];
    const floorTimes = [];
    const ratios = [];
    for (let i = 0; i < loads; ++i) {
        let page;
        let floor;
        if (i % 2 === 0) {
            page = await loader.load("page", screen);
            floor = await loader.load("floor", screen);
        } else {
            floor = await loader.load("floor", screen);
            page = await loader.load("page", screen);
        }
        pageTimes.push(page);
        floorTimes.push(floor);
        ratios.push(page.lastRowShown / floor.lastRowShown);
    }
    return { pageTimes, floorTimes, ratio: median(ratios) };
}

// Records the program's bytes, makes the floor from them, times the paired
// loads in each engine and screen and prints the figures.
async function main() {
    const [mode, pagePath, floorPath, xtermDir, webDir, geometryProgram, loadsText] =
        process.argv.slice(2);
    const loads = Number(loadsText);
    if (
        !["measure", "try"].includes(mode) ||
        !(loads >= 1) ||
        !geometryProgram ||
        !process.env.BUBBLESORT_NATIVE_REFERENCE
    ) {
        console.error(
            "usage: web_benchmark.cjs measure|try PAGE FLOOR_OUT XTERM_DIR WEB_DIR GEOMETRY_JS LOADS",
        );
        console.error("with BUBBLESORT_NATIVE_REFERENCE set");
        process.exit(2);
    }
    // What the program writes for second 1, recorded from the page itself.
    const chromium = await kDrivers.chromium().start(pagePath);
    let table;
    try {
        await chromium.open({ screen: kDesktop });
        await statusReads(chromium, /any key to end\.$/); // the program waits
        const { writes } = await recordOf(chromium);
        if (writes.length !== 1) {
            throw new Error(`the page wrote ${writes.length} times before the key, not once`);
        }
        table = Buffer.from(writes[0]);
    } finally {
        await chromium.close();
    }
    const bytesFile = `${floorPath}.bytes`;
    writeFileSync(bytesFile, table);
    execFileSync(process.execPath, [
        join(webDir, "make_page.mjs"),
        "--floor",
        floorPath,
        xtermDir,
        webDir,
        bytesFile,
        geometryProgram,
    ]);
    // The table's last row, as the native program's screen for second 1 has it.
    const lastRow = tableOf(1).rows.at(-1);

    // Gzipped as gzip -9 does it (a static host's precompressed file).
    const gzipped = (path) => execFileSync("gzip", ["-9", "-n", "-c", path]).length;
    const pageSize = gzipped(pagePath);
    const floorSize = gzipped(floorPath);
    const judged = mode === "measure";
    const verdict = (met) => (judged ? (met ? " met" : " MISSED") : "");
    let missed = judged && pageSize > kSizeTarget;
    console.log(`web page against its floor: ${loads} paired loads in each engine and screen`);
    console.log(
        `page size gzipped: ${pageSize} bytes (the floor's ${floorSize})` +
            (judged ? `, target <= ${kSizeTarget}:${verdict(pageSize <= kSizeTarget)}` : ""),
    );

    const paths = { page: pagePath, floor: floorPath };
    const engines = [
        ["Chromium", "chromium"],
        ["Firefox", "firefox"],
        ["WebKit", "webkit"],
    ];
    const ms = (value) => `${value.toFixed(1)} ms`;
    for (const [name, engine] of engines) {
        const loader = await loaderOf(engine, paths, lastRow);
        try {
            for (const screen of kScreens) {
                const { pageTimes, floorTimes, ratio } = await pairedLoads(loader, screen, loads);
                const shownPage = median(pageTimes.map((t) => t.lastRowShown));
                const shownFloor = median(floorTimes.map((t) => t.lastRowShown));
                missed ||= judged && ratio > kTimeTarget;
                console.log(
                    `${name}, ${screen.name}: navigation to the last row shown, median: page ` +
                        `${ms(shownPage)}, floor ${ms(shownFloor)}; median ratio ${ratio.toFixed(3)}` +
                        (judged
                            ? `, target <= ${kTimeTarget}:${verdict(ratio <= kTimeTarget)}`
                            : ""),
                );
                // Where the page's time goes, each step's median from the one before.
                const step = (times, from, to) =>
                    median(times.map((t) => t[to] - (from ? t[from] : 0)));
                console.log(
                    `  page: Emscripten's script read and run ${ms(step(pageTimes, null, "programScript"))}, ` +
                        `to the page's script's start ${ms(step(pageTimes, "programScript", "programStart"))}, ` +
                        `the WebAssembly instantiated, the terminal's code run and the terminal open ` +
                        `${ms(step(pageTimes, "programStart", "instantiated"))}, the program run to its write ` +
                        `${ms(step(pageTimes, "instantiated", "firstWrite"))}, the table parsed and drawn ` +
                        `${ms(step(pageTimes, "firstWrite", "lastRowShown"))}`,
                );
                console.log(
                    `  floor: its document parsed, the terminal's code run and the bytes written ` +
                        `${ms(step(floorTimes, null, "parsed"))}; drawn ${ms(step(floorTimes, "parsed", "lastRowShown"))} later`,
                );
            }
        } finally {
            await loader.close();
        }
    }
    if (judged) {
        // Printed, not failed on, as the native benchmark does: a slow machine's figures are still figures.
        console.log(missed ? "a target is MISSED" : "every target is met");
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
