// The web page in WebKit, Safari's engine, driven through webkit.cjs (the
// MiniBrowser of libwebkit2gtk-4.1 on an Xvfb display of this test's own,
// over W3C WebDriver classic with node's own fetch).
//
//   node webkit_test.cjs CASE [SECOND]
//
// The cases, as page_test.cjs's of the same names: table SECOND, keys,
// events, screenshot, background_compile, reload, layout, frame,
// no_webassembly, refused_compile, start_failure, report; and inserted_text
// and composition, which WebDriver classic cannot drive (it has no way to
// insert text without a key, nor to compose), so they say so and are skipped
// (status 77). The MiniBrowser's window is no narrower than some 450 pixels,
// so phones' screens are frames of their size in a host page. The page is
// served on 127.0.0.1 with the test's recording script before its own
// (WebDriver classic has no preload scripts); that script also keeps the
// page's uncaught errors, console errors and console warnings, which every
// case fails on. BUBBLESORT_PAGE and BUBBLESORT_NATIVE_REFERENCE as for
// page_test.cjs; BUBBLESORT_MINIBROWSER names the MiniBrowser.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { readFileSync, writeFileSync } = require("node:fs");
const { join } = require("node:path");
const { recordPage, serve, untilHolds } = require("./browser.cjs");
const { countPixels, judgeScreenshot, regionsOf } = require("./screenshot.cjs");
const { keepErrors, sleep, startWebKit, Tab } = require("./webkit.cjs");

// The page's palette (web/palette.json): its colours in the order of the
// terminal's colour sequences, and its default foreground.
const kPaletteFile = JSON.parse(
    readFileSync(join(__dirname, "..", "..", "web", "palette.json"), "utf8"),
);

const pagePath = process.env.BUBBLESORT_PAGE;
const reference = process.env.BUBBLESORT_NATIVE_REFERENCE;

// Returns the native program's exit status and every byte it wrote.
function nativeRun(second, keyBytes) {
    const hex = Buffer.from(keyBytes).toString("hex");
    const line = execFileSync(reference, [String(second), hex], { encoding: "utf8" });
    const [status, bytes] = line.trim().split(" ");
    return { status: Number(status), bytes: Buffer.from(bytes, "hex") };
}

// Returns the rows of text the bytes leave on a terminal, without trailing spaces.
function rowsOf(bytes) {
    return bytes
        .toString("latin1")
        .replace(/\x1b\[[0-9;]*m/g, "")
        .split("\r\n")
        .map((row) => row.trimEnd())
        .filter((row) => row.length > 0);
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
async function open(
    tab,
    second,
    { csp = null, extra = "", firstKey = null, path = "bubblesort.html", frame = {} } = {},
) {
    const before = `(${keepErrors})();(${recordPage})(${second * 1000 + 999}, ${JSON.stringify(firstKey)});${extra}`;
    const server = await serve(pagePath, { csp, before, frame });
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
        await tab.waitFor(
            `(rows) => {
            const tree = document.querySelector(".xterm-accessibility-tree");
            const items = tree ? [...tree.children].map((item) => item.textContent.trimEnd()) : [];
            return rows.every((text, i) => items[i] === text);
        }`,
            [rows],
            10000,
        );
        await tab.press("q");
        assert.equal(await tab.statusMatches(/^exit status/), `exit status ${native.status}`);
        const writes = await tab.evaluate(() => window.bubblesortRecord.writes);
        assert.equal(writes.length, 2, "the table in one write, the colour reset in another");
        assert.equal(
            Buffer.from(writes.flat()).toString("hex"),
            native.bytes.toString("hex"),
            "every byte",
        );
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
            const sent = Buffer.from(
                (await tab.evaluate(() => window.bubblesortRecord.keys))[0] ?? [],
            ).toString("hex");
            const native = nativeRun(1, Buffer.from(sent || "00", "hex"));
            const line = `${key.name}: sent ${sent}, ${shown}, native ${native.status}`;
            console.log(line);
            if (
                sent !== key.bytes ||
                shown !== `exit status ${key.status}` ||
                native.status !== key.status
            ) {
                failures.push(`${line}; expected ${key.bytes} and ${key.status}`);
            }
            await tab.checkQuiet();
        } finally {
            await server.close();
        }
    }
    assert.deepEqual(failures, [], "keys whose bytes or exit status differ");
}

