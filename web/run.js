// Runs the program on the page's terminal, as a shell runs it on a terminal:
// the program writes its bytes to the terminal and reads one key press, the
// bytes the terminal sends for it; the line under the terminal then shows its
// exit status, or in one sentence why it could not run, and a screen reader
// reads it out. Each load of the page is a new run.
import { terminal, say } from "./terminal.js";
import { keepTable } from "./table.js";
import { pressed, started } from "./start.js";

keepTable();

// Once the run has ended, Tab and Shift+Tab are the browser's again, which
// moves the focus on from the terminal; while the program waits they are
// key presses for it, as every other key is. (WebKitGTK names Shift+Tab's
// key "Unidentified"; its code is the Tab key's.)
let ended = false;
terminal.attachCustomKeyEventHandler(
    (event) => !(ended && (event.key === "Tab" || event.code === "Tab")),
);

// Key events and compositions (input methods, dead keys) come as the
// terminal's data. Text inserted without a key of its own (an on-screen
// keyboard's or an input method's commit without a composition, dictation,
// the emoji and character pickers) the terminal may drop: it is taken here
// from the terminal's text field, unless the key press it came with has
// already given the terminal's data.
let dataSinceKeyDown = false;
terminal.onData((data) => {
    dataSinceKeyDown = true;
    pressed(data);
});
terminal.textarea.addEventListener(
    "keydown",
    () => {
        dataSinceKeyDown = false;
    },
    true,
);
terminal.textarea.addEventListener("input", (event) => {
    if (event.inputType === "insertText" && event.data && !event.isComposing && !dataSinceKeyDown) {
        dataSinceKeyDown = true;
        terminal.textarea.value = "";
        pressed(event.data);
    }
});

// Returns the sentence the line under the terminal shows for a failed start
// or run, the browser's reason on one line.
function failure(error) {
    const reason = String(error?.message ?? error).replace(/\s+/g, " ");
    if (typeof WebAssembly !== "object") {
        return "This page needs WebAssembly, which this browser has turned off.";
    }
    if (error instanceof WebAssembly.CompileError || error instanceof EvalError) {
        return `This browser refused to compile the program's WebAssembly (${reason}).`;
    }
    return `The program could not run here: ${reason}.`;
}

// Ends the run: no more key presses for the program, and the line under the
// terminal set to text.
function end(text) {
    ended = true;
    terminal.options.disableStdin = true;
    say(text);
}

started
    .then((program) => program.runMain())
    // As a shell shows it: the low eight bits.
    .then((status) => end(`exit status ${status & 0xff}`))
    .catch((error) => end(failure(error)));
