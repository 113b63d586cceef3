// The web page in headless Chromium, for its tests and its benchmark: the
// browser started as the tests need it, and a page loaded with its clock
// pinned and what the program hands its terminal recorded.
"use strict";
const { mkdtempSync, rmSync } = require("node:fs");
const { tmpdir } = require("node:os");
const { delimiter, join } = require("node:path");
const { accessSync, constants } = require("node:fs");
const puppeteer = require("puppeteer-core");

// Returns the Chromium to run: BUBBLESORT_CHROMIUM when set, else the first
// chromium or chromium-browser on the PATH.
function chromiumPath() {
    if (process.env.BUBBLESORT_CHROMIUM) {
        return process.env.BUBBLESORT_CHROMIUM;
    }
    for (const directory of (process.env.PATH || "").split(delimiter)) {
        for (const name of ["chromium", "chromium-browser"]) {
            const candidate = join(directory, name);
            try {
                accessSync(candidate, constants.X_OK);
                return candidate;
            } catch {
                // not here
            }
        }
    }
    throw new Error("no chromium on the PATH; set BUBBLESORT_CHROMIUM to the one to use");
}

// Returns a headless Chromium with a fresh profile of its own, which asks
// nothing of the network by itself (no background requests, component
// updates or sync); close() ends it and removes the profile. Its sandbox
// cannot run as root, so as root it runs without.
async function launch() {
    const profile = mkdtempSync(join(tmpdir(), "bubblesort-chromium-"));
    const args = [
        "--headless",
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        `--user-data-dir=${profile}`,
    ];
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox");
    }
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(),
        ignoreDefaultArgs: true,
        args,
        pipe: true,
        protocolTimeout: 60000,
    });
    return {
        browser,
        async close() {
            await browser.close();
            rmSync(profile, { recursive: true, force: true });
        },
    };
}

// Runs in the page before its own scripts: pins the clock at pinnedMs (when
// given) and records, in window.bubblesortRecord, every write the program
// hands the terminal and every key press it reads, byte for byte. The page
// defines createBubblesort with var, which sets this accessor's value.
function recordPage(pinnedMs) {
    if (pinnedMs !== null) {
        Date.now = () => pinnedMs;
    }
    const record = { writes: [], keys: [] };
    window.bubblesortRecord = record;
    let factory;
    Object.defineProperty(window, "createBubblesort", {
        configurable: true,
        get: () => factory,
        set(original) {
            factory = (options) => {
                const { terminalWrite, terminalKey } = options;
                return original({
                    ...options,
                    terminalWrite(bytes) {
                        record.writes.push(Array.from(bytes));
                        terminalWrite(bytes);
                    },
                    terminalKey() {
                        return terminalKey().then((bytes) => {
                            record.keys.push(Array.from(bytes));
                            return bytes;
                        });
                    },
                });
            };
        },
    });
}

// Returns a new tab of browser with its viewport set, that keeps what the
// page writes to the console as an error (and its uncaught errors) in
// `errors` and every request it makes in `requests`.
async function newTab(browser, viewport = { width: 1000, height: 700 }) {
    const tab = await browser.newPage();
    await tab.setViewport(viewport);
    const errors = [];
    const requests = [];
    tab.on("console", (message) => {
        if (message.type() === "error") {
            errors.push(message.text());
        }
    });
    tab.on("pageerror", (error) => errors.push(String(error)));
    tab.on("request", (request) => requests.push(request.url()));
    return { tab, errors, requests };
}

// Loads url in tab with the clock pinned to second (whole seconds, plus
// extraMs within it; null leaves the clock alone), recording the program's
// writes and keys. then, a function, runs in the page after the recording is
// set up, with thenArgument.
async function load(tab, url, second, extraMs = 0, then = null, thenArgument = null) {
    await tab.evaluateOnNewDocument(recordPage, second === null ? null : second * 1000 + extraMs);
    if (then) {
        await tab.evaluateOnNewDocument(then, thenArgument);
    }
    await tab.goto(url, { waitUntil: "load" });
}

// Waits until the line under the terminal reads text (a string or a RegExp),
// and returns what it reads.
async function statusReads(tab, text, timeout = 20000) {
    const pattern = typeof text === "string" ? `^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$` : text.source;
    await tab.waitForFunction(
        (source) => new RegExp(source).test(document.getElementById("status").textContent),
        { timeout, polling: 20 },
        pattern,
    );
    return tab.$eval("#status", (element) => element.textContent);
}

module.exports = { launch, newTab, load, statusReads };
