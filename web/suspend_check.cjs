// Runs the suspend check's build of the program (web/CMakeLists.txt) to its
// key wait and on to its end, as the page runs the program: every write
// handed on, one key press (q) given when the program asks for it. Built
// unoptimised with Asyncify's assertions, the program stops at the wait
// ("unreachable") when a function on the stack there cannot be suspended;
// this then fails, as it does for any other end than q's exit status.
//
//   node suspend_check.cjs PROGRAM_JS
"use strict";
const { readFileSync } = require("node:fs");
const { resolve } = require("node:path");

const kKey = Uint8Array.of(0x71); // q
const kExitStatus = 0x71; // q's code, the program's exit status for it

// Runs the program and returns its exit status and how many key presses it asked for.
async function run(path) {
    const createProgram = require(resolve(path));
    let asked = 0;
    let written = 0;
    const wasm = readFileSync(resolve(path).replace(/\.js$/, ".wasm"));
    const program = await createProgram({
        // As the page does: the WebAssembly handed over, not fetched.
        instantiateWasm: (imports, ready) => {
            WebAssembly.instantiate(wasm, imports).then((result) => ready(result.instance));
            return {};
        },
        terminalWrite: (bytes) => {
            written += bytes.length;
        },
        // The key comes later, as a person's does, so that the program is suspended.
        terminalKey: () => {
            asked += 1;
            return new Promise((done) => setTimeout(() => done(kKey), 10));
        },
    });
    const status = await program.runMain();
    return { status, asked, written };
}

run(process.argv[2]).then(
    ({ status, asked, written }) => {
        if (status !== kExitStatus || asked !== 1 || written === 0) {
            console.error(
                `suspend check: exit status ${status} after ${asked} key waits and ${written} bytes; ` +
                    `expected ${kExitStatus} after one wait`,
            );
            process.exit(1);
        }
    },
    (error) => {
        console.error(
            `suspend check: the program failed at its key wait, where a function on the stack ` +
                `is not in the ASYNCIFY_ONLY list (web/CMakeLists.txt): ${error?.stack ?? error}`,
        );
        process.exit(1);
    },
);