// Fails unless the page, as it is drawn now, shows the whole table (rows)
// and the line under it with nothing to scroll, in the largest font that
// fits, up to 16 px; where names the screen.
async function checkWhole(tab, rows, where) {
    const layout = await tab.evaluate((count) => {
        const page = document.documentElement;
        const rowElements = [...document.querySelectorAll(".xterm-rows > div")].slice(0, count);
        const status = document.getElementById("status").getBoundingClientRect();
        return {
            width: page.clientWidth,
            height: page.clientHeight,
            scrollWidth: page.scrollWidth,
            scrollHeight: page.scrollHeight,
            rows: rowElements.map((row) => {
                const range = document.createRange();
                range.selectNodeContents(row);
                const box = range.getBoundingClientRect();
                return { right: box.right, bottom: box.bottom, text: row.textContent };
            }),
            status: { right: status.right, bottom: status.bottom },
            // The table's 64 columns, not the columns the terminal gains beside them.
            screenWidth: Math.max(
                ...rowElements.map((row) => {
                    const range = document.createRange();
                    range.selectNodeContents(row);
                    return range.getBoundingClientRect().width;
                }),
            ),
            fontSize: parseFloat(getComputedStyle(document.querySelector(".xterm-rows")).fontSize),
        };
    }, rows.length);
    where += ` (${layout.width}x${layout.height})`;
    assert.ok(
        layout.scrollWidth <= layout.width && layout.scrollHeight <= layout.height,
        `${where}: no scroll`,
    );
    assert.equal(layout.rows.length, rows.length, `${where}: every row drawn`);
    layout.rows.forEach((row, i) => {
        assert.equal(row.text.replace(/\u00a0/g, " ").trimEnd(), rows[i], `${where}: row ${i}`);
        assert.ok(
            row.right <= layout.width + 0.5 && row.bottom <= layout.height + 0.5,
            `${where}: row ${i} shown`,
        );
    });
    assert.ok(
        layout.status.bottom <= layout.height + 0.5,
        `${where}: the line under the terminal shown`,
    );
    // Filling the width or the height; or, where the terminal's cells are
    // whole pixels (one device pixel a pixel), cells a pixel wider would not
    // fit the width.
    const cell = layout.screenWidth / 64;
    const fills =
        layout.screenWidth >= layout.width * 0.85 ||
        layout.status.bottom >= layout.height * 0.9 ||
        (Number.isInteger(cell) && (cell + 1) * 64 > layout.width - 24);
    assert.ok(
        layout.fontSize <= 16 && (layout.fontSize === 16 || fills),
        `${where}: ${layout.fontSize} px, the table ${layout.screenWidth} px wide, the line under it ` +
            `ending at ${layout.status.bottom} px`,
    );
    console.log(`${where}: ${layout.fontSize} px`);
}

// The screens of phones held upright and sideways, which the MiniBrowser's
// window cannot take (it is no narrower than some 450 pixels): the page is
// shown in a frame of the screen's size instead.
const kPhoneScreens = [
    [320, 568],
    [360, 740],
    [390, 844],
    [420, 900],
    [568, 320],
    [844, 390],
];

