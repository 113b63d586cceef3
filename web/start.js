// Starts the program: its WebAssembly is compiled and instantiated before
// the terminal's code runs and the terminal opens (this script stands before
// them), and the program's start (run.js) waits for both. The program writes
// to the terminal and reads key presses through the two functions it is
// given. programWasm() returns the program's WebAssembly, put in the page
// when it is made. `started` is a promise of the program, rejected with the
// reason when it cannot start: no WebAssembly, its compiling refused, or any
// other failure, on the spot or in the background.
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

// Returns a promise of the program, started.
function startProgram() {
    let fail;
    const failed = new Promise((resolve, reject) => {
        fail = reject;
    });
    // Instantiates the program's WebAssembly with imports, and hands the
    // instance to ready: at once where the browser compiles a module this size
    // on the spot, so that the program starts as soon as this page's script has
    // run (as the terminal's first drawing is made); otherwise in the
    // background. A failure on either path rejects `failed`.
    const instantiate = (imports, ready) => {
        const bytes = programWasm();
        let module;
        try {
            module = new WebAssembly.Module(bytes);
        } catch {
            WebAssembly.instantiate(bytes, imports).then((result) => ready(result.instance), fail);
            return {};
        }
        try {
            ready(new WebAssembly.Instance(module, imports));
        } catch (error) {
            fail(error);
        }
        return {};
    };
    try {
        const program = createBubblesort({
            instantiateWasm: instantiate,
            terminalWrite: (bytes) => terminal.write(bytes),
            terminalKey: nextKey,
        });
        return Promise.race([program, failed]);
    } catch (error) {
        return Promise.reject(error);
    }
}

// Emscripten's script stops with an uncaught error where WebAssembly is
// missing, so it is not asked to start then.
const started =
    typeof WebAssembly === "object" ? startProgram() : Promise.reject(new Error("no WebAssembly"));
