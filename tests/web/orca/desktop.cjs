// A desktop of the test's own for a real screen reader: an Xvfb display
// (the first free one, -displayfd), a D-Bus session bus, the AT-SPI bus and
// its registry, speech-dispatcher whose one output module appends each text
// it is asked to speak to a file, and Orca with settings of its own. HOME and
// the XDG directories are a temporary directory's, so that nothing of the
// user's desktop is read or touched, and several such desktops run at once.
//
// Orca counts another Orca of the same user anywhere on the machine as one
// already running for its session, and --replace would end it: the desktop
// therefore runs in a PID namespace of its own (startInNamespace), whose
// processes all end with it, however the test ends.
"use strict";
const { spawn, spawnSync } = require("node:child_process");
const {
    appendFileSync,
    mkdirSync,
    mkdtempSync,
    readFileSync,
    rmSync,
    writeFileSync,
} = require("node:fs");
const { tmpdir } = require("node:os");
const { join } = require("node:path");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs this script again as the first process of a PID namespace of its own
// (with a /proc of its own), with the arguments given and, in
// BUBBLESORT_ORCA_ROOT, a new temporary directory for all its files (which
// also marks it as inside); returns a promise of its exit status, once the
// directory is removed. When the namespace's first process ends, the kernel
// ends every process in it. Its standard input is a pipe from this process,
// which it watches (endWithParent): when this one ends, however it ends, or
// is asked to (SIGTERM, SIGINT), the pipe closes and the namespace ends.
function startInNamespace(script, args) {
    const root = mkdtempSync(join(tmpdir(), "bubblesort-orca-"));
    // A PID namespace needs root; anyone else makes it inside a user
    // namespace of their own, in which they keep their own user.
    const user = process.getuid?.() === 0 ? [] : ["--user", "--map-current-user"];
    const child = spawn(
        "unshare",
        [
            ...user,
            "--pid",
            "--fork",
            "--kill-child",
            "--mount-proc",
            process.execPath,
            script,
            ...args,
        ],
        {
            stdio: ["pipe", "inherit", "inherit"],
            env: { ...process.env, BUBBLESORT_ORCA_ROOT: root },
        },
    );
    const end = () => child.stdin.destroy();
    process.on("SIGTERM", end);
    process.on("SIGINT", end);
    return new Promise((resolve, reject) => {
        child.on("error", reject);
        child.on("exit", (code, signal) => {
            rmSync(root, { recursive: true, force: true });
            resolve(code ?? (signal ? 1 : 0));
        });
    });
}

// In the namespace's first process: when its standard input, the pipe from
// the process that started it, closes, ends every other process of the
// namespace, removes the files and exits.
function endWithParent() {
    if (process.pid !== 1) {
        throw new Error("not the first process of a PID namespace of its own");
    }
    process.stdin.on("close", () => {
        process.kill(-1, "SIGKILL"); // the namespace's processes, all but this one
        rmSync(process.env.BUBBLESORT_ORCA_ROOT, { recursive: true, force: true });
        process.exit(1);
    });
    process.stdin.on("error", () => {});
    process.stdin.resume();
}

// Orca's settings: speech through speech-dispatcher, no key echo (which would
// speak each key the test sends), no braille display to look for; the rest
// Orca's defaults (table cells' headers and coordinates spoken, structural
// navigation, the desktop layout with Insert as Orca's key).
const kOrcaSettings = {
    general: {
        enableSpeech: true,
        speechServerFactory: "speechdispatcherfactory",
        enableKeyEcho: false,
        enableEchoByCharacter: false,
        enableEchoByWord: false,
        enableBraille: false,
        enableTutorialMessages: false,
    },
    profiles: { default: { profile: ["Default", "default"], pronunciations: {}, keybindings: {} } },
    pronunciations: {},
    keybindings: {},
};

class Desktop {
    constructor(root) {
        this.root = root;
        this.children = [];
        this.spokenFile = join(root, "spoken.txt");
        this.orcaLog = join(root, "orca-debug.txt");
        this.env = null;
    }

