// WebKit, Safari's engine, for the web page's tests and its benchmark:
// Debian's WebKitWebDriver starts the MiniBrowser of libwebkit2gtk-4.1 (with
// --automation) on an Xvfb display of its own, which it needs as it has no
// headless mode, and it is driven over W3C WebDriver (classic) with node's
// own fetch. BUBBLESORT_MINIBROWSER names the MiniBrowser.
"use strict";
const { spawn } = require("node:child_process");
const { createServer } = require("node:net");

const kMiniBrowser = process.env.BUBBLESORT_MINIBROWSER; // the binary the driver starts

// Returns a TCP port free on 127.0.0.1 now.
function freePort() {
    return new Promise((resolve) => {
        const server = createServer();
        server.listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Returns after ms milliseconds.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Returns the number of an X display no other server holds, and its Xvfb started.
async function startXvfb() {
    for (let display = 90 + (process.pid % 400); ; ++display) {
        const xvfb = spawn(
            "Xvfb",
            [`:${display}`, "-screen", "0", "2400x2400x24", "-nolisten", "tcp"],
            { stdio: ["ignore", "ignore", "pipe"] },
        );
        let failed = false;
        xvfb.on("exit", () => {
            failed = true;
        });
        await sleep(300);
        if (!failed) {
            return { display: `:${display}`, stop: () => xvfb.kill() };
        }
    }
}

// Returns a WebDriver session on the MiniBrowser: call(method, path, body)
// sends one command of the session and returns its value; close() ends it all.
async function startWebKit() {
    const xvfb = await startXvfb();
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
        stdio: "ignore",
        env: { ...process.env, DISPLAY: xvfb.display },
    });
    const base = `http://127.0.0.1:${port}`;
    const send = async (method, path, body) => {
        const response = await fetch(base + path, {
            method,
            headers: { "content-type": "application/json" },
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const result = await response.json();
        if (!response.ok) {
            throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(result.value)}`);
        }
        return result.value;
    };
    let session;
    for (let tries = 0; !session; ++tries) {
        try {
            session = await send("POST", "/session", {
                capabilities: {
                    alwaysMatch: {
                        "webkitgtk:browserOptions": {
                            binary: kMiniBrowser,
                            args: ["--automation"],
                        },
                    },
                },
            });
        } catch (error) {
            if (tries > 50) {
                throw error;
            }
            await sleep(100);
        }
    }
    const id = session.sessionId;
    return {
        call: (method, path, body) => send(method, `/session/${id}${path}`, body),
        async close() {
            await send("DELETE", `/session/${id}`).catch(() => {});
            driver.kill();
            xvfb.stop();
        },
    };
}

// Runs in the page before its own scripts, beside the recording: keeps its
// uncaught errors, unhandled rejections, console errors and every request
// of its own that its Content-Security-Policy refused in window.bubblesortErrors, and its
// console warnings in window.bubblesortWarnings.
function keepErrors() {
    const errors = [];
    const warnings = [];
    window.bubblesortErrors = errors;
    window.bubblesortWarnings = warnings;
    window.addEventListener("error", (event) => errors.push(String(event.message)));
    window.addEventListener("unhandledrejection", (event) => errors.push(String(event.reason)));
    document.addEventListener("securitypolicyviolation", (event) => {
        // The browser's own look for a site's icon, which the page's policy
        // refuses too, is no request of the page's.
        if (event.blockedURI !== `${location.origin}/favicon.ico`) {
            errors.push(
                `Content-Security-Policy: ${event.effectiveDirective} refused ${event.blockedURI}`,
            );
        }
    });
    for (const [kind, kept] of [
        ["error", errors],
        ["warn", warnings],
    ]) {
        const original = console[kind].bind(console);
        console[kind] = (...args) => {
            kept.push(args.map(String).join(" "));
            original(...args);
        };
    }
}

// The page driven in the MiniBrowser: load, run script, wait, resize, click,
// frames, reload, screenshot.
class Tab {
    constructor(webkit) {
        this.webkit = webkit;
    }

    // Loads url.
    async goto(url) {
        await this.webkit.call("POST", "/url", { url });
    }

    // Returns what the function source, run in the page with args, returns.
    evaluate(source, ...args) {
        return this.webkit.call("POST", "/execute/sync", {
            script: `return (${source})(...arguments);`,
            args,
        });
    }

    // Returns what the promise that the async function source, run in the page with args, keeps.
    async evaluateAsync(source, ...args) {
        const script = `const done = arguments[arguments.length - 1];
            (${source})(...[...arguments].slice(0, -1)).then((value) => done({ value }),
                                                             (error) => done({ error: String(error) }));`;
        const result = await this.webkit.call("POST", "/execute/async", { script, args });
        if (result.error) {
            throw new Error(result.error);
        }
        return result.value;
    }

    // Waits until the function source, run in the page with args, returns a true value.
    async waitFor(source, args = [], timeout = 20000) {
        const end = Date.now() + timeout;
        for (;;) {
            if (await this.evaluate(source, ...args)) {
                return;
            }
            if (Date.now() > end) {
                throw new Error(`timed out waiting for ${source}`);
            }
            await sleep(20);
        }
    }

    // Sets the window's size (the MiniBrowser keeps a width of its own below some size).
    async resize(width, height) {
        await this.webkit.call("POST", "/window/rect", { width, height });
    }

    // Clicks at x, y of the viewport (of the top page, whichever frame the
    // commands are in).
    async click(x, y) {
        const actions = [
            { type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" },
            { type: "pointerDown", button: 0 },
            { type: "pointerUp", button: 0 },
        ];
        await this.webkit.call("POST", "/actions", {
            actions: [
                { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions },
            ],
        });
        await this.webkit.call("DELETE", "/actions");
    }

    // Sends the commands after it to the page's first frame (to the top page again: top()).
    async intoFrame() {
        await this.webkit.call("POST", "/frame", { id: 0 });
    }

    // Sends the commands after it to the top page.
    async top() {
        await this.webkit.call("POST", "/frame", { id: null });
    }

    // Reloads the page.
    async reload() {
        await this.webkit.call("POST", "/refresh", {});
    }

    // Returns a PNG of the viewport.
    async screenshot() {
        return Buffer.from(await this.webkit.call("GET", "/screenshot"), "base64");
    }
}

module.exports = { keepErrors, sleep, startWebKit, Tab };
