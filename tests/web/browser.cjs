// The web page in headless Chromium and Firefox, for its tests and its
// benchmark: the browser started as the tests need it, the page served where
// a file will not do, and a page loaded with its clock pinned and what the
// program hands its terminal recorded.
"use strict";
const { mkdtempSync, readFileSync, rmSync } = require("node:fs");
const { createServer } = require("node:http");
const { tmpdir } = require("node:os");
const { delimiter, join } = require("node:path");
const { accessSync, constants } = require("node:fs");
const { installRowReader } = require("./terminal_rows.cjs");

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

// Returns the Firefox ESR to run: BUBBLESORT_FIREFOX when set, else the first
// firefox-esr or firefox on the PATH.
function firefoxPath() {
    if (process.env.BUBBLESORT_FIREFOX) {
        return process.env.BUBBLESORT_FIREFOX;
    }
    for (const directory of (process.env.PATH || "").split(delimiter)) {
        for (const name of ["firefox-esr", "firefox"]) {
            const candidate = join(directory, name);
            try {
                accessSync(candidate, constants.X_OK);
                return candidate;
            } catch {
                // not here
            }
        }
    }
    throw new Error("no firefox-esr on the PATH; set BUBBLESORT_FIREFOX to the one to use");
}

// The size of a browser's window on a desktop.
const kWindow = { width: 1200, height: 900 };

