// What the program sends to a POSIX terminal, and which input mode it gives
// it, for each thing that happens to it: text written, the gathered text
// sent, the key wait begun and ended, a stop, a continue, the end. Plain
// state with no platform header: the system calls that carry its steps out
// are posix_terminal.cpp's and posix_console.cpp's, and the steps for each
// event are a table in tests/unit/terminal_state_test.cpp.
//
// The colour is tracked once: the colour the output ends in (what the
// terminal shows once all that was gathered has gone out), with where the
// terminal stands: in its own colours, in the program's, or in its own again
// because the program gave them back and will take its colour again when it
// goes on. The colour asked for last is kept beside it only until text comes.
//
// Each gathered run of text begins with its colour's sequence, so whichever
// colour the terminal was given since, the text shows in its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/colour_sequences.hpp"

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
    program,     // the program's colour has been handed to it
    given_back,  // the program gave the terminal its own back, to take its colour again
};

class TerminalState {
public:
    // The gathered text's room, in bytes, the default foreground's included.
    static constexpr std::size_t kBufferSize = 4096;

    constexpr TerminalState() noexcept = default;

    // --- The program's output ---

    // Makes text gathered from now on appear in palette colour 0 to 15.
    void set_colour(int palette) noexcept { asked_ = static_cast<std::int8_t>(palette); }

    // Gathers text, after its colour's sequence where one is due; returns
    // false, gathering nothing, when the two do not fit beside what is
    // gathered (room for the default foreground always stays at the end).
    [[nodiscard]] bool gather(std::string_view text) noexcept;

    // Returns the gathered bytes, to be sent waiting for the terminal, and
    // counts them handed over: the terminal takes the output's colour as
    // they go. From the background the default foreground ends them, so that
    // the program's colour does not stay on a terminal that belongs to the
    // job in the foreground. Nothing gathered: nothing to send.
    [[nodiscard]] std::string_view hand_over(bool in_foreground) noexcept;

    // After the bytes of hand_over have gone out: if they ended in the
    // default foreground, the colour counts as given back, to be taken
    // again once the program is in the foreground.
    void handed_over() noexcept;

    // For text too large to gather, with nothing gathered: returns the
    // sequence to send just before it (size 0: none), and counts both
    // handed over.
    [[nodiscard]] Sequence hand_over_alone() noexcept;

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

    std::array<char, kBufferSize> buffer_{};
    std::size_t gathered_ = 0;
    std::int8_t asked_ = kNoColour;   // the colour set last
    std::int8_t colour_ = kNoColour;  // the colour the output ends in
    Shown shown_ = Shown::own;
    bool waiting_ = false;
    bool from_background_ = false;  // the bytes handed over end in the default
};

}  // namespace bubblesort
