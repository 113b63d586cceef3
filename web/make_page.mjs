// Makes the one self-contained page: the template with the terminal's styles
// and code from the @xterm/xterm package, the program (Emscripten's script
// with the WebAssembly inlined) and the page's own scripts, all inlined.
//
//   node make_page.mjs OUT XTERM_DIR WEB_DIR PROGRAM_JS
//       the program's page, with PROGRAM_JS's WebAssembly (the .wasm beside
//       it) as the string programWasm holds
//   node make_page.mjs --floor OUT XTERM_DIR WEB_DIR BYTES_FILE
//       the benchmark's floor: the same page and terminal, no program; one
//       line of script writes the bytes of BYTES_FILE to the terminal
//
// The result depends on nothing but its inputs, so that it is the same byte
// for byte from any checkout at any time.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const args = process.argv.slice(2);
const floor = args[0] === "--floor";
if (floor) {
    args.shift();
}
if (args.length !== 4) {
    console.error("usage: make_page.mjs [--floor] OUT XTERM_DIR WEB_DIR PROGRAM_JS|BYTES_FILE");
    process.exit(2);
}
const [out, xtermDir, webDir, input] = args;
const read = (path) => readFileSync(path, "utf8");

// Returns JavaScript made safe to stand inside a script element: no "</script"
// (nor "<!--", which changes how the element's end is found) in it.
function scriptText(code) {
    return code.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
}

// Returns xterm.js's module as an expression of its Terminal class: the
// module's code in a function that returns what the module exports, without
// the comment that points at its source map (which the page does not have).
function terminalClass() {
    const code = read(join(xtermDir, "lib", "xterm.mjs"));
    const ending = /export\s*\{\s*([\w$]+)\s+as\s+Terminal\s*\}\s*;?\s*(\/\/# sourceMappingURL=\S*\s*)?$/;
    const match = code.match(ending);
    if (!match) {
        throw new Error("xterm.mjs does not end in the export of Terminal this page expects");
    }
    return `(() => {\n"use strict";\n${code.slice(0, match.index)}\nreturn ${match[1]};\n})()`;
}

// Returns a JavaScript string literal of the bytes, one character a byte:
// the bytes that stand for themselves in a page as Latin-1 characters (so
// written as UTF-8), the rest escaped. It is smaller, gzipped, than base64.
function byteString(bytes) {
    let text = "";
    for (const byte of bytes) {
        if (byte === 0x22 || byte === 0x5c) {
            text += `\\${String.fromCharCode(byte)}`;
        } else if (byte < 0x20 || (byte >= 0x7f && byte <= 0x9f) || byte === 0x3c) {
            // Control characters, which a page does not keep as they are, and
            // "<", which could start the end of the script element.
            text += `\\x${byte.toString(16).padStart(2, "0")}`;
        } else {
            text += String.fromCharCode(byte);
        }
    }
    return `"${text}"`;
}

// Returns CSS with its comments taken out, except a licence's, and without
// the indentation and blank lines.
function styleText(css) {
    return css
        .replace(/\/\*[\s\S]*?\*\//g, (comment) => (comment.includes("@license") ? comment : ""))
        .replace(/^[ \t]+/gm, "")
        .replace(/\n\n+/g, "\n");
}

// Returns the page's own script without its comment lines, indentation and
// blank lines, which the page has no use for.
function ownScript(code) {
    return code
        .replace(/^[ \t]*\/\/.*\n/gm, "")
        .replace(/^[ \t]+/gm, "")
        .replace(/\n\n+/g, "\n");
}

let program = "";
let run;
if (floor) {
    const bytes = readFileSync(input);
    run = `terminal.write(Uint8Array.from(atob("${bytes.toString("base64")}"), (c) => c.charCodeAt(0)));`;
} else {
    program = `<script>\n${scriptText(read(input))}\n</script>\n`;
    const wasm = readFileSync(input.replace(/\.js$/, ".wasm"));
    run = `const programWasm = Uint8Array.from(${byteString(wasm)}, (c) => c.charCodeAt(0));\n${ownScript(read(join(webDir, "run.js")))}`;
}
const page = `${program}<script>\n(() => {\n"use strict";\nconst Terminal = ${scriptText(terminalClass())};\n${scriptText(ownScript(read(join(webDir, "terminal.js"))))}\n${scriptText(run)}\n})();\n</script>`;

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
