// What assistive technology gets: the table as a screen reader is given it,
// what the live region says over time, and axe-core's audit.
"use strict";
const assert = require("node:assert/strict");
const { readFileSync } = require("node:fs");
const { tableOf } = require("../native.cjs");
const { kDesktop, kWaiting, kWaitingTouch, openPage, sleep, statusReads } = require("../page.cjs");
const { readerTable, readerTableOf } = require("../reader_table.cjs");
const { waitForRows } = require("../terminal_rows.cjs");

// The table as a screen reader is given it, against the native program's
// rows: read from the browser's accessibility tree where its driver gives
// one (Chromium's), else by the DOM's roles. The tree holds one table, whose
// rows are the native rows (readerTableOf); beside it only the heading, the
// terminal's field and the line under it, so that no digit of the table is
// read twice (the terminal's own rows are hidden from it); the page's main
// landmark is named.
async function screenReaderCase(driver) {
    const { cells, rows } = tableOf(1);
    const wanted = readerTableOf(cells);
    await openPage(driver);
    await waitForRows(driver, rows);
    await driver.waitFor(readerTable, [JSON.stringify(wanted)]);
    // What the page brings up to date a moment after drawing has done so.
    await sleep(1000);
    const tree = driver.can.accessibilityTree ? await driver.accessibilityTree() : null;
    if (tree === null) {
        console.log(`${driver.name}: ${driver.why("accessibilityTree")}; the DOM's roles`);
        const outside = await driver.evaluate(() => {
            const hidden = (element) =>
                element.closest("[aria-hidden=true], table, .unseen, script, style, noscript");
            const texts = [];
            const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                if (!hidden(node.parentElement) && node.textContent.trim() !== "") {
                    texts.push(node.textContent.trim());
                }
            }
            const main = document.querySelector("main");
            const roles = [...document.querySelectorAll("[role]")]
                .filter((element) => !hidden(element))
                .map((element) => element.getAttribute("role"))
                .filter((role) => !["presentation", "none"].includes(role));
            return {
                roles,
                texts: texts.filter((text) => !text.startsWith("The bubble sort demonstration")),
                main: main.getAttribute("aria-label") ?? main.getAttribute("aria-labelledby"),
                heading: document.querySelector("h1")?.textContent,
                field: document.querySelector(".xterm-helper-textarea").getAttribute("aria-label"),
            };
        });
        assert.deepEqual(
            outside.texts,
            [kWaiting],
            "the only text outside the table and hidden rows",
        );
        assert.deepEqual(outside.roles, [], "no roles of its own outside the table");
        assert.equal(outside.heading, "Bubble sort");
        assert.ok(outside.main, "the main landmark is named");
        assert.equal(outside.field, "Terminal input");
        return;
    }
    const tables = [];
    const others = [];
    const walk = (node) => {
        if (node.role === "table" || node.role === "grid") {
            tables.push(node);
            return;
        }
        if (!["generic", "none", "InlineTextBox"].includes(node.role)) {
            others.push(`${node.role} ${node.name}`);
        }
        node.children.forEach(walk);
    };
    walk(tree);
    assert.equal(tables.length, 1, "one table in the accessibility tree");
    const shown = [];
    const cellsOfRow = (node) =>
        node.children.flatMap((child) =>
            ["cell", "gridcell", "columnheader", "rowheader"].includes(child.role)
                ? [{ role: child.role === "gridcell" ? "cell" : child.role, text: child.name }]
                : cellsOfRow(child),
        );
    const rowsOf = (node) =>
        node.children.forEach((child) =>
            child.role === "row" ? shown.push(cellsOfRow(child)) : rowsOf(child),
        );
    rowsOf(tables[0]);
    assert.deepEqual(shown, wanted, "the table's rows, headers and cells");
    assert.deepEqual(
        others.sort(),
        [
            "RootWebArea bubblesort",
            "main Bubble sort",
            "heading Bubble sort",
            "StaticText Bubble sort",
            "textbox Terminal input",
            "paragraph ",
            `StaticText ${kWaiting}`,
        ].sort(),
        "what the tree holds beside the table",
    );
}

// Runs in the page before its scripts: records, in window.bubblesortSpoken,
// every change made to a live region's text (an element with aria-live, or
// the role of alert, status or log, and what is inside one), as a screen
// reader hears each change, even to the same text: the milliseconds since
// the navigation, the region's politeness and its text.
function recordSpoken() {
    const spoken = [];
    window.bubblesortSpoken = spoken;
    // The live region's text when the document has loaded, and when that was.
    window.addEventListener("load", () => {
        window.bubblesortAtLoad = {
            ms: performance.now(),
            text: document.getElementById("status")?.textContent ?? null,
        };
    });
    const kRegions = "[aria-live], [role=alert], [role=status], [role=log]";
    const politeness = (element) =>
        element.getAttribute("aria-live") ??
        { alert: "assertive", status: "polite", log: "polite" }[element.getAttribute("role")] ??
        null;
    new MutationObserver((mutations) => {
        const changed = new Set();
        for (const mutation of mutations) {
            const node = mutation.target;
            const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
            const region = element?.closest(kRegions);
            if (region && mutation.type !== "attributes") {
                changed.add(region);
            }
        }
        for (const region of changed) {
            const live = politeness(region);
            const text = region.textContent.trim();
            if (live !== "off" && text !== "") {
                spoken.push({ ms: Math.round(performance.now()), live, text });
            }
        }
    }).observe(document, { subtree: true, childList: true, characterData: true });
}

