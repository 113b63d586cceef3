// The keyboard's learner: the focus ring round the terminal, and Tab and
// Shift+Tab out of the page once the run has ended, framed or not.
"use strict";
const assert = require("node:assert/strict");
const { tableOf } = require("../native.cjs");
const { boxOf, openPage, recordOf, statusReads } = require("../page.cjs");
const { coloursIn, countContrasting } = require("../screenshot.cjs");
const { waitForRows } = require("../terminal_rows.cjs");

// The focus, seen: while the terminal's field has the focus, a ring 2 px
// thick round the terminal's box, every pixel of it at least 3:1 against the
// black round it, drawn (nothing covers it); without the focus, none.
async function focusCase(driver) {
    const { rows } = tableOf(1);
    const rings = [];
    for (const focused of [true, false]) {
        await openPage(driver, { screen: { width: 700, height: 530, mobile: false } });
        await waitForRows(driver, rows);
        if (!focused) {
            await driver.evaluate(() => document.activeElement.blur());
        }
        assert.equal(
            await driver.evaluate(() =>
                document.activeElement.classList.contains("xterm-helper-textarea"),
            ),
            focused,
        );

        const box = await boxOf(driver, "#terminal");
        const { png, scale } = await driver.screenshot();
        // The 2 px just outside the box, on each side, less the corners.
        const regions = [
            ["top", { x: box.x, y: box.y - 2, width: box.width, height: 2 }],
            ["bottom", { x: box.x, y: box.y + box.height, width: box.width, height: 2 }],
            ["left", { x: box.x - 2, y: box.y, width: 2, height: box.height }],
            ["right", { x: box.x + box.width, y: box.y, width: 2, height: box.height }],
        ];
        rings.push(
            countContrasting(
                await driver.inBlankPage(coloursIn, png.toString("base64"), regions, scale),
            ),
        );
    }
    console.log(JSON.stringify(rings));
    for (const [side, { contrasting, all }] of Object.entries(rings[0])) {
        assert.ok(
            contrasting >= all * 0.95,
            `focused: the ring's ${side}, ${contrasting} of ${all}`,
        );
    }
    for (const [side, { contrasting }] of Object.entries(rings[1])) {
        assert.equal(contrasting, 0, `unfocused: no ring at its ${side}`);
    }
}

// Runs in the page before its scripts: records, in window.bubblesortTabs,
// for each Tab pressed in the page, whether the page kept it from the
// browser (its default prevented, as the browser's focus sees it).
function recordTabs() {
    const tabs = [];
    window.bubblesortTabs = tabs;
    // Read once the key's event has been handled (the terminal stops it
    // from going further up when it keeps it).
    window.addEventListener(
        "keydown",
        (event) => {
            // WebKitGTK names the key of Shift+Tab "Unidentified".
            if (event.key === "Tab" || event.code === "Tab") {
                setTimeout(() =>
                    tabs.push({ shift: event.shiftKey, kept: event.defaultPrevented }),
                );
            }
        },
        true,
    );
}

// From a course page with a link before the frame and one after it, the
// keyboard alone: Tab from the first link into the page's terminal; Tab then
// ends the run (exit status 9) as any key does, and the page keeps it; once
// the run has ended, Tab goes to the browser, which moves on to the link
// after the frame, and Shift+Tab, from there, back into the terminal and on
// to the link before it, no key reaching the program. And the page alone:
// Tab ends the run, kept, and Shift+Tab after it is the browser's.
async function keyboardCase(driver) {
    const inField = () => document.activeElement?.classList.contains("xterm-helper-textarea");
    const tabs = () => driver.evaluate(() => window.bubblesortTabs);
    await openPage(driver, { host: true, links: true, before: { fn: recordTabs } });
    await driver.toHost();
    const before = await boxOf(driver, "#before");
    // The link the learner starts from: clicked, and focused (a click leaves
    // a link without the focus in some engines).
    await driver.click(before.x + 2, before.y + before.height / 2);
    await driver.evaluate(() => document.getElementById("before").focus());
    await driver.press({ key: "Tab" });
    await driver.toPage();
    await driver.waitFor(inField);
    await driver.press({ key: "Tab" });
    assert.equal(await statusReads(driver, /^exit status/), "exit status 9", "Tab ends the run");
    await driver.press({ key: "Tab" });
    await driver.toHost();
    await driver.waitFor(() => document.activeElement.id === "after");
    await driver.press({ key: "Tab", modifiers: ["Shift"] });
    await driver.waitFor(() => document.activeElement.tagName === "IFRAME");
    await driver.toPage();
    await driver.waitFor(inField);
    await driver.press({ key: "Tab", modifiers: ["Shift"] });
    await driver.toHost();
    await driver.waitFor(() => document.activeElement.id === "before");
    await driver.toPage();
    const kept = [
        { shift: false, kept: true },
        { shift: false, kept: false },
        { shift: true, kept: false },
    ];
    await driver.waitFor((count) => window.bubblesortTabs.length >= count, [kept.length]);
    assert.deepEqual(await tabs(), kept, "the Tabs the framed page kept");
    assert.equal((await recordOf(driver)).keys.length, 1, "one key read, the first Tab");

    await openPage(driver, { before: { fn: recordTabs } });
    assert.ok(await driver.evaluate(inField), "the terminal has the focus");
    await driver.press({ key: "Tab" });
    await statusReads(driver, "exit status 9");
    await driver.press({ key: "Tab", modifiers: ["Shift"] });
    await driver.waitFor(() => window.bubblesortTabs.length >= 2);
    assert.deepEqual(
        await tabs(),
        [
            { shift: false, kept: true },
            { shift: true, kept: false },
        ],
        "the Tabs the page kept",
    );
}

// The cases, in the order they run.
module.exports = [
    { name: "focus", run: focusCase, needs: ["windowFocus"] },
    { name: "keyboard", run: keyboardCase },
];
