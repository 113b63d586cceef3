// What a case drives the page with: a browser engine behind one interface.
// Driver holds every command, each a named refusal until an engine's driver
// gives it; ChromiumDriver and FirefoxDriver (puppeteer_driver.cjs) and
// WebKitDriver (webkit_driver.cjs) give what their engine can, and name what
// it cannot, with the reason, in their `refusals`. A case asks `driver.can`
// for what it needs (a case's `needs`, which the runner asks before it
// starts, or a part of a case that only some engines can drive); a command
// that is refused throws a Refusal with the reason. Each driver's class starts
// its browser for a page with start(pagePath), and close() ends it.
"use strict";

// The commands, each a method of a driver.
const kCommands = [
    // open({ second, ms, before, firstKey, csp, host, links, hidden, screen,
    // page }): the page (or page, another file) loaded anew, its clock pinned,
    // what the program writes and reads recorded (browser.cjs's recordPage)
    // and the terminal's rows readable (terminal_rows.cjs); a screen's zoom
    // is the browser's.
    "open",
    // Where the commands after them go, for a framed page.
    "toHost",
    "toPage",
    // evaluate(fn, ...args), evaluateAsync(fn, ...args), waitFor(fn, args,
    // timeout): fn run in the page.
    "evaluate",
    "evaluateAsync",
    "waitFor",
    // addScript(source): a script's text run in the page, beside its policy.
    "addScript",
    // The browser's tree for assistive technology.
    "accessibilityTree",
    // setScreen(screen): the room changed, a resize or a device turned.
    "setScreen",
    // press(key), down(key), up(key), type(text), insertText(text),
    // compose(text): the keyboard, and text without keys.
    "press",
    "down",
    "up",
    "type",
    "insertText",
    "compose",
    // click(x, y), tap(x, y): at the page's own coordinates.
    "click",
    "tap",
    // reload(second), screenshot(), inBlankPage(fn, ...args).
    "reload",
    "screenshot",
    "inBlankPage",
    "close",
];

// What an engine's driver can or cannot give a case besides the commands.
const kAbilities = [
    // A screen of a zoomed page: its device pixels a pixel.
    "zoom",
    // A window with the system's focus, which the page's focus is shown in.
    "windowFocus",
    // insertText of more than one character, as one insertion.
    "insertTextAtOnce",
];

// A command or ability an engine's driver cannot give, and why.
class Refusal extends Error {
    constructor(engine, what, reason) {
        super(`${engine} cannot drive ${what}: ${reason}`);
        this.name = "Refusal";
        this.what = what;
        this.reason = reason;
    }
}

class Driver {
    constructor() {
        // What the pages opened and left so far said (pageSaid's).
        this.heard = { errors: [], warnings: [], requests: [] };
        // The server the page open now came from (browser.cjs's serve), if any.
        this.server = null;
    }

    // Ends the server the page open now came from, if any.
    async closeServer() {
        if (this.server) {
            await this.server.close();
            this.server = null;
        }
    }

    // Whether the page has a touch screen for its pointer on screen: none
    // unless the driver gives one.
    touches() {
        return false;
    }

    // Returns what the page open now wrote to the console as errors (its
    // uncaught errors among them) and warnings, and what it asked for but
    // for itself: { errors, warnings, requests }. None before a page is open.
    async pageSaid() {
        return { errors: [], warnings: [], requests: [] };
    }

    // Keeps what the page open now said, before the driver leaves it.
    async keepSaid() {
        const now = await this.pageSaid();
        for (const kind of Object.keys(this.heard)) {
            this.heard[kind].push(...now[kind]);
        }
    }

    // Returns what every page opened so far said, as pageSaid's.
    async said() {
        const now = await this.pageSaid();
        return Object.fromEntries(
            Object.entries(this.heard).map(([kind, kept]) => [kind, [...kept, ...now[kind]]]),
        );
    }

    // What the engine's driver cannot give, each command or ability with why.
    static refusals = {};

    // The engine's name.
    static engine = "no engine";

    // Whether the driver gives each command and ability: can.insertText. A
    // name that is neither is a mistake, and throws.
    static get can() {
        const refusals = this.refusals;
        return new Proxy(
            {},
            {
                get(_, what) {
                    if (!kCommands.includes(what) && !kAbilities.includes(what)) {
                        throw new Error(`no command or ability named ${String(what)}`);
                    }
                    return !Object.hasOwn(refusals, what);
                },
            },
        );
    }

    // Why the driver cannot give what, or null where it can.
    static why(what) {
        return this.can[what] ? null : this.refusals[what];
    }

    get can() {
        return this.constructor.can;
    }
    // The engine's name, for what a case prints and the files it keeps (never
    // for what a case does: that is what `can` is for).
    get name() {
        return this.constructor.engine;
    }
    why(what) {
        return this.constructor.why(what);
    }

    // Throws the Refusal of what.
    refuse(what) {
        throw new Refusal(
            this.name,
            what,
            this.constructor.refusals[what] ?? "its driver does not give it",
        );
    }

    // Throws the Refusal of what, unless the driver gives it.
    need(what) {
        if (!this.can[what]) {
            this.refuse(what);
        }
    }
}

// Every command, refused until a driver gives it.
for (const command of kCommands) {
    Driver.prototype[command] = async function refused() {
        this.refuse(command);
    };
}

// The drivers by engine, each loaded when first asked for (so that listing
// the cases needs no browser driver installed).
const kDrivers = {
    chromium: () => require("./puppeteer_driver.cjs").ChromiumDriver,
    firefox: () => require("./puppeteer_driver.cjs").FirefoxDriver,
    webkit: () => require("./webkit_driver.cjs").WebKitDriver,
};

module.exports = { Driver, Refusal, kDrivers };
