#include "pinned_clock.hpp"

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace bubblesort::terminal_runner {

std::vector<std::string> pinned_clock_environment(std::int64_t second, bool leak_check) {
    const auto moment = static_cast<std::time_t>(second);
    std::tm utc{};
    char text[32];
    if (gmtime_r(&moment, &utc) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc) == 0) {
        throw std::runtime_error("a second that has no date: " + std::to_string(second));
    }
    // A test that runs the program on another system's terminal behaviour
    // names a library of its own in BUBBLESORT_TEST_PRELOAD (the tests' own
    // environment): it is loaded beside libfaketime.
    const char* beside = std::getenv("BUBBLESORT_TEST_PRELOAD");
    return {
        // libfaketime, loaded into the program, starts its clock at that
        // moment ("@"); the steady clock it leaves alone.
        std::string("LD_PRELOAD=") + FAKETIME_LIBRARY +
            (beside == nullptr || *beside == '\0' ? "" : std::string(":") + beside),
        std::string("FAKETIME=@") + text,
        "TZ=UTC0",
        "DONT_FAKE_MONOTONIC=1",
        // A sanitized build is told that libfaketime is loaded before its
        // runtime, and to end with the usual status when it finds a fault.
        std::string("ASAN_OPTIONS=verify_asan_link_order=0:abort_on_error=0") +
            (leak_check ? "" : ":detect_leaks=0"),
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
    };
}

}  // namespace bubblesort::terminal_runner
