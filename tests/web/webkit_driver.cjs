// The web page's cases driven in WebKit, Safari's engine: the
// MiniBrowser of libwebkit2gtk-4.1 on an Xvfb display of its own, over W3C
// WebDriver classic (webkit.cjs). WebDriver classic has no preload scripts,
// so the page is always served on 127.0.0.1 with the recording, the error
// keeper and the case's own script put before its own. Its console and its
// requests are read in the page: the errors and warnings the keeper holds,
// with every request the page's policy refused, and the resources the page
// fetched. The MiniBrowser's window is no narrower than some 450 pixels, so
// a screen whose width or height (turned) is narrower than that is a frame
// of the screen's size in a host page; other screens are the window, sized
// so that its viewport is the screen's. driver.cjs lists the commands; what
// WebDriver classic cannot give is in WebKitDriver's refusals.
"use strict";
const { recordPage, serve } = require("./browser.cjs");
const { Driver } = require("./driver.cjs");
const { installRowReader } = require("./terminal_rows.cjs");
const { keepErrors, sleep, startWebKit, Tab } = require("./webkit.cjs");

// The narrowest viewport the MiniBrowser's window gives, in pixels.
const kNarrowestWindow = 450;
// The window a framed screen's host page is shown in.
const kHostWindow = { width: 1400, height: 1150 };

// WebDriver's key values for puppeteer's key names; any other key is its
// character.
const kKeyValues = {
    Enter: "\ue007",
    Escape: "\ue00c",
    Backspace: "\ue003",
    Tab: "\ue004",
    Delete: "\ue017",
    ArrowLeft: "\ue012",
    ArrowUp: "\ue013",
    ArrowRight: "\ue014",
    ArrowDown: "\ue015",
    F5: "\ue035",
    Shift: "\ue008",
    Control: "\ue009",
    Alt: "\ue00a",
    Meta: "\ue03d",
};
const valueOf = (key) => kKeyValues[key] ?? key;

// Runs in the page before its scripts, after the recording: the clock
// pinned anew to the milliseconds a reload asked for, which the tab's
// session storage keeps across the reload. A sandboxed frame has no storage
// (and is never reloaded).
function pinOnReload() {
    let pinned = null;
    try {
        pinned = sessionStorage.getItem("bubblesort-pinned");
    } catch {
        return;
    }
    if (pinned !== null) {
        Date.now = () => Number(pinned);
    }
}

class WebKitDriver extends Driver {
    static engine = "webkit";
    static refusals = {
        insertText: "WebDriver classic cannot insert text without a key",
        compose: "WebDriver classic has no input-method composition",
        tap: "WebDriver classic's touch pointer reaches WebKitGTK as a mouse, with no touch event",
        accessibilityTree: "WebDriver classic has no accessibility tree to read",
        zoom:
            "WebDriver classic can neither zoom the page nor set its device pixels, and a " +
            "window of the zoomed room at one device pixel a pixel is not the zoomed page in " +
            "WebKitGTK, whose cells are whole device pixels",
        windowFocus:
            "the MiniBrowser's window, on a display with no window manager, never has the " +
            "system's focus, and WebKit shows focus (:focus-within) only in a focused window",
    };

    // Starts the MiniBrowser for the page at pagePath.
    static async start(pagePath) {
        const driver = new WebKitDriver(await startWebKit(), pagePath);
        // What the window has beside its viewport (its bar), measured once.
        await driver.tab.goto("about:blank");
        await driver.tab.resize(1000, 700);
        const inner = await driver.tab.evaluate(() => [window.innerWidth, window.innerHeight]);
        driver.chrome = { width: 1000 - inner[0], height: 700 - inner[1] };
        return driver;
    }

    constructor(webkit, pagePath) {
        super();
        this.webkit = webkit;
        this.tab = new Tab(webkit);
        this.pagePath = pagePath;
        this.framed = false; // the page in a frame of the host page
        this.shown = false; // a page of the case's shown (not a blank one)
        this.where = "top"; // where WebDriver's commands go: "top" or "frame"
        this.context = "page"; // where the case's commands go: "page" or "host"
    }

    // Sends WebDriver's commands to the top page or the frame.
    async at(where) {
        if (this.where !== where) {
            if (where === "frame") {
                await this.tab.intoFrame();
            } else {
                await this.tab.top();
            }
            this.where = where;
        }
    }

    // Sends WebDriver's commands to where the case's go.
    async atContext() {
        await this.at(this.framed && this.context === "page" ? "frame" : "top");
    }

