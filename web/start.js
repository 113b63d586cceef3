// Starts the program: its WebAssembly is compiled and instantiated, and the
// program's start (run.js) waits for it. The program writes to the terminal
// and reads key presses through the two functions it is given; the key
// presses reach it through pressed(), which keeps those from before its wait
// in order, as a terminal keeps type-ahead. `started` is a promise of the
// program, rejected with the reason when it cannot start: no WebAssembly, its
// compiling refused, or any other failure, on the spot or in the background.
// createBubblesort is Emscripten's script's; programWasm() returns the
// program's WebAssembly, put in the page by make_page.mjs.
import { terminal, say } from "./terminal.js";

const typed = []; // key presses not yet read, each the bytes the terminal sent
let deliver = null; // the waiting read's resolve, while the program waits
const encoder = new TextEncoder();

// Returns what the line under the terminal says while the program waits, and
// so what a screen reader hears: on a touch screen, that a tap on the table
// brings up the keyboard.
function waiting() {
    const touch = matchMedia("(pointer: coarse)").matches;
    return `Bubble sort table above. ${touch ? "Tap it, then press" : "Press"} any key to end.`;
}

// Returns a promise of the next key press's bytes.
function nextKey() {
    say(waiting());
    if (typed.length > 0) {
        return Promise.resolve(typed.shift());
    }
    return new Promise((resolve) => {
        deliver = resolve;
    });
}

// Hands the text of one key press, as the terminal sends it, to the waiting
// read, or keeps it for the next.
export function pressed(data) {
    const bytes = encoder.encode(data);
    if (deliver) {
        const read = deliver;
        deliver = null;
        read(bytes);
    } else {
        typed.push(bytes);
    }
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
export const started =
    typeof WebAssembly === "object" ? startProgram() : Promise.reject(new Error("no WebAssembly"));