    // Starts command with args as a process group of its own, its output in
    // the log file name; returns the child.
    start(name, command, args, options = {}) {
        const log = join(this.root, `${name}.log`);
        const child = spawn(command, args, {
            env: this.env,
            detached: true,
            stdio: ["ignore", "pipe", "pipe"],
            ...options,
        });
        child.stdout?.on("data", (data) => appendFileSync(log, data));
        child.stderr?.on("data", (data) => appendFileSync(log, data));
        child.name = name;
        this.children.push(child);
        return child;
    }

    // Reads the first line child prints on its standard output, within timeoutMs.
    static firstLine(child, timeoutMs) {
        return new Promise((resolve, reject) => {
            let text = "";
            const timer = setTimeout(
                () => reject(new Error(`${child.name} printed no line in ${timeoutMs} ms`)),
                timeoutMs,
            );
            child.stdout.on("data", (data) => {
                text += data;
                const end = text.indexOf("\n");
                if (end >= 0) {
                    clearTimeout(timer);
                    resolve(text.slice(0, end).trim());
                }
            });
            child.on("exit", (code) => {
                clearTimeout(timer);
                reject(new Error(`${child.name} ended (${code}) before it printed its line`));
            });
        });
    }

    // Waits until check() holds, every 100 ms, and fails after timeoutMs saying what.
    static async until(check, what, timeoutMs) {
        const deadline = Date.now() + timeoutMs;
        while (!check()) {
            if (Date.now() > deadline) {
                throw new Error(`no ${what} within ${timeoutMs} ms`);
            }
            await sleep(100);
        }
    }

    // Returns whether dbus-send's call (its destination, object path, method
    // and arguments) on the desktop's session bus succeeded.
    busCall(...call) {
        return (
            spawnSync("dbus-send", ["--session", "--print-reply", ...call], {
                env: this.env,
                stdio: "ignore",
                timeout: 5000,
            }).status === 0
        );
    }

