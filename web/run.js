// Runs the program on the page's terminal, as a shell runs it on a terminal:
// the program writes its bytes to the terminal and reads one key press, the
// bytes the terminal sends for it; the line under the terminal then shows its
// exit status, or in one sentence why it could not run. Key presses from
// before the wait are kept for it in order, as a terminal keeps type-ahead.
// Each load of the page is a new run.
const encoder = new TextEncoder();

// Hands the bytes of one key press to the waiting read, or keeps them for it.
function pressed(data) {
    const bytes = encoder.encode(data);
    if (deliver) {
        const waiting = deliver;
        deliver = null;
        waiting(bytes);
    } else {
        typed.push(bytes);
    }
}

// Key events and compositions (input methods, dead keys) come as the
// terminal's data. Text inserted without a key of its own (an on-screen
// keyboard's or an input method's commit without a composition, dictation,
// the emoji and character pickers) the terminal drops in its screen-reader
// mode: it is taken here from the terminal's text field, unless the key
// press it came with has already given the terminal's data.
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

started
    .then((program) => program.runMain())
    .then((status) => {
        terminal.options.disableStdin = true;
        // As a shell shows it: the low eight bits.
        say(`exit status ${status & 0xff}`);
    })
    .catch((error) => {
        terminal.options.disableStdin = true;
        say(failure(error));
    });
