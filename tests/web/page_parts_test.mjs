// The page's assembly's hand-written readers and writers (web/page_parts.mjs)
// against tables of cases: the styles' trimming keeps what CSS means, the
// WebAssembly's string literal gives back every byte and holds nothing a
// script element cannot, and the page's modules are joined into one script
// in their order, or refused where the one script would mean otherwise.
//
//   node page_parts_test.mjs     (acorn, Debian's node-acorn, on NODE_PATH)
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { byteString, joinModules, styleText } from "../../web/page_parts.mjs";

const acorn = createRequire(import.meta.url)("acorn");

// CSS in, CSS out: comments out (a licence's kept), strings whole, the white
// space outside both trimmed, tokens a comment kept apart kept apart.
const kStyles = [
    {
        name: "indentation and blank lines",
        css: "a {\n    b: c;\n}\n\n\n.d{}",
        want: "a {\nb: c;\n}\n.d{}",
    },
    { name: "a comment at a line's end", css: "a {\n    b: c; /* x */\n}", want: "a {\nb: c;\n}" },
    {
        name: "a comment in a string",
        css: '.a::after { content: "/* no comment */"; }',
        want: '.a::after { content: "/* no comment */"; }',
    },
    {
        name: "an escaped quote in a string",
        css: ".a { content: '\\'/*'; }/* gone */",
        want: ".a { content: '\\'/*'; }",
    },
    { name: "a comment between two selectors", css: ".a/* x */.b {}", want: ".a/**/.b {}" },
    {
        name: "a comment between two words",
        css: "a { margin: 1px/* x */2px; }",
        want: "a { margin: 1px/**/2px; }",
    },
    { name: "a comment beside a brace", css: "a {/* x */b: c}", want: "a {b: c}" },
    { name: "spaces around a comment", css: ".a /* x */ .b {}", want: ".a .b {}" },
    {
        name: "a licence",
        css: "/* @license MIT\n *  kept */\n  .a{}",
        want: "/* @license MIT\n *  kept */\n.a{}",
    },
    { name: "white space first", css: "\n\n  .a{}", want: ".a{}" },
    { name: "an unclosed comment", css: ".a{} /* to the end", want: ".a{} " },
];

// Returns the bytes a JavaScript string literal of one character a byte stands for.
function bytesOf(literal) {
    const text = new Function(`return ${literal};`)();
    return Array.from(text, (character) => character.charCodeAt(0));
}

// Bytes in, a literal out that gives them back and that a script element holds as it is.
const kBytes = [
    { name: "every byte", bytes: Array.from({ length: 256 }, (_, i) => i) },
    { name: "NUL before a digit", bytes: [0x00, 0x31, 0x00, 0x39, 0x00] },
    {
        name: "the end of a script element",
        bytes: Array.from(Buffer.from("</script><!--</SCRIPT")),
    },
    { name: "line breaks", bytes: [0x0d, 0x0a, 0x0d, 0x0d, 0x0a, 0x0a] },
    { name: "escapes' own characters", bytes: Array.from(Buffer.from('\\x41\\u0041\\0"\\')) },
];

// Modules in, one script out: each module after those it imports, once, its
// import declarations gone and its exported declarations left declared; or
// the joining refused, where the one script would mean something else.
const kJoins = [
    {
        name: "an import before its use",
        files: { "a.js": 'import { b } from "./b.js";\nb();', "b.js": "export function b() {}" },
        want: "function b() {}\n\nb();",
    },
    {
        name: "a module two import, once",
        files: {
            "a.js": 'import { c } from "./c.js";\nimport { b } from "./b.js";\nb(c);',
            "b.js": 'import { c } from "./c.js";\nexport const b = (x) => c + x;',
            "c.js": "export let c = 1;",
        },
        want: "let c = 1;\n\nconst b = (x) => c + x;\n\n\nb(c);",
    },
    {
        name: "an import for its effect alone",
        files: { "a.js": 'import "./b.js";\nf();', "b.js": "function f() {}" },
        want: "function f() {}\n\nf();",
    },
    {
        name: "a name the module does not export",
        files: { "a.js": 'import { b } from "./b.js";', "b.js": "function b() {}" },
        error: /a\.js imports b, which b\.js lacks/,
    },
    {
        name: "a name imported under another",
        files: { "a.js": 'import { b as c } from "./b.js";', "b.js": "export const b = 1;" },
        error: /other than by name/,
    },
    {
        name: "a module's namespace",
        files: { "a.js": 'import * as b from "./b.js";', "b.js": "export const b = 1;" },
        error: /other than by name/,
    },
    {
        name: "a default export",
        files: { "a.js": 'import "./b.js";', "b.js": "export default 1;" },
        error: /exports other than a declaration/,
    },
    {
        name: "an export list",
        files: { "a.js": 'import "./b.js";', "b.js": "const b = 1;\nexport { b };" },
        error: /exports other than a declaration/,
    },
    {
        name: "a module outside the page",
        files: { "a.js": 'import { readFile } from "node:fs";' },
        error: /imports node:fs, not a page file/,
    },
    {
        name: "one name declared by two modules",
        files: { "a.js": 'import "./b.js";\nfunction f() {}', "b.js": "function f() {}" },
        error: /f is declared by b\.js and a\.js/,
    },
    {
        name: "a name bound by a pattern",
        files: {
            "a.js": 'import "./b.js";\nlet z;',
            "b.js": "export const { x, y: [z = 1] } = { y: [] };",
        },
        error: /z is declared by b\.js and a\.js/,
    },
    {
        name: "a name the script declares around the modules",
        files: { "a.js": "const kTheme = {};" },
        given: ["kTheme"],
        error: /kTheme is declared by the page's script and a\.js/,
    },
    {
        name: "modules that import each other",
        files: { "a.js": 'import "./b.js";', "b.js": 'import "./a.js";' },
        error: /modules that import each other: a\.js -> b\.js -> a\.js/,
    },
];

const failures = [];
for (const { name, css, want } of kStyles) {
    const got = styleText(css);
    if (got !== want) {
        failures.push(`styles, ${name}: ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
    }
}
for (const { name, bytes } of kBytes) {
    const literal = byteString(Uint8Array.from(bytes));
    try {
        assert.deepEqual(bytesOf(literal), bytes, "the bytes given back");
        // The page's parser turns NUL into U+FFFD and CR into LF, and a
        // literal holds no line break; "</script" or "<!--" would change where
        // the element ends.
        assert.doesNotMatch(
            literal,
            /[\0\r\n]/,
            "a character a script element does not hold as it is",
        );
        assert.doesNotMatch(literal, /<\/script|<!--/i, "the element's end");
    } catch (error) {
        failures.push(`bytes, ${name}: ${error.message}`);
    }
}
for (const join of kJoins) {
    const run = () =>
        joinModules("a.js", (name) => join.files[name], acorn.parse, join.given ?? []);
    try {
        if (join.error) {
            assert.throws(run, join.error);
        } else {
            const script = run();
            assert.equal(script, join.want);
            acorn.parse(script, { ecmaVersion: "latest", sourceType: "script" });
        }
    } catch (error) {
        failures.push(`modules, ${join.name}: ${error.message}`);
    }
}
assert.deepEqual(failures, [], "cases that fail");
console.log("the styles, the bytes and the modules as wanted");