    // Starts everything, in order, each waited for.
    async startAll() {
        const home = join(this.root, "home");
        const runtime = join(this.root, "runtime");
        const config = join(this.root, "config");
        for (const directory of [
            home,
            runtime,
            config,
            join(this.root, "data"),
            join(this.root, "cache"),
        ]) {
            mkdirSync(directory, { recursive: true, mode: 0o700 });
        }
        this.env = {
            PATH: process.env.PATH,
            LANG: "C.UTF-8",
            HOME: home,
            XDG_CONFIG_HOME: config,
            XDG_DATA_HOME: join(this.root, "data"),
            XDG_CACHE_HOME: join(this.root, "cache"),
            XDG_RUNTIME_DIR: runtime,
            TMPDIR: this.root,
            // GSettings kept in memory: the desktop's settings are its own.
            GSETTINGS_BACKEND: "memory",
            NO_AT_BRIDGE: "0",
        };

        // The display.
        const xvfb = this.start(
            "xvfb",
            "Xvfb",
            ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            { stdio: ["ignore", "ignore", "pipe", "pipe"] },
        );
        xvfb.stdout = xvfb.stdio[3];
        this.env.DISPLAY = `:${await Desktop.firstLine(xvfb, 30000)}`;

        // The session bus, then the AT-SPI bus on it, told that assistive
        // technology is on (as a desktop's settings would tell it).
        const bus = this.start("dbus", "dbus-daemon", [
            "--session",
            "--nofork",
            "--nopidfile",
            `--address=unix:path=${join(runtime, "bus")}`,
            "--print-address=1",
        ]);
        this.env.DBUS_SESSION_BUS_ADDRESS = await Desktop.firstLine(bus, 20000);
        await Desktop.until(
            () => this.busCall("--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus.GetId"),
            "session bus",
            20000,
        );
        this.start("at-spi", "/usr/libexec/at-spi-bus-launcher", ["--launch-immediately"]);
        await Desktop.until(
            () =>
                this.busCall(
                    "--dest=org.a11y.Bus",
                    "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status",
                    "string:IsEnabled",
                    "variant:boolean:true",
                ),
            "AT-SPI bus",
            20000,
        );

        // speech-dispatcher: one output module, the generic one, whose
        // command appends the text to the spoken file, a line for each; its
        // sound (of which the command makes none) to ALSA's null device.
        const speech = join(config, "speech-dispatcher");
        mkdirSync(join(speech, "modules"), { recursive: true });
        writeFileSync(join(home, ".asoundrc"), "pcm.!default { type null }\n");
        writeFileSync(
            join(speech, "speechd.conf"),
            [
                "LogLevel 3",
                `LogDir "${this.root}"`,
                'AudioOutputMethod "alsa"',
                'AudioALSADevice "default"',
                'AddModule "capture" "sd_generic" "capture.conf"',
                "DefaultModule capture",
                'DefaultLanguage "en"',
                "",
            ].join("\n"),
        );
        writeFileSync(
            join(speech, "modules", "capture.conf"),
            [
                `GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> ${this.spokenFile}"`,
                // Each text whole, on one line: no sentence split off at its full stop.
                'GenericDelimiters "^"', // a character no text here holds
                'AddVoice "en" "MALE1" "capture"',
                'GenericLanguage "en" "en" "utf-8"',
                "",
            ].join("\n"),
        );
        writeFileSync(this.spokenFile, "");
        const socket = join(runtime, "speechd.sock");
        this.start("speech-dispatcher", "speech-dispatcher", [
            "-s",
            "-t",
            "0",
            "-C",
            speech,
            "-S",
            socket,
        ]);
        this.env.SPEECHD_ADDRESS = `unix_socket:${socket}`;
        await Desktop.until(
            () => {
                try {
                    return readFileSync(join(this.root, "speech-dispatcher.log"), "utf8").includes(
                        "waiting for clients",
                    );
                } catch {
                    return false;
                }
            },
            "speech-dispatcher",
            30000,
        );

        // Orca, with its settings, its debug log kept (its reasons, when a
        // case fails).
        const prefs = join(this.root, "orca");
        mkdirSync(prefs, { recursive: true });
        writeFileSync(join(prefs, "user-settings.conf"), JSON.stringify(kOrcaSettings, null, 4));
        this.start("orca", "orca", ["-u", prefs, `--debug-file=${this.orcaLog}`]);
        await Desktop.until(() => this.spoken().includes("Screen reader on."), "Orca", 60000);
    }

    // Returns the lines spoken so far, each as speech-dispatcher was given it.
    spoken() {
        return readFileSync(this.spokenFile, "utf8")
            .split("\n")
            .filter((line) => line.trim() !== "");
    }

    // Sends keys (xdotool's names, one press each) to the display.
    key(...keys) {
        const result = spawnSync("xdotool", ["key", "--delay", "50", ...keys], {
            env: this.env,
            encoding: "utf8",
            timeout: 20000,
        });
        if (result.status !== 0) {
            throw new Error(`xdotool key ${keys.join(" ")}: ${result.stderr || result.error}`);
        }
    }

    // Ends every process started, each by its group, and removes the files,
    // unless keep names a directory to copy the logs to.
    close(keep = null) {
        for (const child of this.children.reverse()) {
            try {
                process.kill(-child.pid, "SIGKILL");
            } catch {
                // already ended
            }
        }
        if (keep) {
            mkdirSync(keep, { recursive: true });
            for (const name of [
                "spoken.txt",
                "orca-debug.txt",
                "orca.log",
                "speech-dispatcher.log",
            ]) {
                try {
                    writeFileSync(join(keep, name), readFileSync(join(this.root, name)));
                } catch {
                    // not made
                }
            }
        }
        rmSync(this.root, { recursive: true, force: true });
    }
}

// Returns a started desktop in a new directory within directory.
async function startDesktop(directory) {
    const desktop = new Desktop(mkdtempSync(join(directory, "desktop-")));
    try {
        await desktop.startAll();
    } catch (error) {
        desktop.close(process.env.BUBBLESORT_ORCA_LOGS || null);
        throw error;
    }
    return desktop;
}

module.exports = { endWithParent, startDesktop, startInNamespace };
