// Runs one of the web page's cases (cases.cjs) in one engine:
//
//   node page_test.cjs ENGINE CASE [SECOND]
//
// ENGINE is chromium or firefox (headless, puppeteer_driver.cjs) or webkit
// (the MiniBrowser on an Xvfb display of its own, webdriver_driver.cjs); CASE
// one of cases.cjs's, table with the SECOND its clock is pinned to.
// BUBBLESORT_PAGE names the page and BUBBLESORT_NATIVE_REFERENCE the tool that
// runs the native program (native_reference.cpp); puppeteer-core comes from
// NODE_PATH, WebKit's MiniBrowser from BUBBLESORT_MINIBROWSER. A case the
// engine cannot drive prints why and exits with 77, which CTest reports as
// skipped.
"use strict";
const { kCases, kLimits } = require("./cases.cjs");

// Starts the engine's driver for the page at pagePath.
async function startDriver(engine, pagePath) {
    if (engine === "webkit") {
        const { WebDriverDriver } = require("./webdriver_driver.cjs");
        return WebDriverDriver.start(pagePath);
    }
    const { PuppeteerDriver } = require("./puppeteer_driver.cjs");
    return PuppeteerDriver.start(engine, pagePath);
}

async function main() {
    const [engine, what, argument] = process.argv.slice(2);
    if (
        !kLimits[engine] ||
        !kCases[what] ||
        !process.env.BUBBLESORT_PAGE ||
        !process.env.BUBBLESORT_NATIVE_REFERENCE ||
        (engine === "webkit" && !process.env.BUBBLESORT_MINIBROWSER) ||
        (what === "table" && !/^\d+$/.test(argument ?? ""))
    ) {
        console.error(
            `usage: page_test.cjs ${Object.keys(kLimits).join("|")} ` +
                `${Object.keys(kCases).join("|")} [SECOND]`,
        );
        console.error("with BUBBLESORT_PAGE and BUBBLESORT_NATIVE_REFERENCE set");
        process.exit(2);
    }
    const limit = kLimits[engine][what];
    if (limit) {
        console.log(`SKIPPED in ${engine}: ${limit}`);
        process.exit(77);
    }
    const driver = await startDriver(engine, process.env.BUBBLESORT_PAGE);
    try {
        await kCases[what](driver, Number(argument));
    } finally {
        await driver.close();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
