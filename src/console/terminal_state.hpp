// What the program sends to a terminal, and which input mode it gives it,
// for each thing that happens: text written, the gathered text sent, the key
// wait begun and ended, a stop, a continue, the end. Plain state with no
// platform header, used by the POSIX console (posix_console.cpp, and the
// terminal layer's handlers, posix_terminal.cpp) and the web page's
// (web_console.cpp); the steps for each event are a table in
// tests/unit/terminal_state_test.cpp.
//
// The colour is tracked once: the colour the output ends in, with where the
// terminal's colours stand (Shown). Each gathered run of text begins with its
// colour's sequence, so whichever colour the terminal was given since, the
// text shows in its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/colour_sequences.hpp"
#include "console/console.hpp"

namespace bubblesort {

// What to do with the input's mode for an event.
enum class ModeChange : std::uint8_t {
    none,             // leave it as it is
    take_single_key,  // put the input in the key wait's single-key mode
    give_back,        // restore the mode the input had as the wait began
};

// What is seen of the terminal as an event comes, asked of the system then.
struct Seen {
    // The process is in the foreground of the terminal it writes to, or that
    // terminal has no job control for it.
    bool output_in_foreground;
    // The same for the terminal of its input.
    bool input_in_foreground;
    // The input's terminal holds this program's single-key mode.
    bool input_in_single_key_mode;
};

// What an event asks for: a sequence to send at once, dropped if the terminal
// cannot take it at once (size 0: none), and the input's mode.
struct Steps {
    Sequence now;
    ModeChange mode;
};

// Where the terminal's colours stand.
enum class Shown : std::uint8_t {
    own,         // the terminal's own: nothing of the program's colour sent
    program,     // the program's colour has been sent to it
    given_back,  // the program gave the terminal its own back, to take its colour again
};

class TerminalState {
public:
    constexpr TerminalState() noexcept = default;

    // --- The program's output ---

    // Makes text gathered from now on appear in palette colour 0 to 15.
    void set_colour(int palette) noexcept { asked_ = static_cast<std::int8_t>(palette); }

    // Gathers text, after its colour's sequence where one is due; returns
    // false, gathering nothing, when the two do not fit beside what is
    // gathered (room for the default foreground always stays at the end).
    [[nodiscard]] bool gather(std::string_view text) noexcept;

    // Takes the gathered bytes out, to be sent waiting for the terminal, and
    // counts the terminal as taking the output's colour as they go. From the
    // background the default foreground ends them, so that the program's
    // colour does not stay on a terminal that belongs to the job in the
    // foreground. Nothing gathered: nothing to send.
    [[nodiscard]] std::string_view take_gathered(bool in_foreground) noexcept;

    // Once the bytes take_gathered gave have gone out: if they ended in the
    // default foreground, the colour counts as given back, to be taken
    // again once the program is in the foreground.
    void gathered_sent() noexcept;

    // For text too large to gather, sent straight after what was gathered
    // has gone: returns the sequence to send just before it (size 0: none),
    // and counts both as sent.
    [[nodiscard]] Sequence sequence_before_ungathered() noexcept;

    // --- What happens to the program ---

    // The key wait begins on an input that is a terminal.
    [[nodiscard]] Steps began_waiting(const Seen& seen) noexcept;
    // The key wait ends.
    [[nodiscard]] Steps ended_waiting(const Seen& seen) noexcept;
    // A stop signal came: the terminal is given back before the process stops.
    [[nodiscard]] Steps stopped(const Seen& seen) noexcept { return give_back(seen); }
    // The process goes on after a stop that gave the terminal back.
    [[nodiscard]] Steps resumed(const Seen& seen) noexcept;
    // SIGCONT came, however the process was stopped (SIGSTOP gives nothing back).
    [[nodiscard]] Steps continued(const Seen& seen) const noexcept;
    // The program ends, by a signal or at its end: the terminal is given back.
    [[nodiscard]] Steps ended(const Seen& seen) noexcept { return give_back(seen); }

    // Returns where the terminal's colours stand.
    [[nodiscard]] Shown shown() const noexcept { return shown_; }
    // Returns whether the key wait's single-key mode is wanted on the input.
    [[nodiscard]] bool waiting() const noexcept { return waiting_; }

private:
    // Returns the steps that give the terminal its mode and colours back.
    Steps give_back(const Seen& seen) noexcept;
    // Returns the step that gives the wait's mode back, if it is the program's to give.
    [[nodiscard]] ModeChange mode_given_back(const Seen& seen) const noexcept;
    // Returns the step that takes single-key mode, if the program may take it.
    [[nodiscard]] ModeChange mode_taken(const Seen& seen) const noexcept;
    // Returns the sequence due before text in the colour asked for (size 0: none).
    [[nodiscard]] Sequence sequence_due() const noexcept;

    static constexpr std::int8_t kNoColour = -1;

    std::array<char, kOutputBufferSize> buffer_{};  // the default foreground's room included
    std::size_t gathered_ = 0;
    std::int8_t asked_ = kNoColour;   // the colour set last
    std::int8_t colour_ = kNoColour;  // the colour the output ends in
    Shown shown_ = Shown::own;
    bool waiting_ = false;
    bool from_background_ = false;  // the bytes taken out end in the default
};

}  // namespace bubblesort
