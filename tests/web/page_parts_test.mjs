// The page's assembly's hand-written readers and writers (web/page_parts.mjs)
// against tables of cases: the styles' trimming keeps what CSS means, and the
// WebAssembly's string literal gives back every byte and holds nothing a
// script element cannot.
//
//   node page_parts_test.mjs
import assert from "node:assert/strict";
import { byteString, styleText } from "../../web/page_parts.mjs";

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
assert.deepEqual(failures, [], "cases that fail");
console.log("the styles and the bytes as wanted");
