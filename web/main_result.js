// Added to Emscripten's script: runMain() runs the program's main and returns
// a promise of its return value, settled once the key wait that suspends it
// has been answered and main has returned. It is what Emscripten's
// ccall("main", "number", [], [], {async: true}) does, without ccall's
// conversions of string and array arguments and results, which the page has
// none of (their code was some 0.8 KB of the page, gzipped).
Module["runMain"] = () => {
    const status = Module["_main"]();
    return Asyncify.currData ? Asyncify.whenDone() : Promise.resolve(status);
};
