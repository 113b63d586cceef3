// The web page's cases driven in headless Chromium, over its DevTools
// protocol, and Firefox ESR, over WebDriver BiDi, both by puppeteer-core
// (browser.cjs starts them): PuppeteerDriver is what the two share, and
// ChromiumDriver and FirefoxDriver what each gives or refuses (driver.cjs
// lists the commands). The page is loaded from its file, or served on
// 127.0.0.1 where a case needs a server's header or a host page that frames
// it; the recording, the reader of the terminal's rows and the case's own
// scripts run before the page's as preload scripts. Screens are the tab's
// viewport: a phone's or a tablet's at three device pixels a pixel, in
// Chromium as its mobile emulation (the mobile viewport, touch), in Firefox
// the pixels in a Firefox whose pointer is a touch screen's (BiDi emulates
// no mobile viewport nor touch). The console and every request are read
// from the browser's own events.
"use strict";
const { pathToFileURL } = require("node:url");
const { launch, newTab, load, serve } = require("./browser.cjs");
const { Driver } = require("./driver.cjs");

// The device pixels a pixel of a phone's or a tablet's screen.
const kMobileScale = 3;

// What Chromium and Firefox share: a browser started by puppeteer-core, a
// fresh tab for each page, and the commands both drive alike.
class PuppeteerDriver extends Driver {
    // Starts the engine for the page at pagePath.
    static async start(pagePath) {
        return new this(await launch(this.engine), pagePath);
    }

    constructor(started, pagePath) {
        super();
        this.started = started;
        this.pagePath = pagePath;
        this.session = null;
        this.context = null;
        this.frame = null;
    }

    // Returns puppeteer's viewport for screen: its size, and for a zoom,
    // the room a window of zoom times the size leaves at zoom device pixels
    // a pixel. The engine's driver adds what a phone's or a tablet's is.
    viewportOf(screen) {
        const viewport = { width: screen.width, height: screen.height };
        if (screen.zoom) {
            viewport.deviceScaleFactor = screen.zoom;
        }
        return viewport;
    }

    // Returns the browser for screen.
    async browserFor() {
        return this.started.browser;
    }