    // Sizes the window so that its viewport is width by height; fails if it
    // cannot be. The window's bar is measured again where the viewport came
    // out otherwise.
    async windowed(width, height) {
        await this.at("top");
        const inner = () => this.tab.evaluate(() => [window.innerWidth, window.innerHeight]);
        let got;
        for (let tries = 0; tries < 20; ++tries) {
            await this.tab.resize(width + this.chrome.width, height + this.chrome.height);
            got = await inner();
            if (got[0] === width && got[1] === height) {
                return;
            }
            await sleep(100);
            got = await inner();
            if (got[0] === width && got[1] === height) {
                return;
            }
            const rect = await this.webkit.call("GET", "/window/rect");
            this.chrome = { width: rect.width - got[0], height: rect.height - got[1] };
        }
        throw new Error(`the window's viewport is ${got[0]}x${got[1]}, not ${width}x${height}`);
    }

    // Loads the page (or page, another file) anew, as PuppeteerDriver's
    // open: served with the recording, the row reader and before (and csp)
    // ahead of its scripts; host, or a screen the window cannot be, in a frame
    // of the host page. A zoomed screen is refused.
    async open({
        second = 1,
        ms = 0,
        before = null,
        firstKey = null,
        csp = null,
        host = false,
        links = false,
        hidden = false,
        screen,
        page = this.pagePath,
    }) {
        if (screen.zoom && screen.zoom !== 1) {
            this.need("zoom");
        }
        await this.leavePage();
        await this.closeServer();
        await this.at("top");
        const script =
            `(${keepErrors})();(${recordPage})(${second * 1000 + ms}, ${JSON.stringify(firstKey)});` +
            `(${installRowReader})();(${pinOnReload})();` +
            (before ? `(${before.fn})(${JSON.stringify(before.arg ?? null)});` : "");
        // A server of its own each time: a new origin, whose session storage
        // holds no pinning of an earlier page's.
        await this.tab.goto("about:blank");
        const small = Math.min(screen.width, screen.height) < kNarrowestWindow;
        const frame = host ? {} : { width: screen.width, height: screen.height, sandbox: false };
        this.framed = host || small;
        this.server = await serve(page, { csp, before: script, frame, links, hidden });
        if (this.framed) {
            await this.tab.resize(kHostWindow.width, kHostWindow.height);
        } else {
            await this.windowed(screen.width, screen.height);
        }
        await this.tab.goto(this.server.url(this.framed ? "host.html" : "bubblesort.html"));
        if (this.framed && !host) {
            // The page takes the focus at load but in a frame: a screen's
            // frame is given it by a click beside the terminal, at the
            // frame's bottom left (a page taller than the frame has its
            // scroll bar at the right), as a person would give it.
            const box = await this.tab.evaluate(() => {
                const { left, bottom } = document.querySelector("iframe").getBoundingClientRect();
                return { left, bottom };
            });
            await this.tab.click(box.left + 2, box.bottom - 2);
        }
        this.context = "page";
        this.shown = true;
        await this.atContext();
    }

    // Keeps what the page said, before the window leaves it.
    async leavePage() {
        if (this.shown) {
            await this.keepSaid();
            this.shown = false;
        }
    }

    // Runs the script's source in the page (or host) the commands go to, as
    // WebDriver runs one, beside the page's policy.
    async addScript(source) {
        await this.atContext();
        await this.webkit.call("POST", "/execute/sync", { script: source, args: [] });
    }

    // Sends the commands after it to the host page that frames the page.
    async toHost() {
        this.context = "host";
        await this.atContext();
    }

    // Sends the commands after it to the page (in its frame, when framed).
    async toPage() {
        this.context = "page";
        await this.atContext();
    }

    // Returns what fn, run in the page (or host) with args, returns.
    async evaluate(fn, ...args) {
        await this.atContext();
        return this.tab.evaluate(fn, ...args);
    }

    // Returns what the promise that the async fn, run in the page (or host)
    // with args, keeps.
    async evaluateAsync(fn, ...args) {
        await this.atContext();
        return this.tab.evaluateAsync(fn, ...args);
    }

    // Waits until fn, run with args, returns a true value.
    async waitFor(fn, args = [], timeout = 20000) {
        await this.atContext();
        await this.tab.waitFor(fn, args, timeout);
    }

