// The lint rules scripts/check-format holds the JavaScript to: ESLint's
// recommended set, with the globals each kind of script runs among.
import js from "@eslint/js";
import globals from "globals";

export default [
    // What the builds make, the web page among it.
    { ignores: ["build/**"] },
    js.configs.recommended,
    {
        rules: {
            "no-unused-vars": ["error", { caughtErrors: "all" }],
        },
    },
    // The build steps, tests and benchmark run in node; .cjs files are
    // CommonJS, .mjs files modules.
    {
        files: ["**/*.cjs"],
        languageOptions: { sourceType: "commonjs", globals: globals.node },
    },
    {
        files: ["**/*.mjs"],
        languageOptions: { sourceType: "module", globals: globals.node },
    },
    // The tests and the benchmark hand functions to the page to run there.
    {
        files: ["tests/web/**", "bench/**"],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
    // The page's own scripts run in the browser. terminal.js, table.js,
    // start.js and run.js are modules, which say what each takes from the
    // others; make_page.mjs joins them into the page's one script (and fails
    // on an import no module exports), so that a name one takes from another
    // without importing it is an undefined name here. What they take from
    // the page's other parts is named: Emscripten's script's createBubblesort,
    // and the Terminal class, theme, table's geometry and WebAssembly
    // make_page.mjs adds.
    {
        files: ["web/*.js"],
        languageOptions: { sourceType: "module", globals: globals.browser },
    },
    {
        files: ["web/terminal.js"],
        languageOptions: {
            globals: {
                Terminal: "readonly",
                kTheme: "readonly",
                kRowWidth: "readonly",
                kTableRows: "readonly",
            },
        },
    },
    {
        files: ["web/start.js"],
        languageOptions: {
            globals: { createBubblesort: "readonly", programWasm: "readonly" },
        },
    },
    // Added to Emscripten's own script, whose names it uses.
    {
        files: ["web/main_result.js"],
        languageOptions: {
            sourceType: "script",
            globals: { Module: "readonly", Asyncify: "readonly" },
        },
    },
];
