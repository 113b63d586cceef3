// Runs the program on the page's terminal, as a shell runs it on a terminal:
// the program writes its bytes to the terminal and reads one key press, the
// bytes the terminal sends for it; the line under the terminal then shows its
// exit status. Key presses from before the wait are kept for it in order, as
// a terminal keeps type-ahead. Each load of the page is a new run.
const encoder = new TextEncoder();

terminal.onData((data) => {
    const bytes = encoder.encode(data);
    if (deliver) {
        const waiting = deliver;
        deliver = null;
        waiting(bytes);
    } else {
        typed.push(bytes);
    }
});

started
    .then((program) => program.ccall("main", "number", [], [], { async: true }))
    .then((status) => {
        terminal.options.disableStdin = true;
        // As a shell shows it: the low eight bits.
        say(`exit status ${status & 0xff}`);
    })
    .catch((error) => {
        say(`the program could not run here: ${error}`);
    });