    // Loads the page anew in a fresh tab with the screen's viewport, the clock
    // pinned to second (+ ms) and the program's writes and keys recorded
    // (firstKey, bytes, read before the terminal's first key); before,
    // { fn, arg }, runs in the page ahead of its scripts. csp serves the page
    // with that Content-Security-Policy header; host loads the course page
    // that frames it (browser.cjs's serve). page, a file, is loaded in the
    // page's place. The commands after it go to the page, framed or not.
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
        await this.closeTab();
        let url = pathToFileURL(page).href;
        this.own = [url];
        if (csp || host) {
            this.server = await serve(page, { csp, links, hidden });
            url = this.server.url(host ? "host.html" : "bubblesort.html");
            // The host page's own icon, "data:,", is the host's, not the frame's.
            this.own = [url, this.server.url("bubblesort.html"), "data:,"];
        }
        this.session = await newTab(await this.browserFor(screen), this.viewportOf(screen));
        const { tab } = this.session;
        await load(tab, url, second, ms, before?.fn, before?.arg, firstKey);
        this.frame = host ? tab.frames().find((f) => f.url().endsWith("/bubblesort.html")) : null;
        if (host && !this.frame) {
            throw new Error("the host page has no frame of the page");
        }
        this.context = this.frame ?? tab;
    }

    // Whether the page has a touch screen for its pointer on screen: a phone's
    // or a tablet's.
    touches(screen) {
        return Boolean(screen.mobile);
    }

    // Runs the script's source in the page (or host) the commands go to, as
    // the browser's own tools run one, beside the page's policy.
    async addScript(source) {
        await this.context.evaluate(source);
    }

    // Sends the commands after it to the host page that frames the page.
    async toHost() {
        this.context = this.session.tab;
    }

    // Sends the commands after it to the page (in its frame, when framed).
    async toPage() {
        this.context = this.frame ?? this.session.tab;
    }

    // Returns what fn, run in the page (or host) with args, returns.
    evaluate(fn, ...args) {
        return this.context.evaluate(fn, ...args);
    }

    // Returns what the promise that the async fn, run in the page (or host)
    // with args, keeps.
    evaluateAsync(fn, ...args) {
        return this.context.evaluate(fn, ...args);
    }

    // Waits until fn, run with args, returns a true value.
    async waitFor(fn, args = [], timeout = 20000) {
        await this.context.waitForFunction(fn, { timeout, polling: 20 }, ...args);
    }

    // Gives the tab the screen's room (a resize, or a device turned).
    async setScreen(screen) {
        await this.session.tab.setViewport(this.viewportOf(screen));
    }

    // Presses a key ({ key, code, modifiers }, puppeteer's names) with the
    // modifiers held. code, a key on a layout that has the key's character
    // there, is the engine's (pressCode); without one, the key's character
    // is the key.
    async press({ key, code = null, modifiers = [] }) {
        if (code) {
            await this.pressCode(key, code);
            return;
        }
        const { keyboard } = this.session.tab;
        for (const modifier of modifiers) {
            await keyboard.down(modifier);
        }
        await keyboard.press(key);
        for (const modifier of [...modifiers].reverse()) {
            await keyboard.up(modifier);
        }
    }

    // Presses the key whose character is key: BiDi's key action, whose key
    // is the character.
    async pressCode(key) {
        await this.session.tab.keyboard.press(key);
    }

    // Presses a key down, and lets it go (a modifier alone).
    async down(key) {
        await this.session.tab.keyboard.down(key);
    }
    async up(key) {
        await this.session.tab.keyboard.up(key);
    }

    // Types text, a key for each character, wherever the focus is.
    async type(text) {
        await this.session.tab.keyboard.type(text);
    }

    // Inserts text with no key event (Chromium's Input.insertText, Firefox's
    // editing command through BiDi).
    async insertText(text) {
        if ([...text].length > 1) {
            this.need("insertTextAtOnce");
        }
        await this.session.tab.keyboard.sendCharacter(text);
    }

    // Returns where the page's frame's content starts in the host's viewport
    // (0, 0 unframed).
    async offset() {
        if (!this.frame || this.context !== this.frame) {
            return { x: 0, y: 0 };
        }
        return this.session.tab.evaluate(() => {
            const frame = document.querySelector("iframe");
            const box = frame.getBoundingClientRect();
            return { x: box.x + frame.clientLeft, y: box.y + frame.clientTop };
        });
    }

    // Clicks at x, y of the viewport of the page (or host) the commands go to.
    async click(x, y) {
        const at = await this.offset();
        await this.session.tab.mouse.click(at.x + x, at.y + y);
    }

    // Taps the touch screen at x, y, as click's.
    async tap(x, y) {
        const at = await this.offset();
        await this.session.tab.touchscreen.tap(at.x + x, at.y + y);
    }

    // Reloads the page, its clock pinned to second from then on.
    async reload(second) {
        const { tab } = this.session;
        // Runs after the first pinning on every load from now on, so it wins.
        await tab.evaluateOnNewDocument((ms) => {
            Date.now = () => ms;
        }, second * 1000);
        await tab.reload({ waitUntil: "load" });
    }

    // Returns a PNG of the viewport and the device pixels of a pixel.
    async screenshot() {
        const png = await this.session.tab.screenshot({ type: "png" });
        return { png, scale: await this.session.tab.evaluate(() => window.devicePixelRatio) };
    }

    // Returns what the async fn, run with args in a blank page of its own, keeps.
    async inBlankPage(fn, ...args) {
        const blank = await this.started.browser.newPage();
        try {
            return await blank.evaluate(fn, ...args);
        } finally {
            await blank.close();
        }
    }

    // What the tab (the host too) wrote to the console as errors, its
    // uncaught errors among them, and as warnings, and every request it made
    // but for its own pages.
    async pageSaid() {
        if (!this.session) {
            return super.pageSaid();
        }
        return {
            errors: [...this.session.errors],
            warnings: [...this.session.warnings],
            requests: this.session.requests.filter((url) => !this.own.includes(url)),
        };
    }

    async closeTab() {
        if (this.session) {
            await this.keepSaid();
            await this.session.tab.close();
            this.session = null;
        }
        await this.closeServer();
    }

    // Ends the browsers.
    async close() {
        try {
            await this.closeTab();
        } finally {
            await this.started.close();
        }
    }
}

