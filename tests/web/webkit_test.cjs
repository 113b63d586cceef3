// The web page in WebKit, Safari's engine: Debian's WebKitWebDriver starts
// the MiniBrowser of libwebkit2gtk-4.1 (with --automation) on an Xvfb
// display of this test's own, which it needs as it has no headless mode, and
// is driven over W3C WebDriver (classic) with node's own fetch.
//
//   node webkit_test.cjs CASE [SECOND]
//
// The cases, as page_test.cjs's of the same names: table SECOND, keys,
// layout, no_webassembly, refused_compile, start_failure, report; and
// inserted_text and composition, which WebDriver classic cannot drive (it
// has no way to insert text without a key, nor to compose), so they say so
// and are skipped (status 77). The page is served on 127.0.0.1 with the
// test's recording script before its own (WebDriver classic has no preload
// scripts); that script also keeps the page's uncaught errors and console
// errors, which every case fails on. BUBBLESORT_PAGE and
// BUBBLESORT_NATIVE_REFERENCE as for page_test.cjs; BUBBLESORT_MINIBROWSER
// names the MiniBrowser.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const { createServer } = require("node:net");
const { recordPage, serve } = require("./browser.cjs");

const pagePath = process.env.BUBBLESORT_PAGE;
const reference = process.env.BUBBLESORT_NATIVE_REFERENCE;
const kMiniBrowser = process.env.BUBBLESORT_MINIBROWSER; // the binary the driver starts

