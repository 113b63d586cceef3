// The web page's cases, one list for every engine: each case loads
// bubblesort.html through a driver (driver.cjs) and checks what a person
// would see and get, against the native program (native.cjs). They are
// grouped by what they are about, a file a group in cases/; this list is the
// only one (CTest reads it through page_test.cjs --list). A case is
// { name, run(driver, second), seconds, needs, browsersOwn }: seconds, the
// seconds of the clock it is run with, one run each (none, one run at
// second 1); needs, what it cannot be driven without (driver.cjs's commands
// and abilities), an engine that lacks one skipping it with the reason;
// browsersOwn, the browser's own console messages, which are not the page's.
// After every case the runner checks that no page it opened wrote an error
// or a warning to its console or asked for anything but itself.
"use strict";

const kCases = [
    ...require("./cases/run.cjs"),
    ...require("./cases/keys.cjs"),
    ...require("./cases/fit.cjs"),
    ...require("./cases/frame.cjs"),
    ...require("./cases/failures.cjs"),
    ...require("./cases/access.cjs"),
    ...require("./cases/keyboard.cjs"),
];

module.exports = { kCases };