// Window sizes from a small tablet's to a desktop's, upright and sideways,
// then phones' screens, each in a frame of that size and then turned (the
// frame's width and height swapped): the whole table and the line under it
// fit, nothing scrolls, in the largest font that fits.
async function layoutCase(tab) {
    const native = nativeRun(1, [0x71]);
    const rows = rowsOf(native.bytes);
    let server = await open(tab, 1);
    try {
        await tab.statusMatches(/^press any key$/);
        for (const [width, height] of [
            [480, 400],
            [600, 1000],
            [1000, 600],
            [768, 1024],
            [1280, 800],
        ]) {
            await tab.resize(width, height);
            await untilHolds(() => checkWhole(tab, rows, `window ${width}x${height}`));
        }
        await tab.press("q");
        assert.equal(await tab.statusMatches(/^exit status/), `exit status ${native.status}`);
        await tab.checkQuiet();
    } finally {
        await server.close();
    }
    await tab.resize(1400, 1150);
    for (const [width, height] of kPhoneScreens) {
        server = await open(tab, 1, {
            path: "host.html",
            frame: { width, height, sandbox: false },
        });
        try {
            await tab.intoFrame();
            await tab.statusMatches(/^press any key$/);
            await tab.waitFor(showsRows, [rows]);
            await untilHolds(() => checkWhole(tab, rows, `phone ${width}x${height} in a frame`));
            await tab.top();
            await tab.evaluate(
                (w, h) => {
                    const frame = document.querySelector("iframe");
                    frame.width = w;
                    frame.height = h;
                },
                height,
                width,
            );
            await tab.intoFrame();
            await tab.waitFor((w) => document.documentElement.clientWidth === w, [height]);
            await untilHolds(() =>
                checkWhole(tab, rows, `phone ${width}x${height} in a frame, turned`),
            );
            await tab.checkQuiet();
            await tab.top();
        } finally {
            await server.close();
        }
    }
}

// The program runs where the browser will not compile WebAssembly on the
// spot: the page then instantiates it in the background.
async function backgroundCompileCase(tab) {
    const native = nativeRun(1, [0x71]);
    const extra = `WebAssembly.Module = function refuse() {
        throw new RangeError("compiling on the page's thread is refused");
    };`;
    const server = await open(tab, 1, { extra });
    try {
        await tab.statusMatches(/^press any key$/);
        await tab.waitFor(showsRows, [rowsOf(native.bytes)]);
        await tab.press("q");
        assert.equal(await tab.statusMatches(/^exit status/), `exit status ${native.status}`);
        const writes = await tab.evaluate(() => window.bubblesortRecord.writes);
        assert.equal(
            Buffer.from(writes.flat()).toString("hex"),
            native.bytes.toString("hex"),
            "every byte",
        );
        await tab.checkQuiet();
    } finally {
        await server.close();
    }
}

// A reload is a new run, seeded by the time then: loaded at second 1 and
// reloaded at second 2 (the second kept in the tab's session storage, which
// the recording reads at each load), the page shows second 2's table from
// one write of its own, and a key then ends that run.
async function reloadCase(tab) {
    const first = nativeRun(1, [0x71]);
    const second = nativeRun(2, [0x71]);
    const extra = `if (sessionStorage.getItem("second")) {
        const pinned = Number(sessionStorage.getItem("second")) * 1000 + 999;
        Date.now = () => pinned;
    }`;
    const server = await open(tab, 1, { extra });
    try {
        await tab.statusMatches(/^press any key$/);
        await tab.waitFor(showsRows, [rowsOf(first.bytes)]);
        await tab.evaluate(() => sessionStorage.setItem("second", "2"));
        await tab.reload();
        await tab.statusMatches(/^press any key$/);
        await tab.waitFor(showsRows, [rowsOf(second.bytes)]);
        const writes = await tab.evaluate(() => window.bubblesortRecord.writes);
        assert.equal(writes.length, 1, "the reloaded page's own one write");
        // The colour reset, the last of the program's sequences, comes after the key.
        const reset = execFileSync(reference, ["sequences"], { encoding: "utf8" })
            .trim()
            .split("\n")
            .pop();
        assert.equal(
            Buffer.from(writes[0]).toString("hex") + reset,
            second.bytes.toString("hex"),
            "its bytes",
        );
        await tab.press("q");
        assert.equal(await tab.statusMatches(/^exit status/), `exit status ${second.status}`);
        await tab.checkQuiet();
    } finally {
        await server.close();
    }
}