// Returns a TCP port free on 127.0.0.1 now.
function freePort() {
    return new Promise((resolve) => {
        const server = createServer();
        server.listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Returns after ms milliseconds.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Returns the number of an X display no other server holds, and its Xvfb started.
async function startXvfb() {
    for (let display = 90 + (process.pid % 400); ; ++display) {
        const xvfb = spawn("Xvfb", [`:${display}`, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                           { stdio: ["ignore", "ignore", "pipe"] });
        let failed = false;
        xvfb.on("exit", () => {
            failed = true;
        });
        await sleep(300);
        if (!failed) {
            return { display: `:${display}`, stop: () => xvfb.kill() };
        }
    }
}

// Returns a WebDriver session on the MiniBrowser: call(method, path, body)
// sends one command of the session and returns its value; close() ends it all.
async function startWebKit() {
    const xvfb = await startXvfb();
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
        stdio: "ignore",
        env: { ...process.env, DISPLAY: xvfb.display },
    });
    const base = `http://127.0.0.1:${port}`;
    const send = async (method, path, body) => {
        const response = await fetch(base + path, {
            method,
            headers: { "content-type": "application/json" },
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const result = await response.json();
        if (!response.ok) {
            throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(result.value)}`);
        }
        return result.value;
    };
    let session;
    for (let tries = 0; !session; ++tries) {
        try {
            session = await send("POST", "/session", {
                capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: kMiniBrowser, args: ["--automation"] } } },
            });
        } catch (error) {
            if (tries > 50) {
                throw error;
            }
            await sleep(100);
        }
    }
    const id = session.sessionId;
    return {
        call: (method, path, body) => send(method, `/session/${id}${path}`, body),
        async close() {
            await send("DELETE", `/session/${id}`).catch(() => {});
            driver.kill();
            xvfb.stop();
        },
    };
}

// Runs in the page before its own scripts, beside the recording: keeps its
// uncaught errors, unhandled rejections, console errors and console warnings
// in window.bubblesortErrors.
function keepErrors() {
    const errors = [];
    window.bubblesortErrors = errors;
    window.addEventListener("error", (event) => errors.push(String(event.message)));
    window.addEventListener("unhandledrejection", (event) => errors.push(String(event.reason)));
    for (const kind of ["error", "warn"]) {
        const original = console[kind].bind(console);
        console[kind] = (...args) => {
            errors.push(`${kind}: ${args.map(String).join(" ")}`);
            original(...args);
        };
    }
}

// The page driven in the MiniBrowser: load, run script, wait, type.
class Tab {
    constructor(webkit) {
        this.webkit = webkit;
    }

    // Loads url.
    async goto(url) {
        await this.webkit.call("POST", "/url", { url });
    }

    // Returns what the function source, run in the page with args, returns.
    evaluate(source, ...args) {
        return this.webkit.call("POST", "/execute/sync", { script: `return (${source})(...arguments);`, args });
    }

    // Waits until the function source, run in the page with args, returns a true value.
    async waitFor(source, args = [], timeout = 20000) {
        const end = Date.now() + timeout;
        for (;;) {
            if (await this.evaluate(source, ...args)) {
                return;
            }
            if (Date.now() > end) {
                throw new Error(`timed out waiting for ${source}`);
            }
            await sleep(20);
        }
    }

    // Returns the line under the terminal.
    status() {
        return this.evaluate(() => document.getElementById("status").textContent);
    }

    // Waits until the line under the terminal matches pattern, and returns it.
    async statusMatches(pattern) {
        await this.waitFor(`(source) => new RegExp(source).test(document.getElementById("status").textContent)`,
                           [pattern.source]);
        return this.status();
    }

    // Presses keys, each a WebDriver key value, one after the other.
    async press(...keys) {
        const actions = keys.flatMap((key) => [{ type: "keyDown", value: key }, { type: "keyUp", value: key }]);
        await this.webkit.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    }

    // Sets the window's size (the MiniBrowser keeps a width of its own below some size).
    async resize(width, height) {
        await this.webkit.call("POST", "/window/rect", { width, height });
    }

    // Fails when the page had an error.
    async checkQuiet() {
        assert.deepEqual(await this.evaluate(() => window.bubblesortErrors), [], "the page had errors");
    }
}

// Returns the native program's exit status and every byte it wrote.
function nativeRun(second, keyBytes) {
    const hex = Buffer.from(keyBytes).toString("hex");
    const line = execFileSync(reference, [String(second), hex], { encoding: "utf8" });
    const [status, bytes] = line.trim().split(" ");
    return { status: Number(status), bytes: Buffer.from(bytes, "hex") };
}

// Returns the rows of text the bytes leave on a terminal, without trailing spaces.
function rowsOf(bytes) {
    return bytes.toString("latin1").replace(/\x1b\[[0-9;]*m/g, "").split("\r\n")
        .map((row) => row.trimEnd()).filter((row) => row.length > 0);
}

// Returns the source of a function that is true once the terminal shows rows.
const showsRows = `(rows) => {
    const shown = [...document.querySelectorAll(".xterm-rows > div")].map((row) =>
        row.textContent.replace(/\\u00a0/g, " ").trimEnd());
    return rows.every((text, i) => shown[i] === text);
}`;

// Serves the page with the recording (clock pinned to second, firstKey read
// first) and the error keeper before its scripts, loads it in tab, and
// returns the server. extra, JavaScript, runs before the page's scripts too.
async function open(tab, second, { csp = null, extra = "", firstKey = null, path = "bubblesort.html" } = {}) {
    const before = `(${keepErrors})();(${recordPage})(${second * 1000 + 999}, ${JSON.stringify(firstKey)});${extra}`;
    const server = await serve(pagePath, { csp, before });
    await tab.goto(server.url(path));
    return server;
}

// The table for second, as the native program's: the bytes of its one
// write, the rows shown, the accessibility tree's rows, and after q the exit
// status and every byte.
async function tableCase(tab, second) {
    const native = nativeRun(second, [0x71]);
    const server = await open(tab, second);
    try {
        await tab.statusMatches(/^press any key$/);
        const rows = rowsOf(native.bytes);
        await tab.waitFor(showsRows, [rows]);
        await tab.waitFor(`(rows) => {
            const tree = document.querySelector(".xterm-accessibility-tree");
            const items = tree ? [...tree.children].map((item) => item.textContent.trimEnd()) : [];
            return rows.every((text, i) => items[i] === text);
        }`, [rows], 10000);
        await tab.press("q");
        assert.equal(await tab.statusMatches(/^exit status/), `exit status ${native.status}`);
        const writes = await tab.evaluate(() => window.bubblesortRecord.writes);
        assert.equal(writes.length, 2, "the table in one write, the colour reset in another");
        assert.equal(Buffer.from(writes.flat()).toString("hex"), native.bytes.toString("hex"), "every byte");
        await tab.checkQuiet();
    } finally {
        await server.close();
    }
}

// Keys through WebDriver's key actions (its values for Enter, Escape, the
// arrows, F5), each on a fresh page: the bytes sent, and the exit status as
// the native program's for those bytes.
const kKeys = [
    { name: "a", value: "a", bytes: "61", status: 97 },
    { name: "Space", value: " ", bytes: "20", status: 32 },
    { name: "Enter", value: "\ue007", bytes: "0d", status: 13 },
    { name: "Escape", value: "\ue00c", bytes: "1b", status: 27 },
    { name: "Tab", value: "\ue004", bytes: "09", status: 9 },
    { name: "ArrowUp", value: "\ue013", bytes: "1b5b41", status: 0 },
    { name: "F5", value: "\ue035", bytes: "1b5b31357e", status: 0 },
    { name: "é", value: "é", bytes: "c3a9", status: 233 },
];
async function keysCase(tab) {
    const failures = [];
    for (const key of kKeys) {
        const server = await open(tab, 1);
        try {
            await tab.statusMatches(/^press any key$/);
            await tab.press(key.value);
            const shown = await tab.statusMatches(/^exit status/);
            const sent = Buffer.from((await tab.evaluate(() => window.bubblesortRecord.keys))[0] ?? []).toString("hex");
            const native = nativeRun(1, Buffer.from(sent || "00", "hex"));
            const line = `${key.name}: sent ${sent}, ${shown}, native ${native.status}`;
            console.log(line);
            if (sent !== key.bytes || shown !== `exit status ${key.status}` || native.status !== key.status) {
                failures.push(`${line}; expected ${key.bytes} and ${key.status}`);
            }
            await tab.checkQuiet();
        } finally {
            await server.close();
        }
    }
    assert.deepEqual(failures, [], "keys whose bytes or exit status differ");
}

// Window sizes from a small tablet's to a desktop's, upright and sideways (the
// MiniBrowser's window is no narrower than some 450 pixels, so phones are
// Chromium's and Firefox's): the whole table and the line under it fit,
// nothing scrolls, in the largest font that fits.
async function layoutCase(tab) {
    const native = nativeRun(1, [0x71]);
    const rows = rowsOf(native.bytes);
    const server = await open(tab, 1);
    try {
        await tab.statusMatches(/^press any key$/);
        for (const [width, height] of [[480, 400], [600, 1000], [1000, 600], [768, 1024], [1280, 800]]) {
            await tab.resize(width, height);
            await sleep(200);
            const layout = await tab.evaluate((count) => {
                const page = document.documentElement;
                const rowElements = [...document.querySelectorAll(".xterm-rows > div")].slice(0, count);
                const status = document.getElementById("status").getBoundingClientRect();
                return {
                    width: page.clientWidth, height: page.clientHeight,
                    scrollWidth: page.scrollWidth, scrollHeight: page.scrollHeight,
                    rows: rowElements.map((row) => {
                        const range = document.createRange();
                        range.selectNodeContents(row);
                        const box = range.getBoundingClientRect();
                        return { right: box.right, bottom: box.bottom, text: row.textContent };
                    }),
                    status: { right: status.right, bottom: status.bottom },
                    // The table's 64 columns, not the columns the terminal gains beside them.
                    screenWidth: Math.max(...rowElements.map((row) => {
                        const range = document.createRange();
                        range.selectNodeContents(row);
                        return range.getBoundingClientRect().width;
                    })),
                    fontSize: parseFloat(getComputedStyle(document.querySelector(".xterm-rows")).fontSize),
                };
            }, rows.length);
            const where = `${layout.width}x${layout.height}`;
            assert.ok(layout.scrollWidth <= layout.width && layout.scrollHeight <= layout.height, `${where}: no scroll`);
            layout.rows.forEach((row, i) => {
                assert.equal(row.text.replace(/\u00a0/g, " ").trimEnd(), rows[i], `${where}: row ${i}`);
                assert.ok(row.right <= layout.width + 0.5 && row.bottom <= layout.height + 0.5, `${where}: row ${i} shown`);
            });
            assert.ok(layout.status.bottom <= layout.height + 0.5, `${where}: the line under the terminal shown`);
            const fills = layout.screenWidth >= layout.width * 0.85 || layout.status.bottom >= layout.height * 0.9;
            assert.ok(layout.fontSize <= 16 && (layout.fontSize === 16 || fills), `${where}: ${layout.fontSize} px`);
            console.log(`${where}: ${layout.fontSize} px`);
        }
        await tab.press("q");
        assert.equal(await tab.statusMatches(/^exit status/), `exit status ${native.status}`);
        await tab.checkQuiet();
    } finally {
        await server.close();
    }
}

// Loads the page with extra (and csp) and returns the sentence it shows.
async function failureSentence(tab, options) {
    const server = await open(tab, 1, options);
    try {
        const sentence = await tab.statusMatches(/^(This|The) .*\.$/);
        await sleep(200);
        await tab.checkQuiet();
        return sentence;
    } finally {
        await server.close();
    }
}

// Runs the case the command line names in a fresh MiniBrowser.
async function main() {
    const [what, argument] = process.argv.slice(2);
    const cases = {
        table: (tab) => tableCase(tab, Number(argument)),
        keys: keysCase,
        layout: layoutCase,
        no_webassembly: async (tab) => {
            const sentence = await failureSentence(tab, { extra: "delete globalThis.WebAssembly;" });
            assert.equal(sentence, "This page needs WebAssembly, which this browser has turned off.");
        },
        refused_compile: async (tab) => {
            const sentence = await failureSentence(tab, { csp: "script-src 'unsafe-inline'" });
            assert.match(sentence, /refused to compile the program's WebAssembly/);
        },
        start_failure: async (tab) => {
            const extra = `WebAssembly.Module = function refuse() { throw new RangeError("refused"); };
                WebAssembly.instantiate = () => Promise.reject(new Error("the instantiation failed"));`;
            assert.equal(await failureSentence(tab, { extra }), "The program could not run here: the instantiation failed.");
        },
        report: async (tab) => {
            const server = await open(tab, 1, { firstKey: [0x1b, 0x5b, 0x49] });
            try {
                await tab.statusMatches(/^press any key$/);
                await tab.waitFor(() => window.bubblesortRecord.keys.length === 1);
                await sleep(150);
                assert.equal(await tab.status(), "press any key", "after the report");
                await tab.press("q");
                assert.equal(await tab.statusMatches(/^exit status/), "exit status 113");
                await tab.checkQuiet();
            } finally {
                await server.close();
            }
        },
    };
    const cannot = {
        inserted_text: "WebDriver classic cannot insert text without a key",
        composition: "WebDriver classic has no input-method composition",
    };
    if (cannot[what]) {
        console.log(`SKIPPED in webkit: ${cannot[what]}`);
        process.exit(77);
    }
    if (!cases[what] || !pagePath || !reference || !kMiniBrowser || (what === "table" && !/^\d+$/.test(argument ?? ""))) {
        console.error(`usage: webkit_test.cjs ${[...Object.keys(cases), ...Object.keys(cannot)].join("|")} [SECOND]`);
        process.exit(2);
    }
    const webkit = await startWebKit();
    try {
        await cases[what](new Tab(webkit));
    } finally {
        await webkit.close();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