// Chromium, over its DevTools protocol: a phone's or a tablet's screen is its
// mobile emulation, and the protocol gives the accessibility tree, a key of
// a layout and an input method's composition.
class ChromiumDriver extends PuppeteerDriver {
    static engine = "chromium";
    static refusals = {};

    viewportOf(screen) {
        const viewport = super.viewportOf(screen);
        if (screen.mobile) {
            Object.assign(viewport, {
                deviceScaleFactor: kMobileScale,
                isMobile: true,
                hasTouch: true,
            });
        }
        return viewport;
    }

    // Returns the accessibility tree of the page (unframed) as the browser
    // gives it to assistive technology, each node { role, name, children },
    // the nodes the tree leaves out skipped (their children kept), from the
    // DevTools protocol's Accessibility domain.
    async accessibilityTree() {
        const client = await this.session.tab.createCDPSession();
        try {
            const { nodes } = await client.send("Accessibility.getFullAXTree");
            const byId = new Map(nodes.map((node) => [node.nodeId, node]));
            const build = (node) => {
                const children = (node.childIds ?? [])
                    .map((id) => byId.get(id))
                    .filter(Boolean)
                    .flatMap(build);
                if (node.ignored) {
                    return children;
                }
                return [{ role: node.role?.value, name: node.name?.value ?? "", children }];
            };
            return build(nodes[0])[0];
        } finally {
            await client.detach();
        }
    }

    // A key down with the character as its key and text, on the key code
    // names, through the DevTools protocol.
    async pressCode(key, code) {
        const client = await this.session.tab.createCDPSession();
        const event = { key, code, text: key, unmodifiedText: key };
        await client.send("Input.dispatchKeyEvent", { type: "keyDown", ...event });
        await client.send("Input.dispatchKeyEvent", { type: "keyUp", key, code });
        await client.detach();
    }

    // An input method's composition of text, left uncommitted.
    async compose(text) {
        const client = await this.session.tab.createCDPSession();
        await client.send("Input.imeSetComposition", {
            text,
            selectionStart: text.length,
            selectionEnd: text.length,
        });
        await client.detach();
    }
}

// Firefox ESR, over WebDriver BiDi: a phone's or a tablet's screen is its
// pixels in a second Firefox whose pointer is a touch screen's, started once
// a screen needs it.
class FirefoxDriver extends PuppeteerDriver {
    static engine = "firefox";
    static refusals = {
        compose: "WebDriver BiDi has no input-method composition to drive",
        accessibilityTree: "WebDriver BiDi has no accessibility tree to read",
        insertTextAtOnce: "puppeteer's WebDriver BiDi keyboard inserts one character at a time",
    };

    constructor(started, pagePath) {
        super(started, pagePath);
        this.touchStarted = null;
    }

    viewportOf(screen) {
        const viewport = super.viewportOf(screen);
        if (screen.mobile) {
            viewport.deviceScaleFactor = kMobileScale;
        }
        return viewport;
    }

    async browserFor(screen) {
        if (!screen.mobile) {
            return this.started.browser;
        }
        this.touchStarted ??= await launch("firefox", { touch: true });
        return this.touchStarted.browser;
    }

    async close() {
        try {
            await super.close();
        } finally {
            await this.touchStarted?.close();
        }
    }
}

module.exports = { ChromiumDriver, FirefoxDriver };
