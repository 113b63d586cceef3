// The terminal state from a table: each row is a run of events (colours set,
// text gathered, taken and sent, the key wait, stops, continues, the end),
// each with what is seen of the terminal then, and the transcript of every
// byte and mode change they ask for.
#include "console/terminal_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"

namespace bubblesort {
namespace {

using testing::case_name;

// Returns a sequence's bytes as a string.
std::string bytes(const Sequence& sequence) {
    return {sequence.bytes.data(), sequence.size};
}

const std::string kGreen = bytes(colour_sequence(2));
const std::string kYellow = bytes(colour_sequence(14));
const std::string kWhite = bytes(colour_sequence(15));
const std::string kDefault = bytes(kDefaultForegroundSequence);

// How the terminal stands as an event comes.
constexpr Seen kForeground{true, true, false};
// In the background, another job's mode on the terminal.
constexpr Seen kBackground{false, false, false};
// In the background, the terminal still in the program's single-key mode.
constexpr Seen kBackgroundInOurMode{false, false, true};

enum class Event : std::uint8_t {
    colour,         // set_colour(palette)
    write,          // gather(text)
    take_gathered,  // take_gathered(seen's output foreground)
    gathered_sent,  // gathered_sent()
    send,           // take_gathered then gathered_sent, as one write
    ungathered,     // sequence_before_ungathered()
    began_waiting,  // the key wait begins
    ended_waiting,  // the key wait ends
    stopped,        // a stop signal
    resumed,        // going on after that stop
    continued,      // SIGCONT
    ended,          // an ending signal, or the program's end
};

struct Step {
    Event event;
    Seen seen = kForeground;
    int palette = 0;
    std::string text;
};

// Shorthands for the rows.
Step colour(int palette) {
    return {Event::colour, kForeground, palette, ""};
}
Step write(std::string text) {
    return {Event::write, kForeground, 0, std::move(text)};
}
Step on(Event event, Seen seen = kForeground) {
    return {event, seen, 0, ""};
}

// The transcript's entries: bytes sent waiting for the terminal, bytes sent
// at once, the input's mode set, text that did not fit.
std::string sent(const std::string& text) {
    return "sent[" + text + "]";
}
std::string now(const std::string& text) {
    return "now[" + text + "]";
}
const std::string kTakesMode = "mode[single-key]";
const std::string kGivesModeBack = "mode[given back]";
const std::string kDidNotFit = "did not fit";

// Returns the transcript of steps.
std::string transcript(const Steps& steps) {
    std::string text;
    if (steps.mode == ModeChange::take_single_key) {
        text += kTakesMode;
    } else if (steps.mode == ModeChange::give_back) {
        text += kGivesModeBack;
    }
    if (steps.now.size > 0) {
        text += now(bytes(steps.now));
    }
    return text;
}

// Returns the transcript of running the steps on a fresh state.
std::string run(const std::vector<Step>& steps) {
    TerminalState state;
    std::string text;
    for (const Step& step : steps) {
        switch (step.event) {
            case Event::colour:
                state.set_colour(step.palette);
                break;
            case Event::write:
                if (!state.gather(step.text)) {
                    text += kDidNotFit;
                }
                break;
            case Event::take_gathered:
            case Event::send: {
                const std::string_view out = state.take_gathered(step.seen.output_in_foreground);
                if (!out.empty()) {
                    text += sent(std::string(out));
                }
                if (step.event == Event::send) {
                    state.gathered_sent();
                }
                break;
            }
            case Event::gathered_sent:
                state.gathered_sent();
                break;
            case Event::ungathered:
                text += "ungathered[" + bytes(state.sequence_before_ungathered()) + "]";
                break;
            case Event::began_waiting:
                text += transcript(state.began_waiting(step.seen));
                break;
            case Event::ended_waiting:
                text += transcript(state.ended_waiting(step.seen));
                break;
            case Event::stopped:
                text += transcript(state.stopped(step.seen));
                break;
            case Event::resumed:
                text += transcript(state.resumed(step.seen));
                break;
            case Event::continued:
                text += transcript(state.continued(step.seen));
                break;
            case Event::ended:
                text += transcript(state.ended(step.seen));
                break;
        }
    }
    return text;
}

struct StateCase {
    const char* name;
    std::vector<Step> steps;
    std::string expected;
};

// The room a run of text has with its colour's sequence: the buffer less the
// default foreground kept at its end.
constexpr std::size_t kRoom = kOutputBufferSize - 8;

// The table's beginning as the program writes it, then the key wait begun in
// the foreground: the steps of most rows start with these.
std::vector<Step> table_then(std::vector<Step> after) {
    std::vector<Step> steps = {colour(14),
                               write("hd"),
                               colour(2),
                               write("00"),
                               colour(15),
                               colour(14),
                               write("01"),
                               colour(15),
                               write("ww"),
                               on(Event::send),
                               on(Event::began_waiting)};
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
}
const std::string kTable = sent(kYellow + "hd" + kGreen + "00" + kYellow + "01" + kWhite + "ww");

class TerminalStateTable : public ::testing::TestWithParam<StateCase> {};

TEST_P(TerminalStateTable, AsksForTheseBytesAndModes) {
    EXPECT_EQ(run(GetParam().steps), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Events, TerminalStateTable,
    ::testing::Values(
        // The output: each colour's sequence once, just before its text.
        StateCase{"TableInOneWriteThenTheKeyAndTheEnd",
                  table_then({on(Event::ended_waiting), on(Event::ended)}),
                  kTable + kTakesMode + kGivesModeBack + now(kDefault)},
        StateCase{"SameColourAgainAddsNoSequence",
                  {colour(14), write("a"), colour(14), write("b"), on(Event::send)},
                  sent(kYellow + "ab")},
        StateCase{"TextBeforeAnyColourHasNoneAndNothingIsGivenBack",
                  {write("a"), on(Event::send), on(Event::ended)},
                  sent("a")},
        StateCase{
            "NothingGatheredSendsNothing", {colour(15), on(Event::send), on(Event::ended)}, ""},
        StateCase{
            "TextGatheredButNotSentLeavesTheTerminalsOwnColours",
            {colour(15), write("a"), on(Event::stopped), on(Event::resumed), on(Event::ended)},
            ""},
        StateCase{"EachRunSentBeginsWithItsColour",
                  {colour(14), write("a"), on(Event::send), write("b"), on(Event::send)},
                  sent(kYellow + "a") + sent(kYellow + "b")},
        StateCase{"TextFillingTheRoomWithItsColourFits",
                  {colour(2), write(std::string(kRoom - 8, 'g')), on(Event::send)},
                  sent(kGreen + std::string(kRoom - 8, 'g'))},
        StateCase{"OneByteMoreDoesNotFitAndGathersNothing",
                  {colour(2), write(std::string(kRoom - 7, 'g')), on(Event::send)},
                  kDidNotFit},
        // Beside what is gathered: what is left of the room, the sequence counted.
        StateCase{"TextFillingWhatIsLeftFits",
                  {colour(2), write(std::string(kRoom - 108, 'g')), write(std::string(100, 'h')),
                   on(Event::send)},
                  sent(kGreen + std::string(kRoom - 108, 'g') + std::string(100, 'h'))},
        StateCase{"OneByteMoreThanWhatIsLeftDoesNotFitAndGathersNothing",
                  {colour(2), write(std::string(kRoom - 108, 'g')), write(std::string(101, 'h')),
                   on(Event::send)},
                  kDidNotFit + sent(kGreen + std::string(kRoom - 108, 'g'))},
        StateCase{"AnotherColourAndTextFillingWhatIsLeftFit",
                  {colour(2), write(std::string(kRoom - 108, 'g')), colour(14),
                   write(std::string(95, 'y')), on(Event::send)},
                  sent(kGreen + std::string(kRoom - 108, 'g') + kYellow + std::string(95, 'y'))},
        StateCase{"TwoPiecesPassingTheBufferTogetherGatherTheFirstAlone",
                  {colour(2), write(std::string(3000, 'g')), write(std::string(3000, 'h')),
                   on(Event::send)},
                  kDidNotFit + sent(kGreen + std::string(3000, 'g'))},
        StateCase{"OneByteGatheredThenMoreInTheSameColourHasOneSequence",
                  {colour(2), write("a"), write("bc"), on(Event::send)},
                  sent(kGreen + "abc")},
        StateCase{
            "TooLargeAloneIsSentAfterItsColour",
            {colour(2), write(std::string(kRoom, 'g')), on(Event::ungathered), on(Event::ended)},
            kDidNotFit + "ungathered[" + kGreen + "]" + now(kDefault)},
        StateCase{"UngatheredWithoutAColourHasNoSequence",
                  {on(Event::ungathered), on(Event::ended)},
                  "ungathered[]"},
        // Stops and continues during the wait.
        StateCase{"StoppedAndResumedGivesBackThenTakesModeAndColour",
                  table_then({on(Event::stopped), on(Event::resumed), on(Event::ended_waiting),
                              on(Event::ended)}),
                  kTable + kTakesMode + kGivesModeBack + now(kDefault) + kTakesMode + now(kWhite) +
                      kGivesModeBack + now(kDefault)},
        StateCase{"StoppedTwiceGivesBackEachTime",
                  table_then({on(Event::stopped), on(Event::resumed), on(Event::stopped),
                              on(Event::resumed)}),
                  kTable + kTakesMode + kGivesModeBack + now(kDefault) + kTakesMode + now(kWhite) +
                      kGivesModeBack + now(kDefault) + kTakesMode + now(kWhite)},
        StateCase{
            "ResumedInTheBackgroundTakesNothingTillContinuedInTheForeground",
            table_then({on(Event::stopped), on(Event::resumed, kBackground),
                        on(Event::continued, kBackground), on(Event::continued), on(Event::ended)}),
            kTable + kTakesMode + kGivesModeBack + now(kDefault) + kTakesMode + kGivesModeBack},
        StateCase{"ContinuedAfterAStopItCouldNotCatchTakesTheModeAlone",
                  table_then({on(Event::continued)}), kTable + kTakesMode + kTakesMode},
        StateCase{"StoppedInTheBackgroundInItsOwnModeGivesTheModeBackButNoColour",
                  table_then({on(Event::stopped, kBackgroundInOurMode)}),
                  kTable + kTakesMode + kGivesModeBack},
        StateCase{"StoppedInTheBackgroundInAnotherJobsModeLeavesItAlone",
                  table_then({on(Event::stopped, kBackground), on(Event::ended, kBackground)}),
                  kTable + kTakesMode},
        StateCase{"EndedByASignalInTheWaitGivesModeAndColourBack", table_then({on(Event::ended)}),
                  kTable + kTakesMode + kGivesModeBack + now(kDefault)},
        StateCase{"WaitBegunInTheBackgroundTakesNoMode",
                  {on(Event::began_waiting, kBackground), on(Event::ended_waiting, kBackground)},
                  ""},
        StateCase{"StoppedOutsideTheWaitLeavesTheModeAlone",
                  {colour(15), write("a"), on(Event::send), on(Event::stopped), on(Event::resumed)},
                  sent(kWhite + "a") + now(kDefault) + now(kWhite)},
        // Output from the background.
        StateCase{"SentFromTheBackgroundEndsInTheDefaultAndCountsAsGivenBack",
                  {colour(15), write("a"), on(Event::send, kBackground), on(Event::ended)},
                  sent(kWhite + "a" + kDefault)},
        StateCase{"FromTheBackgroundWithoutAColourAddsNoDefault",
                  {write("a"), on(Event::send, kBackground)},
                  sent("a")},
        StateCase{"GivenBackFromTheBackgroundTheColourIsTakenInTheForeground",
                  {colour(15), write("a"), on(Event::send, kBackground), on(Event::resumed),
                   on(Event::ended)},
                  sent(kWhite + "a" + kDefault) + now(kWhite) + now(kDefault)},
        StateCase{"StoppedWhileItsWriteFromTheBackgroundWaitsTakesNoColourWhenResumed",
                  {colour(15), write("a"), on(Event::take_gathered, kBackground),
                   on(Event::stopped, kBackground), on(Event::resumed), on(Event::gathered_sent),
                   on(Event::ended)},
                  sent(kWhite + "a" + kDefault)},
        StateCase{"StoppedWhileItsWriteWaitsInTheForegroundGivesTheDefault",
                  {colour(15), write("a"), on(Event::take_gathered), on(Event::stopped),
                   on(Event::resumed), on(Event::gathered_sent), on(Event::ended)},
                  sent(kWhite + "a") + now(kDefault) + now(kWhite) + now(kDefault)}),
    case_name<StateCase>);

}  // namespace
}  // namespace bubblesort
