// Starts the program: its WebAssembly is compiled and instantiated before
// the terminal's code runs and the terminal opens (this script stands before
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

// Instantiates the program's WebAssembly with imports, and hands the
// instance to ready: at once where the browser compiles a module this size
// on the spot, so that the program starts as soon as this page's script has
// run (as the terminal's first drawing is made); otherwise in the background.
function instantiate(imports, ready) {
    const bytes = programWasm();
    try {
        ready(new WebAssembly.Instance(new WebAssembly.Module(bytes), imports));
    } catch {
        WebAssembly.instantiate(bytes, imports).then((result) => ready(result.instance));
    }
    return {};
}

const started = createBubblesort({
    instantiateWasm: instantiate,
    terminalWrite: (bytes) => terminal.write(bytes),
    terminalKey: nextKey,
});
