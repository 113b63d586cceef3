// Makes the one self-contained page: the template with the terminal's styles
// and code from the @xterm/xterm package, the program (Emscripten's script
// with the WebAssembly inlined) and the page's own scripts, all inlined.
//
//   node make_page.mjs OUT XTERM_DIR WEB_DIR PROGRAM_JS GEOMETRY_JS
//       the program's page, with PROGRAM_JS's WebAssembly (the .wasm beside
//       it) in programWasm
//   node make_page.mjs --floor OUT XTERM_DIR WEB_DIR BYTES_FILE GEOMETRY_JS
//       the benchmark's floor: the same page and terminal, no program; one
//       line of script writes the bytes of BYTES_FILE to the terminal
//
// GEOMETRY_JS is page_geometry.cpp built for node, which prints the table's
// geometry from the program's own header; the page's script is given its row
// width and rows as kRowWidth and kTableRows, as it is given the palette as
// kTheme.
//
// The result depends on nothing but its inputs, so that it is the same byte
// for byte from any checkout at any time.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { byteString, joinModules, styleText } from "./page_parts.mjs";

// acorn, Debian's node-acorn (which Emscripten needs too), found on NODE_PATH.
const acorn = createRequire(import.meta.url)("acorn");

const args = process.argv.slice(2);
const floor = args[0] === "--floor";
if (floor) {
    args.shift();
}
if (args.length !== 5) {
    console.error(
        "usage: make_page.mjs [--floor] OUT XTERM_DIR WEB_DIR PROGRAM_JS|BYTES_FILE GEOMETRY_JS",
    );
    process.exit(2);
}
const [out, xtermDir, webDir, input, geometryProgram] = args;
const read = (path) => readFileSync(path, "utf8");

// Returns JavaScript made safe to stand inside a script element: no "</script"
// (nor "<!--", which changes how the element's end is found) in it.
function scriptText(code) {
    return code.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
}

// Returns xterm.js's module as a function that returns its Terminal class:
// the module's code, which returns what the module exports, without the
// comment that points at its source map (which the page does not have).
function terminalClass() {
    const code = read(join(xtermDir, "lib", "xterm.mjs"));
    const ending =
        /export\s*\{\s*([\w$]+)\s+as\s+Terminal\s*\}\s*;?\s*(\/\/# sourceMappingURL=\S*\s*)?$/;
    const match = code.match(ending);
    if (!match) {
        throw new Error("xterm.mjs does not end in the export of Terminal this page expects");
    }
    return `function terminalClass() {\n"use strict";\n${code.slice(0, match.index)}\nreturn ${match[1]};\n}`;
}

// Returns the page's own script without its comments, indentation and blank
// lines, which the page has no use for. The script is read into tokens by a
// JavaScript tokenizer (acorn), and every token is kept as it is, strings,
// template literals and regular expressions whole; what stands between two
// tokens (spaces and comments) becomes one line break where it held one, so
// that the lines the script's meaning rests on stay, else one space, or none
// beside a bracket or separator, where a space never matters.
function ownScript(code) {
    const tokens = acorn.tokenizer(code, { ecmaVersion: "latest", sourceType: "script" });
    const tight = "(){}[];,:";
    let text = "";
    let end = 0;
    for (const token of tokens) {
        const between = code.slice(end, token.start);
        const piece = code.slice(token.start, token.end);
        if (/[\n\r\u2028\u2029]/.test(between)) {
            text += "\n";
        } else if (
            between.length > 0 &&
            !tight.includes(text.slice(-1)) &&
            !tight.includes(piece[0])
        ) {
            text += " ";
        }
        text += piece;
        end = token.end;
    }
    return text.replace(/^\n+/, "");
}

// xterm.js's names of the sixteen slots of its theme, in the order of the
// terminal's colour sequences; what each slot shows is palette.json's.
const kThemeSlots = [
    "black",
    "red",
    "green",
    "yellow",
    "blue",
    "magenta",
    "cyan",
    "white",
    "brightBlack",
    "brightRed",
    "brightGreen",
    "brightYellow",
    "brightBlue",
    "brightMagenta",
    "brightCyan",
    "brightWhite",
];

// Returns palette.json as xterm.js's theme, in JavaScript: the sixteen
// slots, the background, and the foreground (the cursor's too).
function themeScript() {
    const { colours, background, foreground } = JSON.parse(read(join(webDir, "palette.json")));
    const theme = Object.fromEntries(kThemeSlots.map((slot, i) => [slot, colours[i].hex]));
    Object.assign(theme, {
        background: colours[background].hex,
        foreground: colours[foreground].hex,
    });
    theme.cursor = theme.foreground;
    return JSON.stringify(theme);
}

// Returns the table's geometry as the page's script takes it, in
// JavaScript: the row's width and the table's rows, as the program has them.
function geometryScript() {
    const { rowWidth, tableRows } = JSON.parse(
        execFileSync(process.execPath, [geometryProgram], { encoding: "utf8" }),
    );
    if (!Number.isInteger(rowWidth) || !Number.isInteger(tableRows)) {
        throw new Error("page_geometry printed no row width and rows");
    }
    return `const kRowWidth = ${rowWidth};\nconst kTableRows = ${tableRows};`;
}

// The page's own script: its modules (run.js, which runs the program, and
// the modules it imports), or, for the floor, the terminal (terminal.js) and
// one line that writes the bytes, joined into one (joinModules). The
// terminal's class and the program's WebAssembly come from functions at the
// end of the script, where they are smaller gzipped.
// the script's own names
const kGiven = ["Terminal", "kTheme", "kRowWidth", "kTableRows", "terminalClass", "programWasm"];
let programScript = "";
let modules;
let wasm = "";
if (floor) {
    const bytes = readFileSync(input).toString("base64");
    const floorModule = `import { terminal } from "./terminal.js";
terminal.write(Uint8Array.from(atob("${bytes}"), (c) => c.charCodeAt(0)));`;
    modules = joinModules(
        "floor.js",
        (name) => (name === "floor.js" ? floorModule : read(join(webDir, name))),
        acorn.parse,
        kGiven,
    );
} else {
    programScript = `<script>\n${scriptText(ownScript(read(input)))}\n</script>\n`;
    modules = joinModules("run.js", (name) => read(join(webDir, name)), acorn.parse, kGiven);
    const bytes = byteString(readFileSync(input.replace(/\.js$/, ".wasm")));
    wasm = `function programWasm() {\nreturn Uint8Array.from(${bytes}, (c) => c.charCodeAt(0));\n}`;
}
const script = [
    "(() => {",
    '"use strict";',
    "const Terminal = terminalClass();",
    `const kTheme = ${themeScript()};`,
    geometryScript(),
    ownScript(modules),
    terminalClass(),
    wasm,
    "})();",
].join("\n");
const page = `${programScript}<script>\n${scriptText(script)}\n</script>`;

const template = read(join(webDir, "page.html"));
const parts = {
    "@TERMINAL_STYLE@": styleText(read(join(xtermDir, "css", "xterm.css"))),
    "@PAGE_STYLE@": styleText(read(join(webDir, "page.css"))),
    "@SCRIPTS@": page,
};
let html = template;
for (const [marker, text] of Object.entries(parts)) {
    if (!html.includes(marker)) {
        throw new Error(`page.html has no ${marker}`);
    }
    // A function, so that no "$" in the text is read as a replacement pattern.
    html = html.replace(marker, () => text);
}
writeFileSync(out, html);
