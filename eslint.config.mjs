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
    // The page's own scripts run in the browser, as one script that
    // make_page.mjs puts together; what each takes from the others and from
    // the parts make_page.mjs adds is named here.
    {
        files: ["web/*.js"],
        languageOptions: { sourceType: "script", globals: globals.browser },
    },
    {
        files: ["web/start.js"],
        languageOptions: {
            globals: {
                terminal: "readonly",
                say: "readonly",
                createBubblesort: "readonly",
                programWasm: "readonly",
            },
        },
        rules: { "no-unused-vars": ["error", { varsIgnorePattern: "^(deliver|started)$" }] },
    },
    {
        files: ["web/terminal.js"],
        languageOptions: { globals: { Terminal: "readonly", kTheme: "readonly" } },
        rules: {
            "no-unused-vars": ["error", { varsIgnorePattern: "^say$" }],
            "no-redeclare": ["error", { builtinGlobals: false }],
        },
    },
    {
        files: ["web/run.js"],
        languageOptions: {
            globals: {
                terminal: "readonly",
                say: "readonly",
                typed: "readonly",
                deliver: "writable",
                started: "readonly",
            },
        },
    },
    // Added to Emscripten's own script, whose names it uses.
    {
        files: ["web/main_result.js"],
        languageOptions: { globals: { Module: "readonly", Asyncify: "readonly" } },
    },
];