// Returns a headless browser of engine ("chromium", the default, or
// "firefox"; touch, a Firefox whose pointer is a touch screen's) with a
// fresh profile of its own, which asks nothing of the
// network by itself; close() ends it and removes the profile. Chromium is
// driven over its DevTools protocol, Firefox over WebDriver BiDi, both by
// puppeteer-core. Chromium's sandbox cannot run as root, so as root it runs
// without. With desktop, the environment of an X display, the browser is not
// headless but a window of kWindow's size on that display, its accessibility
// on for the AT-SPI bus there, and its profile in profiles.
async function launch(
    engine = "chromium",
    { touch = false, desktop = null, profiles = tmpdir() } = {},
) {
    // Loaded here, so that asking a driver what it can needs no browser driver.
    const puppeteer = require("puppeteer-core");
    const profile = mkdtempSync(join(profiles, `bubblesort-${engine}-`));
    const env = desktop && { ...desktop, GNOME_ACCESSIBILITY: "1", ACCESSIBILITY_ENABLED: "1" };
    let browser;
    if (engine === "firefox") {
        browser = await puppeteer.launch({
            browser: "firefox",
            protocol: "webDriverBiDi",
            executablePath: firefoxPath(),
            headless: !desktop,
            ...(desktop && {
                env,
                args: [`--width=${kWindow.width}`, `--height=${kWindow.height}`],
            }),
            userDataDir: profile,
            protocolTimeout: 60000,
            // touch: the pointer a touch screen's, coarse and without hover
            // (the pointer media features), as WebDriver BiDi emulates none.
            extraPrefsFirefox: touch
                ? { "ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1 }
                : {},
        });
    } else {
        const args = [
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            `--user-data-dir=${profile}`,
        ];
        if (desktop) {
            args.push(
                "--no-default-browser-check",
                "--password-store=basic",
                "--force-renderer-accessibility",
                "--window-position=0,0",
                `--window-size=${kWindow.width},${kWindow.height}`,
            );
        } else {
            args.push("--headless");
        }
        if (process.getuid?.() === 0) {
            args.push("--no-sandbox");
        }
        browser = await puppeteer.launch({
            executablePath: chromiumPath(),
            ignoreDefaultArgs: true,
            headless: !desktop,
            args,
            ...(desktop && { env }),
            pipe: true,
            protocolTimeout: 60000,
        });
    }
    return {
        browser,
        engine,
        async close() {
            await browser.close();
            rmSync(profile, { recursive: true, force: true });
        },
    };
}

// Serves pagePath on 127.0.0.1 for the cases a file cannot show: at
// /bubblesort.html (with the Content-Security-Policy header csp, when given,
// which the browser enforces beside the page's own) and, at /host.html, a
// page that frames it: by default a course page that frames it as a teacher
// would, sandboxed, 360 by 420, beside a text field of its own; frame gives
// the frame's { width, height, sandbox } instead (a screen's size, for a
// browser whose window cannot be that small); with links, a course page
// whose own main landmark holds a link before the frame and one after it
// (each "#before", "#after"), as a keyboard's learner tabs through it; with
// hidden, the course page's frame is hidden at load (display: none, as in a
// closed tab or a collapsed section) until the page shows it; at
// /blank.html, a blank page (to work in, for a driver that cannot open one).
// before, JavaScript, runs in the page before its own scripts. Returns
// { url(path), close() }.
async function serve(
    pagePath,
    { csp = null, before = null, frame = {}, links = false, hidden = false } = {},
) {
    let page = readFileSync(pagePath);
    if (before) {
        // A script of the test's, run before the page's own as a browser's
        // preload script would be, for a driver that has none.
        page = Buffer.from(
            page.toString("utf8").replace("<head>", () => `<head>\n<script>${before}</script>`),
        );
    }
    const { width = 360, height = 420, sandbox = true } = frame;
    // A screen's frame has no border, so that the page inside it has the whole size.
    const style = frame.width
        ? ' style="display:block;border:0"'
        : hidden
          ? ' style="display:none"'
          : "";
    const iframe = `<iframe ${sandbox ? 'sandbox="allow-scripts" ' : ""}src="bubblesort.html" width="${width}" height="${height}" title="bubble sort"${style}></iframe>`;
    const body = links
        ? `<main><h1>Sorting</h1>
<p><a id="before" href="#before">Before the demonstration</a></p>
${iframe}
<p><a id="after" href="#after">After the demonstration</a></p>
</main>`
        : `<p><label>Notes <input id="notes" autofocus></label></p>\n${iframe}`;
    const host = Buffer.from(`<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A course page</title><link rel="icon" href="data:,"></head>
<body style="margin:0">
${body}
</body></html>`);
    const server = createServer((request, response) => {
        const path = new URL(request.url, "http://localhost").pathname;
        const headers = { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" };
        if (path === "/bubblesort.html") {
            if (csp) {
                headers["content-security-policy"] = csp;
            }
            response.writeHead(200, headers).end(page);
        } else if (path === "/host.html") {
            response.writeHead(200, headers).end(host);
        } else if (path === "/blank.html") {
            response
                .writeHead(200, headers)
                .end('<!DOCTYPE html>\n<html lang="en"><title>blank</title></html>');
        } else {
            response.writeHead(404).end();
        }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    const { port } = server.address();
    return {
        url: (path) => `http://127.0.0.1:${port}/${path}`,
        close: () =>
            new Promise((resolve) => {
                server.close(resolve);
                server.closeAllConnections();
            }),
    };
}

// Runs in the page before its own scripts: pins the clock at pinnedMs (when
// given) and records, in window.bubblesortRecord, every write the program
// hands the terminal and every key press it reads, byte for byte; firstKey,
// an array of bytes, is read before the terminal's first key. The page
// defines createBubblesort with var, which sets this accessor's value.
function recordPage(pinnedMs, firstKey = null) {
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
                        // firstKey, when given, is what the terminal sends first.
                        const next = firstKey
                            ? Promise.resolve(Uint8Array.from(firstKey))
                            : terminalKey();
                        firstKey = null;
                        return next.then((bytes) => {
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
// `errors`, its warnings in `warnings`, and every request it makes in
// `requests`.
async function newTab(browser, viewport = { width: 1000, height: 700 }) {
    const tab = await browser.newPage();
    await tab.setViewport(viewport);
    const errors = [];
    const warnings = [];
    const requests = [];
    tab.on("console", (message) => {
        if (message.type() === "error") {
            errors.push(message.text());
        } else if (["warn", "warning"].includes(message.type())) {
            warnings.push(message.text());
        }
    });
    tab.on("pageerror", (error) => errors.push(String(error)));
    tab.on("request", (request) => requests.push(request.url()));
    return { tab, errors, warnings, requests };
}

// Loads url in tab with the clock pinned to second (whole seconds, plus
// extraMs within it; null leaves the clock alone), recording the program's
// writes and keys, with the reader of the terminal's rows. then, a function, runs in the page after the recording is
// set up, with thenArgument; firstKey, bytes, is read before the first key.
async function load(
    tab,
    url,
    second,
    extraMs = 0,
    then = null,
    thenArgument = null,
    firstKey = null,
) {
    await tab.evaluateOnNewDocument(
        recordPage,
        second === null ? null : second * 1000 + extraMs,
        firstKey,
    );
    await tab.evaluateOnNewDocument(installRowReader);
    if (then) {
        await tab.evaluateOnNewDocument(then, thenArgument);
    }
    await tab.goto(url, { waitUntil: "load" });
}

module.exports = { launch, newTab, load, recordPage, serve };