// What must not end the wait: Shift, Ctrl, Alt and Meta pressed alone, clicks
// on the terminal and beside it, resizes (narrower and wider: the terminal
// follows the window's width), and the focus leaving the page and coming
// back. The table stays whole through all of it, and a key then still ends
// the run.
async function eventsCase(tab) {
    const rows = rowsOf(nativeRun(1, [0x71]).bytes);
    const server = await open(tab, 1);
    try {
        await tab.statusMatches(/^press any key$/);
        await tab.waitFor(showsRows, [rows]);
        const stillWaiting = async (what) => {
            await sleep(150);
            assert.equal(await tab.status(), "press any key", `after ${what}`);
            assert.equal(
                (await tab.evaluate(() => window.bubblesortRecord.keys)).length,
                0,
                `no key read after ${what}`,
            );
            await tab.waitFor(showsRows, [rows]);
        };
        for (const [name, key] of [
            ["Shift", "\ue008"],
            ["Control", "\ue009"],
            ["Alt", "\ue00a"],
            ["Meta", "\ue03d"],
        ]) {
            await tab.chord(key);
            await stillWaiting(name);
        }
        const box = await tab.evaluate(() => {
            const { x, y, width, height } = document
                .querySelector(".xterm-screen")
                .getBoundingClientRect();
            return { x, y, width, height };
        });
        await tab.click(box.x + box.width / 2, box.y + 10);
        await stillWaiting("a click on the terminal");
        await tab.click(box.x + box.width / 2, box.y + box.height + 40);
        await stillWaiting("a click beside the terminal");
        const widths = {};
        for (const width of [500, 1600, 1000]) {
            await tab.resize(width, 800);
            await sleep(200);
            await stillWaiting(`a resize to ${width} pixels`);
            widths[width] = await tab.evaluate(
                () => document.querySelector(".xterm-screen").getBoundingClientRect().width,
            );
        }
        assert.ok(
            widths[1600] > widths[1000] && widths[1000] > widths[500],
            JSON.stringify(widths),
        );
        await tab.evaluate(() => {
            document.activeElement.blur();
            window.dispatchEvent(new Event("blur"));
            window.dispatchEvent(new Event("focus"));
        });
        await stillWaiting("the focus leaving and coming back");
        await tab.click(box.x + box.width / 2, box.y + 10);
        await tab.press("x");
        assert.equal(await tab.statusMatches(/^exit status/), "exit status 120");
        await tab.checkQuiet();
    } finally {
        await server.close();
    }
}

// The screenshot, read by its pixels (screenshot.cjs), in a 700 by 530
// viewport: the native bytes' colours in the header and labels, the
// starting row's values and a pass row's, black to the terminal's edges.
// The picture is kept as web-screenshot-webkit.png in the working directory.
async function screenshotCase(tab) {
    const native = nativeRun(1, [0x71]);
    const colours = [0, 1, 2].map((row) => colourOf(native.bytes, row));
    const server = await open(tab, 1);
    try {
        // The MiniBrowser's window is its viewport and its bar above it.
        await tab.resize(700, 530);
        const viewport = await tab.evaluate(() => window.innerHeight);
        await tab.resize(700, 530 + (530 - viewport));
        await tab.statusMatches(/^press any key$/);
        await tab.waitFor(showsRows, [rowsOf(native.bytes)]);
        await sleep(200);
        const png = await tab.screenshot();
        writeFileSync("web-screenshot-webkit.png", png);
        const regions = await tab.evaluate(regionsOf);
        const scale = await tab.evaluate(() => window.devicePixelRatio);
        await tab.checkQuiet();
        await tab.goto(server.url("blank.html"));
        const counts = await tab.evaluateAsync(
            countPixels,
            png.toString("base64"),
            regions,
            colours,
            scale,
        );
        console.log(JSON.stringify(counts));
        judgeScreenshot(counts, colours);
    } finally {
        await server.close();
    }
}