// What a screen reader is told as the page runs, over time: the line under
// the terminal in the page and empty when the document has loaded (a change
// before would be taken, in Firefox, for its first text, and not read out);
// one polite announcement after that, the sentence the line under the
// terminal shows, while the program waits (on a touch screen, to tap first),
// once though it reads a report before the key (where the driver can insert
// one); nothing else in the two seconds after it; after the key, the exit
// status, once; never an assertive one, and the line under the terminal the
// only live region.
async function announcementsCase(driver) {
    const ended = `exit status ${tableOf(1).native.status}`;
    const screens = [kDesktop, { width: 390, height: 844, mobile: true }].filter(
        (screen) => !screen.mobile || driver.touches(screen),
    );
    for (const screen of screens) {
        const waiting = driver.touches(screen) ? kWaitingTouch : kWaiting;
        await openPage(driver, { screen, before: { fn: recordSpoken } });
        if (driver.can.insertText && driver.can.insertTextAtOnce) {
            // A focus report inserted as the terminal's text (Chromium's
            // insertion alone takes more than one character): no key, so the
            // program waits again, and the sentence is not said again.
            await driver.insertText("\x1b[I");
            await driver.waitFor(() => window.bubblesortRecord.keys.length === 1);
        }
        await sleep(2000);
        const before = await driver.evaluate(() => window.bubblesortSpoken);
        await driver.press({ key: "q" });
        await statusReads(driver, ended);
        await sleep(1000);
        const spoken = await driver.evaluate(() => window.bubblesortSpoken);
        const regions = await driver.evaluate(() =>
            [
                ...document.querySelectorAll(
                    "[aria-live], [role=alert], [role=status], [role=log]",
                ),
            ].map((region) => region.id),
        );
        console.log(JSON.stringify(spoken));
        assert.deepEqual(regions, ["status"], "the line under the terminal is the one live region");
        assert.deepEqual(
            spoken.map(({ live, text }) => ({ live, text })),
            [
                { live: "polite", text: waiting },
                { live: "polite", text: ended },
            ],
            `what is announced (${screen.width}x${screen.height})`,
        );
        assert.equal(before.length, 1, "one announcement while the program waits");
        const atLoad = await driver.evaluate(() => window.bubblesortAtLoad);
        assert.equal(atLoad?.text, "", "the line under the terminal, empty at load");
        assert.ok(spoken[0].ms > atLoad.ms, "the sentence said after the load");
    }
}

// axe-core's audit (WCAG 2.0, 2.1 and 2.2 A and AA, and its best practice),
// of the page and of every frame within, as axe's own runners do it: a
// partial run in each document, finished in the top one. Returns each
// violation as "rule: the elements".
const kAudit = {
    runOnly: {
        type: "tag",
        values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"],
    },
};
async function audit(driver, framed) {
    const source = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
    const partial = (options) =>
        window.axe.runPartial(document, options).then((r) => JSON.stringify(r));
    const partials = [];
    const places = framed ? ["toPage", "toHost"] : ["toPage"];
    for (const place of places) {
        await driver[place]();
        await driver.addScript(source);
        partials.push(JSON.parse(await driver.evaluateAsync(partial, kAudit)));
    }
    // The top document's partial first, then its frame's.
    partials.reverse();
    const violations = await driver.evaluateAsync(
        (all, options) =>
            window.axe
                .finishRun(all, options)
                .then((result) =>
                    result.violations.map(
                        (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
                    ),
                ),
        partials,
        kAudit,
    );
    await driver.toPage();
    return violations;
}

// No violation of axe-core's rules while the program waits, once the run has
// ended, and in a course page's frame (whose own main landmark is beside the
// page's).
async function auditCase(driver) {
    await openPage(driver);
    await waitForRows(driver, tableOf(1).rows);
    assert.deepEqual(await audit(driver, false), [], "waiting");
    await driver.press({ key: "q" });
    await statusReads(driver, `exit status ${tableOf(1).native.status}`);
    assert.deepEqual(await audit(driver, false), [], "ended");
    await openPage(driver, { host: true, links: true });
    await waitForRows(driver, tableOf(1).rows);
    assert.deepEqual(await audit(driver, true), [], "framed");
}

// The cases, in the order they run.
module.exports = [
    { name: "screen_reader", run: screenReaderCase },
    { name: "announcements", run: announcementsCase },
    { name: "audit", run: auditCase },
];
