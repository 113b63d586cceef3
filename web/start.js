// Starts the program: its WebAssembly compiles and is instantiated while the
// terminal's code runs and the terminal opens (this script stands before
// them), and the program's start (run.js) waits for both. The program writes
// to the terminal and reads key presses through the two functions it is
// given. programWasm() returns the program's WebAssembly, put in the page
// when it is made.
const typed = []; // key presses not yet read, each the bytes the terminal sent
let deliver = null; // the waiting read's resolve, while the program waits

// Returns a promise of the next key press's bytes.
function nextKey() {
    say("press any key");
    if (typed.length > 0) {
        return Promise.resolve(typed.shift());
    }
    return new Promise((resolve) => {
        deliver = resolve;
    });
}

const started = createBubblesort({
    wasmBinary: programWasm(),
    terminalWrite: (bytes) => terminal.write(bytes),
    terminalKey: nextKey,
});