// Returns the colour (palette.json's) the bytes leave the cell at column 4
// of row in, as a terminal reads their colour sequences (the colour goes on
// from row to row).
function colourOf(bytes, row) {
    const text = bytes.toString("latin1");
    let colour = kPaletteFile.foreground;
    const at = { row: 0, column: 0 };
    for (let i = 0; i < text.length; ++i) {
        if (text.startsWith("\x1b[", i)) {
            const end = text.indexOf("m", i);
            for (const parameter of text
                .slice(i + 2, end)
                .split(";")
                .map(Number)) {
                if (parameter >= 30 && parameter <= 37) {
                    colour = parameter - 30;
                } else if (parameter >= 90 && parameter <= 97) {
                    colour = parameter - 90 + 8;
                } else if (parameter === 39) {
                    colour = kPaletteFile.foreground;
                }
            }
            i = end;
        } else if (text[i] === "\r") {
            at.column = 0;
        } else if (text[i] === "\n") {
            at.row += 1;
        } else if (at.row === row && at.column === 4) {
            return kPaletteFile.colours[colour].hex;
        } else {
            at.column += 1;
        }
    }
    throw new Error(`no cell at row ${row}, column 4`);
}

// In a course page's frame, sandboxed as a teacher frames it: the host's
// text field keeps the focus at load, what is typed there stays there and
// ends no wait, the table fits the frame; a click into the frame, then a
// key, ends the run.
async function frameCase(tab) {
    const native = nativeRun(1, [0x71]);
    const rows = rowsOf(native.bytes);
    const server = await open(tab, 1, { path: "host.html" });
    try {
        await tab.intoFrame();
        await tab.statusMatches(/^press any key$/);
        await tab.waitFor(showsRows, [rows]);
        // WebKit keeps the focus from a framed page that asks for it at load,
        // but the page's own focus shows that it asked.
        assert.equal(
            await tab.evaluate(() => document.activeElement === document.body),
            true,
            "the framed page focuses nothing of its own at load",
        );
        await tab.top();
        assert.equal(
            await tab.evaluate(() => document.activeElement.id),
            "notes",
            "the host's field keeps the focus",
        );
        // A click on the host's field first: once WebDriver has sent commands
        // to the frame, its keys go nowhere until a click picks a frame again.
        const notes = await tab.evaluate(() => {
            const { x, y, width, height } = document
                .getElementById("notes")
                .getBoundingClientRect();
            return { x: x + width / 2, y: y + height / 2 };
        });
        await tab.click(notes.x, notes.y);
        await tab.typeInto("#notes", "no key");
        await sleep(150);
        assert.equal(
            await tab.evaluate(() => document.getElementById("notes").value),
            "no key",
            "the host's typing stays in the host",
        );
        await tab.intoFrame();
        assert.equal(await tab.status(), "press any key", "after the host's typing");
        assert.equal(
            (await tab.evaluate(() => window.bubblesortRecord.keys)).length,
            0,
            "no key read",
        );
        await untilHolds(() => checkWhole(tab, rows, "in the frame"));
        await tab.top();
        const box = await tab.evaluate(() => {
            const { x, y, width } = document.querySelector("iframe").getBoundingClientRect();
            return { x, y, width };
        });
        await tab.click(box.x + box.width / 2, box.y + 40);
        await tab.press("q");
        await tab.intoFrame();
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
        background_compile: backgroundCompileCase,
        reload: reloadCase,
        events: eventsCase,
        frame: frameCase,
        screenshot: screenshotCase,
        no_webassembly: async (tab) => {
            const sentence = await failureSentence(tab, {
                extra: "delete globalThis.WebAssembly;",
            });
            assert.equal(
                sentence,
                "This page needs WebAssembly, which this browser has turned off.",
            );
        },
        refused_compile: async (tab) => {
            const sentence = await failureSentence(tab, { csp: "script-src 'unsafe-inline'" });
            assert.match(sentence, /refused to compile the program's WebAssembly/);
        },
        start_failure: async (tab) => {
            const extra = `WebAssembly.Module = function refuse() { throw new RangeError("refused"); };
                WebAssembly.instantiate = () => Promise.reject(new Error("the instantiation failed"));`;
            assert.equal(
                await failureSentence(tab, { extra }),
                "The program could not run here: the instantiation failed.",
            );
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
    if (
        !cases[what] ||
        !pagePath ||
        !reference ||
        !process.env.BUBBLESORT_MINIBROWSER ||
        (what === "table" && !/^\d+$/.test(argument ?? ""))
    ) {
        console.error(
            `usage: webkit_test.cjs ${[...Object.keys(cases), ...Object.keys(cannot)].join("|")} [SECOND]`,
        );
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
