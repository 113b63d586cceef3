// The parts of the page's assembly (make_page.mjs) that read or write text
// by hand, kept apart so that their tests (tests/web/page_parts_test.mjs)
// can reach them.

// Returns a JavaScript string literal of the bytes, one character a byte,
// each byte the Latin-1 character of its value (so written as UTF-8), but for
// those a script element cannot hold as they are, which are escaped: NUL
// (which the page's parser turns into U+FFFD), the two line breaks (which no
// string literal holds, and CR the parser would change), the quote and the
// backslash, and "<" (which could start the end of the element). Control
// characters else stand for themselves: HTML keeps them in a script as they
// are, and JavaScript in a string. Gzipped, it is smaller than base64.
export function byteString(bytes) {
    const escapes = { 0x0a: "\\n", 0x0d: "\\r", 0x22: '\\"', 0x5c: "\\\\", 0x3c: "\\x3c" };
    let text = "";
    bytes.forEach((byte, i) => {
        const next = bytes[i + 1];
        if (escapes[byte]) {
            text += escapes[byte];
        } else if (byte === 0) {
            // \0 but before a digit, which would make it another escape.
            text += next >= 0x30 && next <= 0x39 ? "\\x00" : "\\0";
        } else {
            text += String.fromCharCode(byte);
        }
    });
    return `"${text}"`;
}

// Returns CSS with its comments taken out, except a licence's, and without
// the indentation and blank lines. The text is read as CSS is: a string
// ("..." or '...', with its backslash escapes) is kept whole, a comment runs
// from /* to */, and only what stands outside both is white space to trim: a
// run of it that holds a line break becomes that one line break. A comment
// taken out from between two characters that would then read as one token
// leaves an empty comment, which keeps them apart as the comment did.
export function styleText(css) {
    const apart = "{}();:,>~+ \n\t";
    let text = "";
    let i = 0;
    while (i < css.length) {
        const c = css[i];
        if (c === "/" && css[i + 1] === "*") {
            const close = css.indexOf("*/", i + 2);
            const end = close < 0 ? css.length : close + 2;
            const comment = css.slice(i, end);
            const before = text[text.length - 1];
            const after = css[end];
            if (comment.includes("@license")) {
                text += comment;
            } else if (
                before !== undefined &&
                after !== undefined &&
                !apart.includes(before) &&
                !apart.includes(after)
            ) {
                text += "/**/";
            }
            i = end;
        } else if (c === '"' || c === "'") {
            let end = i + 1;
            while (end < css.length && css[end] !== c && css[end] !== "\n") {
                end += css[end] === "\\" ? 2 : 1;
            }
            text += css.slice(i, end + 1);
            i = end + 1;
        } else if (/\s/.test(c)) {
            let end = i;
            while (end < css.length && /\s/.test(css[end])) {
                ++end;
            }
            const space = css.slice(i, end);
            // After a comment taken out, the white space before it and this
            // run are one run.
            let last = text.length;
            while (last > 0 && /\s/.test(text[last - 1])) {
                --last;
            }
            const run = text.slice(last) + space;
            if (last > 0) {
                text = text.slice(0, last) + (run.includes("\n") ? "\n" : run[0]);
            }
            i = end;
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}
