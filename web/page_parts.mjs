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

// Returns the names a declaration's pattern binds.
function boundNames(pattern) {
    switch (pattern.type) {
        case "Identifier":
            return [pattern.name];
        case "ObjectPattern":
            return pattern.properties.flatMap((property) =>
                boundNames(property.type === "RestElement" ? property : property.value),
            );
        case "ArrayPattern":
            return pattern.elements.flatMap((element) => (element ? boundNames(element) : []));
        case "RestElement":
            return boundNames(pattern.argument);
        case "AssignmentPattern":
            return boundNames(pattern.left);
        default:
            throw new Error(`a declaration of a ${pattern.type}`);
    }
}

// Returns the names a module's top-level statement declares.
function declaredNames(statement) {
    const declaration =
        statement.type === "ExportNamedDeclaration" ? statement.declaration : statement;
    if (declaration?.type === "VariableDeclaration") {
        return declaration.declarations.flatMap((declarator) => boundNames(declarator.id));
    }
    if (declaration?.type === "FunctionDeclaration" || declaration?.type === "ClassDeclaration") {
        return [declaration.id.name];
    }
    return [];
}

// Returns the page's own modules joined into one script, each after those it
// imports from: the module entry (a file name) and, one by one, the modules
// it imports ("./NAME.js", read by read(NAME.js)), each module's text without
// its import declarations and with its exported declarations declared as
// they are. parse is acorn's parse. What the joining could change, it
// refuses: an import of a name its module does not export, or under another
// name; an export that is not a declaration of its own; two modules that
// declare the same name (each module's names share the script's one scope),
// or a name of given, those the script declares around the modules; modules
// that import each other in a cycle.
export function joinModules(entry, read, parse, given = []) {
    const modules = new Map(); // a module's name to its exports, once read
    const owners = new Map(given.map((name) => [name, "the page's script"])); // a name to its module
    const parts = [];
    const visit = (name, chain) => {
        if (chain.includes(name)) {
            throw new Error(`modules that import each other: ${[...chain, name].join(" -> ")}`);
        }
        if (modules.has(name)) {
            return modules.get(name);
        }
        const code = read(name);
        const program = parse(code, { ecmaVersion: "latest", sourceType: "module" });
        const cuts = []; // [start, end) ranges of the text to leave out
        for (const statement of program.body) {
            if (statement.type === "ImportDeclaration") {
                const source = /^\.\/([\w-]+\.js)$/.exec(statement.source.value);
                if (!source) {
                    throw new Error(`${name} imports ${statement.source.value}, not a page file`);
                }
                const exported = visit(source[1], [...chain, name]);
                for (const specifier of statement.specifiers) {
                    const imported = specifier.imported?.name;
                    if (specifier.type !== "ImportSpecifier" || imported !== specifier.local.name) {
                        throw new Error(`${name} imports from ${source[1]} other than by name`);
                    }
                    if (!exported.has(imported)) {
                        throw new Error(`${name} imports ${imported}, which ${source[1]} lacks`);
                    }
                }
                cuts.push([statement.start, statement.end]);
            } else if (statement.type.startsWith("Export")) {
                if (statement.type !== "ExportNamedDeclaration" || !statement.declaration) {
                    throw new Error(`${name} exports other than a declaration of its own`);
                }
                cuts.push([statement.start, statement.declaration.start]);
            }
            for (const declared of declaredNames(statement)) {
                if (owners.has(declared)) {
                    throw new Error(
                        `${declared} is declared by ${owners.get(declared)} and ${name}`,
                    );
                }
                owners.set(declared, name);
            }
        }
        let text = "";
        let at = 0;
        for (const [start, end] of cuts) {
            text += code.slice(at, start);
            at = end;
        }
        parts.push(text + code.slice(at));
        const exports = new Set(
            program.body
                .filter((statement) => statement.type === "ExportNamedDeclaration")
                .flatMap(declaredNames),
        );
        modules.set(name, exports);
        return exports;
    };
    visit(entry, []);
    return parts.join("\n");
}
