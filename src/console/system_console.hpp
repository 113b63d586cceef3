// The console of the machine the program runs on. Each platform has its own
// implementation file; the build picks one.
#pragma once

#include "console/console.hpp"

namespace bubblesort {

// Opens the console on construction and gives it back as it was found on
// destruction. Its state lives at file scope (on POSIX, partly in the
// terminal layer, posix_terminal.hpp), where the platform's signal or
// control handlers can reach it, so there is one per process.
class SystemConsole final : public Console {
public:
    SystemConsole() noexcept;
    ~SystemConsole();
    SystemConsole(const SystemConsole&) = delete;
    SystemConsole& operator=(const SystemConsole&) = delete;

    void set_colour(Colour colour) noexcept override;
    void write(std::string_view text) noexcept override;
    int read_key() noexcept override;
};

}  // namespace bubblesort
