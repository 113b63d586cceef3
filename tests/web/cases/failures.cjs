// Where the program cannot run, the line under the terminal says why in one
// sentence: WebAssembly turned off, its compiling refused, its start failed.
"use strict";
const assert = require("node:assert/strict");
const { kDesktop, sleep, statusReads } = require("../page.cjs");

// Waits until the page, loaded with options (before run ahead of its
// scripts), says in one sentence why the program cannot run; returns the
// sentence a moment later, so that an error or warning after it reaches the
// console before the quiet check.
async function failureShown(driver, options) {
    await driver.open({ screen: kDesktop, ...options });
    const sentence = await statusReads(driver, /^(This|The) .*\.$/);
    await sleep(200);
    return sentence;
}

// WebAssembly turned off, as a browser's lockdown or enhanced-security mode
// turns it off: the page has no WebAssembly object. The page says so itself,
// without asking Emscripten's script to start (which would warn of it on the
// console and fail on the missing object).
async function noWebAssemblyCase(driver) {
    const sentence = await failureShown(driver, {
        before: {
            fn: () => {
                delete globalThis.WebAssembly;
            },
        },
    });
    assert.equal(sentence, "This page needs WebAssembly, which this browser has turned off.");
}

// WebAssembly's compiling refused by a security policy: the page served with
// a Content-Security-Policy header that allows its scripts but not the
// compiling ('wasm-unsafe-eval'), which the browser enforces beside the
// page's own. The browser's own report of the refusal is no error of the
// page's.
async function refusedCompileCase(driver) {
    const sentence = await failureShown(driver, { csp: "script-src 'unsafe-inline'" });
    assert.match(sentence, /refused to compile the program's WebAssembly/);
}

// A start that fails in the background: compiling on the spot refused, and
// the background's instantiation failing. The failure is shown, not left
// pending.
async function startFailureCase(driver) {
    const sentence = await failureShown(driver, {
        before: {
            fn: () => {
                WebAssembly.Module = function refuse() {
                    throw new RangeError("compiling on the page's thread is refused");
                };
                WebAssembly.instantiate = () =>
                    Promise.reject(new Error("the instantiation failed"));
            },
        },
    });
    assert.equal(sentence, "The program could not run here: the instantiation failed.");
}

// The cases, in the order they run.
module.exports = [
    { name: "no_webassembly", run: noWebAssemblyCase },
    {
        name: "refused_compile",
        run: refusedCompileCase,
        // The browser's own report of the refusal, which is not the page's.
        browsersOwn: /^(Error: )?Content-Security-Policy: /,
    },
    { name: "start_failure", run: startFailureCase },
];