    // Gives the page the screen's room: the frame's size, or the window's.
    async setScreen(screen) {
        if (this.framed) {
            await this.at("top");
            await this.tab.evaluate(
                (w, h) => {
                    const frame = document.querySelector("iframe");
                    frame.width = w;
                    frame.height = h;
                },
                screen.width,
                screen.height,
            );
        } else {
            await this.windowed(screen.width, screen.height);
        }
        await this.atContext();
    }

    // Sends WebDriver key actions.
    async keys(actions) {
        await this.atContext();
        await this.webkit.call("POST", "/actions", {
            actions: [{ type: "key", id: "keyboard", actions }],
        });
    }

    // Presses a key ({ key, modifiers }, puppeteer's names) with the
    // modifiers held; a key with a code is its character's key value.
    async press({ key, modifiers = [] }) {
        const held = modifiers.map(valueOf);
        await this.keys([
            ...held.map((value) => ({ type: "keyDown", value })),
            { type: "keyDown", value: valueOf(key) },
            { type: "keyUp", value: valueOf(key) },
            ...held.reverse().map((value) => ({ type: "keyUp", value })),
        ]);
    }

    // Presses a key down, and lets it go (a modifier alone).
    async down(key) {
        await this.keys([{ type: "keyDown", value: valueOf(key) }]);
    }
    async up(key) {
        await this.keys([{ type: "keyUp", value: valueOf(key) }]);
    }

    // Types text, a key for each character, wherever the focus is.
    async type(text) {
        await this.keys(
            [...text].flatMap((value) => [
                { type: "keyDown", value },
                { type: "keyUp", value },
            ]),
        );
    }

    // Returns where the page's frame's content starts in the host's viewport
    // (0, 0 unframed, or for the host's own commands).
    async offset() {
        if (!this.framed || this.context !== "page") {
            return { x: 0, y: 0 };
        }
        await this.at("top");
        return this.tab.evaluate(() => {
            const frame = document.querySelector("iframe");
            const box = frame.getBoundingClientRect();
            return { x: box.x + frame.clientLeft, y: box.y + frame.clientTop };
        });
    }

    // Clicks at x, y of the viewport of the page (or host) the commands go to.
    async click(x, y) {
        const at = await this.offset();
        await this.tab.click(at.x + x, at.y + y);
        await this.atContext();
    }

    // Reloads the page, its clock pinned to second from then on.
    async reload(second) {
        await this.leavePage();
        await this.atContext();
        await this.tab.evaluate(
            (ms) => sessionStorage.setItem("bubblesort-pinned", ms),
            second * 1000,
        );
        await this.at("top");
        await this.tab.reload();
        this.where = "top";
        this.shown = true;
        await this.atContext();
    }

    // Returns a PNG of the viewport and the device pixels of a pixel.
    async screenshot() {
        await this.at("top");
        const png = await this.tab.screenshot();
        return { png, scale: await this.tab.evaluate(() => window.devicePixelRatio) };
    }

    // Returns what the async fn, run with args in a blank page, keeps: the
    // page is left for it (the page's own policy allows no image), so the
    // case reads the page before.
    async inBlankPage(fn, ...args) {
        await this.leavePage();
        await this.at("top");
        await this.tab.goto(this.server.url("blank.html"));
        this.framed = false;
        return this.tab.evaluateAsync(fn, ...args);
    }

    // What the page wrote to the console as errors, its uncaught errors and
    // the requests its policy refused among them, and as warnings (the host
    // page has no script), and every resource the pages fetched (the page's
    // own file is no resource of its own).
    async pageSaid() {
        if (!this.shown) {
            return super.pageSaid();
        }
        await this.at(this.framed ? "frame" : "top");
        const kept = await this.tab.evaluate(() => ({
            errors: window.bubblesortErrors ?? ["the page's keeper of errors never ran"],
            warnings: window.bubblesortWarnings ?? [],
        }));
        const fetched = () => performance.getEntriesByType("resource").map((entry) => entry.name);
        await this.at("top");
        const urls = await this.tab.evaluate(fetched);
        if (this.framed) {
            await this.at("frame");
            urls.push(...(await this.tab.evaluate(fetched)));
        }
        await this.atContext();
        const own = ["host.html", "bubblesort.html"].map((path) => this.server.url(path));
        return {
            ...kept,
            requests: urls.filter((url) => url !== "data:," && !own.includes(url)),
        };
    }

    // Ends the MiniBrowser, its driver and its display.
    async close() {
        try {
            await this.closeServer();
        } finally {
            await this.webkit.close();
        }
    }
}

module.exports = { WebKitDriver };
