/*
 * Decides which bytes and which input mode the terminal gets, leaving the system calls to its
 * callers. Output goes through gather, take_gathered, the caller's write and then gathered_sent,
 * while the key wait and signals are events answered with Steps. The two paths meet in shown_ and
 * colour_: output marks the colour as on the terminal, give_back withdraws it and resumed sends it
 * again.
 */
#include "console/terminal_state.hpp"

#include <cstring>

namespace bubblesort {

namespace {

// A sequence of no bytes: nothing to send.
constexpr Sequence kNothing = {{}, 0};

}  // namespace

Sequence TerminalState::sequence_due() const noexcept {
    // An empty buffer makes a sequence due even for an unchanged colour: with colour 4 set,
    // gathering "a" then "b" stores one sequence, and "c" after take_gathered gets another.
    if (asked_ == kNoColour || (gathered_ > 0 && asked_ == colour_)) {
        return kNothing;
    }
    return colour_sequence(asked_);
}

bool TerminalState::gather(std::string_view text) noexcept {
    constexpr std::size_t kRoom = kOutputBufferSize - kDefaultForegroundSequence.size;
    const Sequence sequence = sequence_due();
    // The subtraction cannot wrap: gathered_ passes kRoom only inside take_gathered, which sets it
    // back to 0.
    if (sequence.size + text.size() > kRoom - gathered_) {
        return false;
    }
    if (sequence.size > 0) {
        std::memcpy(buffer_.data() + gathered_, sequence.bytes.data(), sequence.size);
        gathered_ += sequence.size;
        colour_ = asked_;
    }
    if (!text.empty()) {
        std::memcpy(buffer_.data() + gathered_, text.data(), text.size());
        gathered_ += text.size();
    }
    return true;
}

std::string_view TerminalState::take_gathered(bool in_foreground) noexcept {
    if (gathered_ == 0) {
        return {};
    }
    from_background_ = colour_ != kNoColour && !in_foreground;
    if (from_background_) {  // gather left room for it
        std::memcpy(buffer_.data() + gathered_, kDefaultForegroundSequence.bytes.data(),
                    kDefaultForegroundSequence.size);
        gathered_ += kDefaultForegroundSequence.size;
    }
    // Marked before the caller writes, so that a signal in the middle of the write finds program
    // here and give_back can still send the default foreground.
    if (colour_ != kNoColour) {
        shown_ = Shown::program;
    }
    const std::string_view bytes(buffer_.data(), gathered_);
    gathered_ = 0;
    return bytes;
}

void TerminalState::gathered_sent() noexcept {
    if (from_background_ && shown_ == Shown::program) {
        shown_ = Shown::given_back;
    }
    from_background_ = false;
}

Sequence TerminalState::sequence_before_ungathered() noexcept {
    const Sequence sequence = sequence_due();
    if (sequence.size > 0) {
        colour_ = asked_;
    }
    if (colour_ != kNoColour) {
        shown_ = Shown::program;
    }
    return sequence;
}

ModeChange TerminalState::mode_given_back(const Seen& seen) const noexcept {
    // From the background only while the terminal still holds single-key
    // mode: a job that has taken the terminal since has a mode of its own.
    const bool ours = seen.input_in_foreground || seen.input_in_single_key_mode;
    return waiting_ && ours ? ModeChange::give_back : ModeChange::none;
}

ModeChange TerminalState::mode_taken(const Seen& seen) const noexcept {
    // In the background the program takes neither mode nor colour; a read
    // there stops it until it is in the foreground again.
    return waiting_ && seen.input_in_foreground ? ModeChange::take_single_key : ModeChange::none;
}

Steps TerminalState::began_waiting(const Seen& seen) noexcept {
    waiting_ = true;
    return {kNothing, mode_taken(seen)};
}

Steps TerminalState::ended_waiting(const Seen& seen) noexcept {
    // Worked out before waiting_ is cleared, because mode_given_back answers none without it.
    const ModeChange mode = mode_given_back(seen);
    waiting_ = false;
    return {kNothing, mode};
}

Steps TerminalState::give_back(const Seen& seen) noexcept {
    Steps steps{kNothing, mode_given_back(seen)};
    // From the background shown_ stays program, so a later call from the foreground still gives
    // the colour back. Once it is given_back, a repeated call sends no second sequence.
    if (shown_ == Shown::program && seen.output_in_foreground) {
        shown_ = Shown::given_back;
        steps.now = kDefaultForegroundSequence;
    }
    return steps;
}

Steps TerminalState::resumed(const Seen& seen) noexcept {
    Steps steps{kNothing, mode_taken(seen)};
    // given_back is reached only from program, which needs a colour, so colour_ is never kNoColour
    // here.
    if (shown_ == Shown::given_back && seen.output_in_foreground) {
        shown_ = Shown::program;
        steps.now = colour_sequence(colour_);
    }
    return steps;
}

Steps TerminalState::continued(const Seen& seen) const noexcept {
    return {kNothing, mode_taken(seen)};
}

}  // namespace bubblesort
