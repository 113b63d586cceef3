// The narrow interface between the demonstration and whatever shows it: set the
// text colour, write text, read one key. One implementation per platform, plus
// the recording one the tests use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bubblesort {

// A foreground colour, by its number in the standard 16-colour text palette
// (0 to 7 the normal colours: 0 black, 1 blue, 2 green, ...; 8 to 15 their
// bright forms: ... 14 bright yellow, 15 bright white).
enum class Colour : std::uint8_t {
    green = 2,
    bright_yellow = 14,
    bright_white = 15,
};

// The room, in bytes, in which a console gathers text, so that the whole
// table reaches it in one write.
inline constexpr std::size_t kOutputBufferSize = 4096;

// What read_key returns at once when there is no console input to wait on.
inline constexpr int kNoInput = -1;

class Console {
public:
    // Makes text written from now on appear in the given foreground colour; the
    // background stays as it is.
    virtual void set_colour(Colour colour) noexcept = 0;

    // Writes text at the cursor in the current colour. Failures are ignored.
    virtual void write(std::string_view text) noexcept = 0;

    // Waits for one key press and returns its code, which the program exits
    // with (the codes are listed under EXIT STATUS in man/bubblesort.1), or
    // kNoInput at once when there is no console input to wait on.
    virtual int read_key() noexcept = 0;

protected:
    Console() = default;
    Console(const Console&) = default;
    Console& operator=(const Console&) = default;
    ~Console() = default;
};

}  // namespace bubblesort
