// The page's terminal: xterm.js with its DOM renderer, whose text stays in the
// page to be selected and copied, with the tree a screen reader reads; the
// console's palette on black; at least 64 columns, as wide as the window
// allows; the keyboard focus held from the start. `terminal` is the terminal
// and `say` sets the line under it.
const kMinColumns = 64; // a row of the table
const kRows = 24; // the table's 21 rows, and room under them
const kFont = '"DejaVu Sans Mono", "Liberation Mono", Consolas, monospace';
const kFontSize = 16;

// The standard 16-colour text palette as a console shows it, in the ANSI
// order of the terminal's colour sequences.
const kPalette = {
    black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
    blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
    brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
    brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff",
};

const screen = document.getElementById("terminal");
const statusLine = document.getElementById("status");
const terminal = new Terminal({
    cols: kMinColumns,
    rows: kRows,
    fontFamily: kFont,
    fontSize: kFontSize,
    theme: { background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa", ...kPalette },
    screenReaderMode: true,
    scrollback: 0,
});

// Sets the line under the terminal.
function say(text) {
    statusLine.textContent = text;
}

// Returns the width of one character cell in the terminal's font, in pixels.
function cellWidth() {
    const probe = document.createElement("span");
    probe.style.cssText = `position:absolute;visibility:hidden;white-space:pre;font:${kFontSize}px ${kFont}`;
    probe.textContent = "0".repeat(100);
    document.body.appendChild(probe);
    const width = probe.getBoundingClientRect().width / 100;
    probe.remove();
    return width;
}

// Gives the terminal as many columns as the window holds, and no fewer than a row needs.
function fitColumns() {
    const columns = Math.max(kMinColumns, Math.floor(screen.clientWidth / cellWidth()));
    if (columns !== terminal.cols) {
        terminal.resize(columns, kRows);
    }
}

terminal.open(screen);
fitColumns();
window.addEventListener("resize", fitColumns);
terminal.focus();
// The focus comes back to the terminal with the window's, and with a click
// beside it, so that the key press after either still reaches the program.
window.addEventListener("focus", () => terminal.focus());
document.addEventListener("click", (event) => {
    if (!screen.contains(event.target) && document.getSelection().isCollapsed) {
        terminal.focus();
    }
});
