// The page's terminal: xterm.js with its DOM renderer, whose text stays in the
// page to be selected and copied (its rows hidden from a screen reader, which
// reads table.js's table instead); the console's palette on black (kTheme,
// made from palette.json when the page is made); a row's columns (kRowWidth)
// or more in the largest font up to 16 px that fits, to the window's width where the
// browser zooms the page (a fine pointer, or none), to the whole window where
// pinch zoom does (a touch screen); the keyboard focus taken at load unless the
// page is in another page's frame. Terminal, kTheme and the table's geometry
// (kRowWidth, kTableRows, the program's) are given by make_page.mjs.
const kMinColumns = kRowWidth; // a row of the table
const kRows = kTableRows + 1; // the table's rows, and the line the cursor ends on
const kFont = '"DejaVu Sans Mono", "Liberation Mono", Consolas, monospace';
const kMaxFontSize = 16;
const kMinFontSize = 4; // the fit goes no smaller, however small the window

const screen = document.getElementById("terminal");
const statusLine = document.getElementById("status");
export const terminal = new Terminal({
    cols: kMinColumns,
    rows: kRows,
    fontFamily: kFont,
    fontSize: kMaxFontSize,
    theme: kTheme,
    scrollback: 0,
});

// In another page's frame (a course page's), whose own fields keep the focus
// until the learner clicks into this one.
const framed = window.self !== window.top;

// The line under the terminal is given its text only once the document has
// loaded: Firefox takes a change made while it loads for the live region's
// first text, not a change to read out, and a screen reader never says it.
// Until then the line is in the page, empty, and the last text asked for is
// kept. Under Orca, Firefox ESR and Chromium both read out a change made at
// the load event itself; kAfterLoad ms more leave room for a busy machine,
// whose browser may bring its accessibility tree up to date later.
const kAfterLoad = 100;
const loaded = new Promise((resolve) => {
    const later = () => setTimeout(resolve, kAfterLoad);
    if (document.readyState === "complete") {
        later();
    } else {
        window.addEventListener("load", later, { once: true });
    }
});
let saying = "";

// Sets the line under the terminal, which a screen reader reads out when it
// changes, and fits the terminal to what is left. The same text again is
// left as it is, so that it is not read out twice.
export function say(text) {
    saying = text;
    loaded.then(() => {
        if (statusLine.textContent !== saying) {
            statusLine.textContent = saying;
            fitScreen();
        }
    });
}

// Returns the room the terminal has, in pixels: the window's layout viewport
// (which pinch zoom leaves alone) less the page's margins and the line under
// the terminal.
function room() {
    const page = document.documentElement;
    const main = screen.parentElement;
    const style = getComputedStyle(main);
    const status = getComputedStyle(statusLine);
    const across = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const down =
        parseFloat(style.paddingTop) +
        parseFloat(style.paddingBottom) +
        statusLine.getBoundingClientRect().height +
        parseFloat(status.marginTop) +
        parseFloat(status.marginBottom);
    return { width: page.clientWidth - across, height: page.clientHeight - down };
}

// Returns the size of the terminal's drawn cells, as its renderer lays them out.
function drawnSize() {
    const box = screen.querySelector(".xterm-screen").getBoundingClientRect();
    return { width: box.width, height: box.height };
}

// The room the terminal was last fitted to.
let fitted = { width: -1, height: -1 };

// Gives the terminal the largest font, up to 16 px, at which a row's columns fit
// the room's width and, on a touch screen, all its rows its height; then as
// many columns as the room holds. Without a touch screen the browser's zoom
// enlarges the page by narrowing its room, and the font then follows the
// width alone, so that zoom enlarges the text as much as the width allows
// (what is taller than the window is scrolled to); on a touch screen the
// whole table stays in sight, and pinch zoom enlarges it.
// The renderer's cells are measured, not guessed from the font: the font is
// scaled by what is measured and then stepped down until it fits. Fitting
// draws the table anew at each size it tries, so a font that is still the
// largest that fits (as when the line under the terminal changes on a
// screen with room to spare) is left as it is, and so is the room the
// terminal is already fitted to, unless measure is set (the font's measures
// may have changed).
function fitScreen(measure = false) {
    const { width, height } = room();
    if (!measure && width === fitted.width && height === fitted.height) {
        return;
    }
    fitted = { width, height };
    const across = !matchMedia("(pointer: coarse)").matches;
    const fits = (box) => box.width <= width && (across || box.height <= height);
    // The table's columns as they are drawn now. Where the page has no
    // room to draw in yet (a frame hidden at load), nothing is measured: the
    // cells are measured anew, and the columns left as they are.
    const now = drawnSize();
    let drawn = { width: (now.width * kMinColumns) / terminal.cols, height: now.height };
    const measured = () => drawn.width > 0 && drawn.height > 0;
    let size = terminal.options.fontSize;
    // Whether a font a step larger would fit too, by the measures scaled.
    const step = (size + 0.25) / size;
    const grows =
        size < kMaxFontSize && fits({ width: drawn.width * step, height: drawn.height * step });
    if (measure || !measured() || !fits(drawn) || grows) {
        if (terminal.cols !== kMinColumns) {
            terminal.resize(kMinColumns, kRows);
        }
        size = kMaxFontSize;
        terminal.options.fontSize = size;
        drawn = drawnSize();
        const scale = Math.min(1, width / drawn.width, across ? 1 : height / drawn.height);
        size = Math.max(kMinFontSize, Math.floor(kMaxFontSize * scale * 4) / 4);
        for (let tries = 0; tries < 40; ++tries) {
            terminal.options.fontSize = size;
            drawn = drawnSize();
            if (fits(drawn) || size <= kMinFontSize) {
                break;
            }
            size -= 0.25;
        }
    }
    const columns = measured()
        ? Math.max(kMinColumns, Math.floor((kMinColumns * width) / drawn.width))
        : kMinColumns;
    if (columns !== terminal.cols) {
        terminal.resize(columns, kRows);
    }
    // A table taller than the window brings a scroll bar, which narrows the
    // room: the terminal is then fitted once more, to the narrower room.
    if (across && room().width < width) {
        fitScreen();
    }
}

terminal.open(screen);
fitScreen();
window.addEventListener("resize", () => fitScreen());
document.fonts?.ready.then(() => fitScreen(true)); // a web font, where one is used, measures otherwise
if (!framed) {
    terminal.focus();
}
// The focus comes back to the terminal with the window's, and with a click
// beside it, so that the key press after either still reaches the program.
window.addEventListener("focus", () => terminal.focus());
document.addEventListener("click", (event) => {
    if (!screen.contains(event.target) && document.getSelection().isCollapsed) {
        terminal.focus();
    }
});
