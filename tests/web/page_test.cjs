// Runs one of the web page's cases (cases.cjs) in one engine, or lists them:
//
//   node page_test.cjs ENGINE CASE [SECOND]
//   node page_test.cjs --list
//
// ENGINE is chromium or firefox (headless, puppeteer_driver.cjs) or webkit
// (the MiniBrowser on an Xvfb display of its own, webkit_driver.cjs); CASE
// one of cases.cjs's, with the SECOND its clock is pinned to where it takes
// one. BUBBLESORT_PAGE names the page and BUBBLESORT_NATIVE_REFERENCE the
// tool that runs the native program (native_reference.cpp); puppeteer-core
// comes from NODE_PATH, WebKit's MiniBrowser from BUBBLESORT_MINIBROWSER. A
// case the engine cannot drive prints why and exits with 77, which CTest
// reports as skipped. Every case ends with the quiet check (page.cjs's
// checkQuiet). --list prints each run of each case, one a line: its name
// and, for a case run at given seconds, the second.
"use strict";
const { kCases } = require("./cases.cjs");
const { kDrivers } = require("./driver.cjs");
const { checkQuiet } = require("./page.cjs");

function usage() {
    console.error(
        `usage: page_test.cjs ${Object.keys(kDrivers).join("|")} ` +
            `${kCases.map((c) => c.name).join("|")} [SECOND]`,
    );
    console.error("       page_test.cjs --list");
    console.error("with BUBBLESORT_PAGE and BUBBLESORT_NATIVE_REFERENCE set");
    process.exit(2);
}

async function main() {
    const args = process.argv.slice(2);
    if (args.length === 1 && args[0] === "--list") {
        for (const { name, seconds } of kCases) {
            for (const second of seconds ?? [null]) {
                console.log(second === null ? name : `${name} ${second}`);
            }
        }
        return;
    }
    const [engine, what, argument] = args;
    const found = kCases.find((c) => c.name === what);
    if (
        !Object.hasOwn(kDrivers, engine) ||
        !found ||
        args.length !== (found.seconds ? 3 : 2) ||
        (found.seconds && !/^\d+$/.test(argument)) ||
        !process.env.BUBBLESORT_PAGE ||
        !process.env.BUBBLESORT_NATIVE_REFERENCE ||
        (engine === "webkit" && !process.env.BUBBLESORT_MINIBROWSER)
    ) {
        usage();
    }
    const Engine = kDrivers[engine]();
    const refused = (found.needs ?? []).find((need) => !Engine.can[need]);
    if (refused) {
        console.log(`SKIPPED in ${engine}: ${Engine.why(refused)}`);
        process.exit(77);
    }
    const driver = await Engine.start(process.env.BUBBLESORT_PAGE);
    try {
        await found.run(driver, argument === undefined ? 1 : Number(argument));
        await checkQuiet(driver, found.browsersOwn);
    } finally {
        await driver.close();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
