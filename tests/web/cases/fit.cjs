// The table on every screen: its colours in a screenshot, the whole table in
// the largest font that fits on phones, tablets, desktops and small windows,
// a tap on a touch screen, and the browser's zoom.
"use strict";
const assert = require("node:assert/strict");
const { writeFileSync } = require("node:fs");
const { checkWhole } = require("../layout.cjs");
const { geometry, tableOf } = require("../native.cjs");
const { boxOf, openPage, recordOf, sleep, statusReads, untilHolds } = require("../page.cjs");
const { coloursIn, countPixels, judgeScreenshot, regionsOf } = require("../screenshot.cjs");
const { waitForRows } = require("../terminal_rows.cjs");

// The screenshot of a 700 by 530 viewport, read by its pixels: the colours
// the native bytes give the header and the labels, the starting row's values
// and a pass row's, each alone on black, black to the terminal's edges
// (screenshot.cjs). The picture is kept as web-screenshot-ENGINE.png in the
// working directory (the README's docs/web.png is Chromium's).
async function screenshotCase(driver) {
    const { cells: expected, rows } = tableOf(1);
    await openPage(driver, { screen: { width: 700, height: 530, mobile: false } });
    await waitForRows(driver, rows);
    const { png, scale } = await driver.screenshot();
    writeFileSync(`web-screenshot-${driver.name}.png`, png);
    const regions = await driver.evaluate(regionsOf, geometry());
    const first = geometry().labelWidth; // a row's first value
    const colours = [
        expected[0][first].colour,
        expected[1][first].colour,
        expected[2][first].colour,
    ];
    const counts = countPixels(
        await driver.inBlankPage(coloursIn, png.toString("base64"), regions, scale),
        colours,
    );
    console.log(JSON.stringify(counts));
    judgeScreenshot(counts, colours);
}

// The screens of phones held upright and sideways, tablets, desktops and
// small windows.
const kScreens = [
    { name: "phone 320x568", width: 320, height: 568, mobile: true },
    { name: "phone 360x740", width: 360, height: 740, mobile: true },
    { name: "phone 390x844", width: 390, height: 844, mobile: true },
    { name: "phone 420x900", width: 420, height: 900, mobile: true },
    { name: "phone sideways 568x320", width: 568, height: 320, mobile: true },
    { name: "phone sideways 844x390", width: 844, height: 390, mobile: true },
    { name: "tablet 768x1024", width: 768, height: 1024, mobile: true },
    { name: "tablet sideways 1024x768", width: 1024, height: 768, mobile: true },
    { name: "desktop 1280x800", width: 1280, height: 800, mobile: false },
    { name: "desktop 1920x1080", width: 1920, height: 1080, mobile: false },
    { name: "window 480x400", width: 480, height: 400, mobile: false },
    { name: "window 600x1000", width: 600, height: 1000, mobile: false },
];

// Every screen, loaded at that size and then turned (its width and height
// swapped): the whole table and the line under it fit; the key after it
// ends the run.
async function layoutCase(driver) {
    const { native, rows } = tableOf(1);
    for (const screen of kScreens) {
        await openPage(driver, { screen });
        await waitForRows(driver, rows);
        const touch = driver.touches(screen);
        await untilHolds(() => checkWhole(driver, screen.name, rows, touch));
        const turned = { ...screen, width: screen.height, height: screen.width };
        await driver.setScreen(turned);
        await driver.waitFor((w) => window.innerWidth === w, [turned.width]);
        await untilHolds(() => checkWhole(driver, `${screen.name} turned`, rows, touch));
        await driver.press({ key: "q" });
        assert.equal(
            await statusReads(driver, /^exit status/),
            `exit status ${native.status}`,
            screen.name,
        );
    }
}

// On each phone and tablet, a tap on the table focuses the terminal's field,
// at 16 px (no zoom in iOS), and leaves the run waiting; the key after it
// ends the run.
async function tapCase(driver) {
    const { native, rows } = tableOf(1);
    for (const screen of kScreens.filter((s) => s.mobile)) {
        await openPage(driver, { screen });
        await waitForRows(driver, rows);
        await driver.evaluate(() => document.activeElement.blur());
        const box = await boxOf(driver, ".xterm-screen");
        await driver.tap(box.x + box.width / 2, box.y + box.height / 2);
        const field = await driver.evaluate(() => ({
            focused: document.activeElement?.classList.contains("xterm-helper-textarea") ?? false,
            fontSize: parseFloat(
                getComputedStyle(document.querySelector(".xterm-helper-textarea")).fontSize,
            ),
        }));
        assert.ok(field.focused, `${screen.name}: a tap focuses the terminal's field`);
        assert.ok(field.fontSize >= 16, `${screen.name}: the field's font is ${field.fontSize} px`);
        await sleep(100);
        assert.equal((await recordOf(driver)).keys.length, 0, `${screen.name}: a tap is no key`);
        await driver.press({ key: "q" });
        assert.equal(
            await statusReads(driver, /^exit status/),
            `exit status ${native.status}`,
            screen.name,
        );
    }
}

// The browser's zoom, at 200 % and 400 % of a 1280 by 800 window: the room
// that leaves (640 by 400, 320 by 200), at two and four device pixels a pixel
// where the driver sets them. The text's size on the screen (the font times
// the zoom) is at least twice that at 100 % at 200 %, and 1.9 times at 400 %;
// the line under the terminal grows with it; nothing is to scroll across,
// every row whole within the width (a table taller than the window is
// scrolled to, down).
async function zoomCase(driver) {
    const { rows } = tableOf(1);
    const sizes = {};
    for (const zoom of [1, 2, 4]) {
        const screen = { width: 1280 / zoom, height: 800 / zoom, mobile: false, zoom };
        await openPage(driver, { screen });
        await waitForRows(driver, rows);
        await untilHolds(() => checkWhole(driver, `${zoom * 100} %`, rows));
        const font = await driver.evaluate(() => ({
            table: parseFloat(getComputedStyle(document.querySelector(".xterm-rows")).fontSize),
            status: parseFloat(getComputedStyle(document.getElementById("status")).fontSize),
        }));
        sizes[zoom] = { table: font.table * zoom, status: font.status * zoom };
    }
    console.log(JSON.stringify(sizes));
    const ratio = (zoom, what) => sizes[zoom][what] / sizes[1][what];
    assert.ok(ratio(2, "table") >= 2, `200 %: the table's text ${ratio(2, "table")} times`);
    assert.ok(ratio(4, "table") >= 1.9, `400 %: the table's text ${ratio(4, "table")} times`);
    assert.ok(ratio(2, "status") >= 2 && ratio(4, "status") >= 4, "the line under it");
}

// The cases, in the order they run.
module.exports = [
    { name: "screenshot", run: screenshotCase },
    { name: "layout", run: layoutCase },
    { name: "tap", run: tapCase, needs: ["tap"] },
    { name: "zoom", run: zoomCase, needs: ["zoom"] },
];
