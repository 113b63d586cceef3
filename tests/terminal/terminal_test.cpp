// The built program on a real pseudo-terminal: what it shows, how it takes its
// key, its exit status, and the terminal it leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "case_name.hpp"
#include "console/colour_sequences.hpp"
#include "console/console.hpp"
#include "console/key_reader.hpp"
#include "file_contents.hpp"
#include "terminal_session.hpp"
#include "worked_example.hpp"

namespace bubblesort::testing {
namespace {

using terminal_runner::file_contents;
using terminal_runner::killed_by;
using terminal_runner::outcome;
using terminal_runner::same_mode;
using terminal_runner::SessionOptions;
using terminal_runner::TerminalSession;

using namespace std::chrono_literals;

// Returns the bytes of a control sequence.
std::string bytes_of(const Sequence& sequence) {
    return {sequence.bytes.data(), sequence.size};
}

// Returns the bytes that make the terminal show colour.
std::string sequence_for(Colour colour) {
    return bytes_of(colour_sequence(static_cast<int>(colour)));
}

// The sequences the program sends, as colour_sequences.hpp makes them (the
// unit tests' ControlSequences hold those to the literal bytes).
const std::string kBrightYellow = sequence_for(Colour::bright_yellow);
const std::string kGreen = sequence_for(Colour::green);
const std::string kBrightWhite = sequence_for(Colour::bright_white);
const std::string kDefault = bytes_of(kDefaultForegroundSequence);

// Returns the bytes of the seed-1 table as the terminal receives them: bright
// yellow header and labels, green starting values, bright white pass values.
std::string worked_example_bytes() {
    std::string bytes = kBrightYellow + kWorkedExample[0] + "\r\n";
    for (std::size_t row = 1; row < kWorkedExample.size(); ++row) {
        const std::string line = kWorkedExample[row];
        if (row > 1) {
            bytes += kBrightYellow;
        }
        bytes += line.substr(0, 4) + (row == 1 ? kGreen : kBrightWhite) + line.substr(4) + "\r\n";
    }
    return bytes;
}

const std::string kTable = worked_example_bytes();
const std::string kTableThenDefault = kTable + kDefault;

// Long enough for anything the program does at once, on a busy machine.
constexpr auto kAMoment = 3s;

// Returns a path for a scratch file of this test.
std::string scratch_path(const char* what) {
    return ::testing::TempDir() + "bubblesort-" + std::to_string(getpid()) + "-" + what;
}

TEST(Terminal, ShowsTheWholeTableInColourThenWaitsAndLeavesTheTerminalAsItWas) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    // The table stands complete while the program waits.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(session.output(), kTable);
    EXPECT_FALSE(session.wait_for_exit(100ms)) << "it must wait for a key";

    session.type("q");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'q');
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "");
}

struct KeyCase {
    const char* name;
    std::string bytes;
    int exit_status;
};

class KeyPress : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyPress, EndsTheWaitWithTheKeysCodeAndReadsAllOfIt) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type(GetParam().bytes);
    EXPECT_EQ(outcome(session.wait_for_exit()), GetParam().exit_status);
    // Not echoed, nothing written but the table and the colour reset.
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "") << "no byte of the key may be left for the shell";
}

// What only a real terminal shows: control keys reach the program as keys
// (no signal, no flow control, no line editing), Enter as a carriage return,
// and a key's bytes read whole from the terminal, with the byte after a key
// that ends only there. Each key's grammar is the parser's table.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPress,
    ::testing::Values(KeyCase{"Letter", "a", 'a'}, KeyCase{"Enter", "\r", 13},
                      KeyCase{"BackspaceAsDel", "\x7f", 8}, KeyCase{"CtrlC", "\x03", 3},
                      KeyCase{"CtrlBackslash", "\x1c", 28}, KeyCase{"CtrlZ", "\x1a", 26},
                      KeyCase{"CtrlS", "\x13", 19}, KeyCase{"CtrlV", "\x16", 22},
                      KeyCase{"CtrlD", "\x04", 4}, KeyCase{"Escape", "\x1b", 27},
                      KeyCase{"Up", "\x1b[A", 0}, KeyCase{"F5", "\x1b[15~", 0},
                      KeyCase{"EAcute", "\xc3\xa9", 0xE9},
                      KeyCase{"OverlongParenthesis", "\xe0\x80\xa9", 0},
                      // st's Insert, which no terminal sends as a reply.
                      KeyCase{"StInsert", "\x1b[4h", 0},
                      // A key whose end shows only in the next key's first byte:
                      // that next key is read whole too, so no fragment of it is
                      // left for the shell.
                      KeyCase{"Latin1ByteThenUp", "\xe9\x1b[A", 0xE9},
                      KeyCase{"AltEscapeThenUp", "\x1b\x1b\x1b[A", 0},
                      KeyCase{"LeadByteThenF5", "\xc3\x1b[15~", 0xC3},
                      // Keys in the form of a reply, and an 8-bit introducer
                      // with its sequence.
                      KeyCase{"SunF1", "\x1b[224z", 0}, KeyCase{"BsdConsoleBrace", "\x1b[{", 0},
                      KeyCase{"ScoF42", "\x1b[[", 0},
                      KeyCase{"EightBitUp",
                              "\x9b"
                              "A",
                              0}),
    case_name<KeyCase>);

TEST(Terminal, KeyWhoseBytesTrickleInIsStillOneKey) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    for (const char* part : {"\x1b", "[", "1", "5", "~"}) {
        session.type(part);
        std::this_thread::sleep_for(40ms);
    }
    EXPECT_EQ(outcome(session.wait_for_exit()), 0);
    EXPECT_EQ(session.unread_input(), "");
}

TEST(Terminal, EscapeAloneEndsTheWaitWellUnderASecond) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    const auto typed = TerminalSession::Clock::now();
    session.type("\x1b");
    EXPECT_EQ(outcome(session.wait_for_exit()), 27);
    EXPECT_LT(TerminalSession::Clock::now() - typed, 800ms);
}

// Returns whether the terminal's mode is mode by deadline.
bool wait_for_mode(TerminalSession& session, const termios& mode,
                   TerminalSession::Clock::time_point deadline) {
    while (!same_mode(session.mode(), mode)) {
        if (TerminalSession::Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

constexpr std::chrono::milliseconds kPause{kKeyPauseMs};

// A handled signal within the Escape pause (SIGCONT, which the program
// handles while it runs) neither ends the pause nor starts it again: the
// rest of a key that comes within the pause is still the same key,
TEST(Terminal, KeyWhoseBytesHaveASignalBetweenThemIsStillOneKey) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    const auto escape = TerminalSession::Clock::now();
    session.type("\x1b");
    std::this_thread::sleep_until(escape + kPause / 2);
    session.signal(SIGCONT);
    std::this_thread::sleep_until(escape + kPause * 3 / 4);
    session.type("[A");
    EXPECT_EQ(outcome(session.wait_for_exit()), 0) << "Up";
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "");
}

// and an Escape alone ends the wait once the pause has passed since it came,
// not since the last signal: with signals half-way, three quarters and near
// the end of the pause, it would end more than half a pause late.
TEST(Terminal, EscapeAloneWithSignalsInThePauseEndsWhenThePausePasses) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    const auto escape = TerminalSession::Clock::now();
    session.type("\x1b");
    // The wait ends as the program gives the terminal its mode back.
    bool ended_early = false;
    for (const auto at : {kPause / 2, kPause * 3 / 4, kPause * 19 / 20}) {
        ended_early = wait_for_mode(session, session.initial_mode(), escape + at);
        if (ended_early) {
            break;
        }
        session.signal(SIGCONT);
    }
    ASSERT_TRUE(ended_early ||
                wait_for_mode(session, session.initial_mode(), escape + TerminalSession::kPatience))
        << "the wait did not end";
    const auto ended = TerminalSession::Clock::now() - escape;
    EXPECT_GE(ended, kPause - 10ms) << "a signal ended the pause";
    EXPECT_LT(ended, kPause * 3 / 2) << "a signal started the pause again";
    EXPECT_EQ(outcome(session.wait_for_exit()), 27);
    EXPECT_EQ(session.unread_input(), "");
}

TEST(Terminal, BytesFurtherApartThanThePauseAreTwoKeys) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("\x1b");
    std::this_thread::sleep_for(400ms);
    session.type("x");  // after the pause: not Alt+x
    EXPECT_EQ(outcome(session.wait_for_exit()), 27);
    EXPECT_EQ(session.unread_input(), "x");
}

// With standard input non-blocking (left so by an earlier program, which the
// terminal's mode does not show), the wait waits as well, using the processor
// no more than a blocking read would.
TEST(Terminal, WithNonBlockingInputTheWaitDoesNotSpin) {
    SessionOptions options;
    options.program = CONSOLE_WRITER;
    options.arguments = {"--non-blocking-input"};
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    std::this_thread::sleep_for(500ms);
    session.type("x");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'x');
    const std::string& output = session.output();
    ASSERT_EQ(output.rfind("cpu ", 0), 0U) << output;
    // Spinning, it would use about the whole half second.
    EXPECT_LT(std::stoll(output.substr(4)), 100000) << output;
}

struct TypeAheadCase {
    const char* name;
    std::string bytes;
    int exit_status;
    std::string left;
};

class TypeAhead : public ::testing::TestWithParam<TypeAheadCase> {};

TEST_P(TypeAhead, KeysAfterOneThatEndsOnItsOwnAreLeftForTheShell) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type(GetParam().bytes);
    EXPECT_EQ(outcome(session.wait_for_exit()), GetParam().exit_status);
    EXPECT_EQ(session.unread_input(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Keys, TypeAhead,
                         ::testing::Values(TypeAheadCase{"Down", "\x1b[Bls\r", 0, "ls\r"},
                                           TypeAheadCase{"EAcute", "\xc3\xa9ls\r", 0xE9, "ls\r"},
                                           TypeAheadCase{"Letter", "qls\r", 'q', "ls\r"},
                                           // The Up after a lone Latin-1 byte goes with it; what
                                           // follows Up is left.
                                           TypeAheadCase{"Latin1ByteThenUp", "\xe9\x1b[Als\r", 0xE9,
                                                         "ls\r"}),
                         case_name<TypeAheadCase>);

TEST(Terminal, ArgumentsAreIgnored) {
    SessionOptions options;
    options.arguments = {"--help", "-n", "5"};
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("x");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'x');
    EXPECT_EQ(session.output(), kTableThenDefault);
}

TEST(Terminal, RedirectedStandardOutputStaysEmptyAndTheTableStillShows) {
    SessionOptions options;
    options.stdout_path = scratch_path("stdout");
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("y");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'y');
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_EQ(file_contents(options.stdout_path), "");
    std::remove(options.stdout_path.c_str());
}

TEST(Terminal, StandardInputNotATerminalEndsAtOnceWith255) {
    SessionOptions options;
    options.stdin_is_terminal = false;
    TerminalSession session(options);
    EXPECT_EQ(outcome(session.wait_for_exit()), 255);
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

// Standard input a pipe with bytes in it (printf x | bubblesort): no
// terminal to wait on, so it ends at once, reading nothing of them.
TEST(Terminal, StandardInputAPipeWithBytesInItEndsAtOnceWith255AndLeavesThem) {
    SessionOptions options;
    options.piped_input = "x";
    TerminalSession session(options);
    EXPECT_EQ(outcome(session.wait_for_exit()), 255);
    EXPECT_EQ(session.unread_piped_input(), "x");
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

TEST(Terminal, WithNoTerminalAtAllNothingIsWrittenAnywhere) {
    SessionOptions options;
    options.controlling_terminal = false;
    options.stdin_is_terminal = false;
    options.stdout_path = scratch_path("stdout");
    TerminalSession session(options);
    EXPECT_EQ(outcome(session.wait_for_exit()), 255);
    EXPECT_EQ(session.output(), "");
    EXPECT_EQ(file_contents(options.stdout_path), "");
    std::remove(options.stdout_path.c_str());
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, GivesTheTerminalBackThenEndsAsTheSignalWould) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.signal(GetParam());
    EXPECT_EQ(outcome(session.wait_for_exit()), killed_by(GetParam()));
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(sigabbrev_np(param.param));
                         });

TEST(Terminal, ResizeAndHarmlessSignalsDoNotEndTheWait) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.resize(40, 120);
    session.signal(SIGWINCH);
    session.signal(SIGCHLD);
    session.signal(SIGURG);
    EXPECT_FALSE(session.wait_for_exit(200ms));
    session.type("k");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'k');
    EXPECT_EQ(session.output(), kTableThenDefault);
}

// The terminal going away: its session leader gets SIGHUP, the program sees
// the end of its input. Either way the wait ends at once, never spinning;
// with SIGHUP ignored (as under nohup) the end of the input alone ends it,
// whatever the wait's last system call left in errno: a signal's EINTR
// within the Escape pause, or the EAGAIN of an input that does not block.
struct HangUpCase {
    const char* name;
    bool sighup_ignored;
    bool non_blocking_input;  // console_writer's wait, standard input non-blocking
    bool in_the_pause;        // an Escape typed, then a handled signal
    int exit_status;          // with SIGHUP ignored
};

class HangUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUp, EndsTheWaitAtOnce) {
    const HangUpCase& c = GetParam();
    SessionOptions options;
    options.ignore_sighup = c.sighup_ignored;
    if (c.non_blocking_input) {
        options.program = CONSOLE_WRITER;
        options.arguments = {"--non-blocking-input"};
    }
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    if (c.in_the_pause) {
        session.type("\x1b");
        std::this_thread::sleep_for(kPause / 4);
        session.signal(SIGCONT);
        std::this_thread::sleep_for(kPause / 4);
    }
    session.hang_up();
    const int result = outcome(session.wait_for_exit(3s));
    if (c.sighup_ignored) {
        EXPECT_EQ(result, c.exit_status);
    } else {
        EXPECT_TRUE(result == 255 || result == killed_by(SIGHUP)) << result;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sighup, HangUp,
    ::testing::Values(HangUpCase{"Default", false, false, false, 255},
                      HangUpCase{"Ignored", true, false, false, 255},
                      HangUpCase{"IgnoredWithNonBlockingInput", true, true, false, 255},
                      // The Escape is the key, its pause ended by the input's end.
                      HangUpCase{"IgnoredInTheEscapePauseAfterASignal", true, false, true, 27}),
    case_name<HangUpCase>);

TEST(Terminal, StoppedItGivesTheTerminalBackAndTakesItAgainWhenContinued) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stop());
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.output(), kTableThenDefault);

    session.signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("c");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'c');
    // Back in bright white for the rest of the wait, then the default once more.
    EXPECT_EQ(session.output(), kTableThenDefault + kBrightWhite + kDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "");
}

TEST(Terminal, ContinuedAfterAShellResetTheModeItTakesSingleKeyModeAgain) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.signal(SIGSTOP);
    ASSERT_TRUE(session.wait_for_stop());
    // What a shell does when its job stops: put its own mode back.
    session.set_mode(session.initial_mode());
    ASSERT_TRUE(same_mode(session.mode(), session.initial_mode()));
    session.signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("\x03");
    EXPECT_EQ(outcome(session.wait_for_exit()), 3);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

TEST(Terminal, WhileWaitingTheInputIsInSingleKeyMode) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    const termios waiting = session.mode();
    // No line editing or echo; no characters taken for signals, flow control
    // or the implementation's extensions (such as literal-next and discard
    // where the system applies them outside line editing); CR kept as CR.
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0U);
    EXPECT_EQ(waiting.c_iflag & (IXON | ICRNL), 0U);
    EXPECT_EQ(waiting.c_cc[VMIN], 1);
    EXPECT_EQ(waiting.c_cc[VTIME], 0);
    // Output as it was.
    EXPECT_EQ(waiting.c_oflag, session.initial_mode().c_oflag);
    session.type("m");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'm');
}

// The terminal as the program finds it: its single-key mode has each byte
// read and waited for as it comes, whatever MIN and TIME the terminal had
// (with stty min 0 time 5 a read would end after half a second with
// nothing; with min 4 the wait for a key's next byte would see none until
// four had come, and Up would be taken for Escape), and it takes that mode
// on a terminal that is not its controlling terminal (started by setsid),
// where the table has nowhere to go.
struct FoundTerminalCase {
    const char* name;
    bool controlling_terminal;
    cc_t read_min;
    cc_t read_time;
};

class FoundTerminal : public ::testing::TestWithParam<FoundTerminalCase> {};

TEST_P(FoundTerminal, OneKeyEndsTheWaitAndNothingElseDoes) {
    const FoundTerminalCase& c = GetParam();
    SessionOptions options;
    options.controlling_terminal = c.controlling_terminal;
    options.read_min = c.read_min;
    options.read_time = c.read_time;
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    EXPECT_FALSE(session.wait_for_exit(800ms)) << "it must wait for a key";
    session.type("\x1b[A");
    EXPECT_EQ(outcome(session.wait_for_exit(kAMoment)), 0) << "Up";
    EXPECT_EQ(session.output(), c.controlling_terminal ? kTableThenDefault : "");
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(Terminal, FoundTerminal,
                         ::testing::Values(FoundTerminalCase{"NotTheControllingTerminal", false, 1,
                                                             0},
                                           FoundTerminalCase{"MinZeroTimeFive", true, 0, 5},
                                           FoundTerminalCase{"MinFour", true, 4, 0}),
                         case_name<FoundTerminalCase>);

TEST(Terminal, WithStandardInputClosedTheTerminalIsNotTakenForIt) {
    SessionOptions options;
    options.stdin_closed = true;
    options.watch_flow_control = true;
    // libfaketime would take descriptor 0 before the program opens the terminal.
    options.clock_pinned = false;
    TerminalSession session(options);
    EXPECT_EQ(outcome(session.wait_for_exit()), 255);
    const std::string& output = session.output();
    // A table of any second (its header is the same for all), then the default.
    EXPECT_EQ(output.rfind(kBrightYellow + kWorkedExample[0] + "\r\n", 0), 0U);
    EXPECT_EQ(output.substr(output.size() - kDefault.size()), kDefault);
    // Single-key mode would have turned flow control off for a moment.
    EXPECT_EQ(session.flow_control_changes(), 0);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

// A signal ignored when the program starts (as a shell or nohup may leave it)
// stays ignored: sent by kill, it leaves the wait running.
class IgnoredSignal : public ::testing::TestWithParam<int> {};

TEST_P(IgnoredSignal, StaysIgnoredAndTheWaitGoesOn) {
    SessionOptions options;
    options.ignored_signals = {GetParam()};
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.signal(GetParam());
    EXPECT_FALSE(session.wait_for_exit(200ms)) << "the ignored signal ended the wait";
    session.type("i");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'i');
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignal,
                         ::testing::Values(SIGHUP, SIGINT, SIGTERM, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(sigabbrev_np(param.param));
                         });

TEST(Terminal, StoppedAndContinuedTwiceItGivesTheTerminalBackEachTime) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    std::string expected = kTable;
    for (int stop = 1; stop <= 2; ++stop) {
        session.signal(SIGTSTP);
        ASSERT_TRUE(session.wait_for_stop()) << "stop " << stop;
        EXPECT_TRUE(same_mode(session.mode(), session.initial_mode())) << "stop " << stop;
        expected += kDefault;
        EXPECT_EQ(session.output(), expected) << "stop " << stop;
        session.signal(SIGCONT);
        ASSERT_TRUE(session.wait_for_single_key_mode()) << "continue " << stop;
        expected += kBrightWhite;
    }
    session.type("t");
    EXPECT_EQ(outcome(session.wait_for_exit()), 't');
    EXPECT_EQ(session.output(), expected + kDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

// Stopped and continued from the background, as after a shell's bg, with the
// terminal set to stop background jobs that write to it: it neither takes
// the terminal's mode from the job in the foreground nor stops for good;
// brought to the foreground again it takes its key.
TEST(Terminal, ContinuedInTheBackgroundItLeavesTheModeAloneAndGoesOnInTheForeground) {
    SessionOptions options;
    options.job_control = true;
    options.tostop = true;
    options.watch_flow_control = true;
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stop());
    session.take_terminal();
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    const int changes_when_stopped = session.flow_control_changes();

    session.signal(SIGCONT);
    // Reading from the background stops it again.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(session.wait_for_stop());
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.flow_control_changes(), changes_when_stopped)
        << "the mode was changed from the background";

    session.give_terminal();
    session.signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("b");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'b');
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "");
}

// Stops and continues in a burst around the key, or around the start of the
// wait, as when a job is stopped and continued quickly: however they fall,
// the program reads its key and ends with the terminal's mode as it was and
// the default colour last. Each instance runs the burst many times.
struct BurstCase {
    const char* name;
    bool at_start;  // the burst comes as the program starts, before its wait
    int runs;
    int pause_offset_us;  // added to each run's pause, so instances cover other points
};

class StopBurst : public ::testing::TestWithParam<BurstCase> {};

// Returns whether output is the table with nothing around it but the bright white
// and default sequences and the key echoed while the program was stopped, and
// whether the default comes last.
bool ends_in_default(const std::string& output, char key) {
    const std::size_t table = output.find(kTable);
    if (table == std::string::npos) {
        return false;
    }
    const std::string around = output.substr(0, table) + output.substr(table + kTable.size());
    std::size_t at = 0;
    bool last_default = false;
    while (at < around.size()) {
        if (around.compare(at, kBrightWhite.size(), kBrightWhite) == 0) {
            at += kBrightWhite.size();
            last_default = false;
        } else if (around.compare(at, kDefault.size(), kDefault) == 0) {
            at += kDefault.size();
            last_default = true;
        } else if (around[at] == key) {
            ++at;
        } else {
            return false;
        }
    }
    return last_default;
}

// Waits for pause without giving up the processor, for pauses shorter than
// a sleep's own delay.
void spin_for(std::chrono::microseconds pause) {
    const auto until = TerminalSession::Clock::now() + pause;
    while (TerminalSession::Clock::now() < until) {
    }
}

TEST_P(StopBurst, NeverLeavesTheTerminalChanged) {
    const BurstCase& c = GetParam();
    SessionOptions options;
    options.leak_check_at_exit = false;
    for (int run = 0; run < c.runs; ++run) {
        TerminalSession session(options);
        if (!c.at_start) {
            ASSERT_TRUE(session.wait_for_single_key_mode()) << "run " << run;
        }
        const char key = static_cast<char>('a' + run % 26);
        // The pairs after the key come after pauses that differ from run to
        // run, so that over the runs they fall at every point of the way out:
        // while the key is read, the mode restored, the colour sent back.
        const auto pause = std::chrono::microseconds(run % 25 * 8 + c.pause_offset_us);
        for (int signal_pair = 0; signal_pair < 4; ++signal_pair) {
            if (signal_pair == 1) {
                session.type(std::string(1, key));
            }
            if (signal_pair >= 1) {
                spin_for(pause);
            }
            // The key may end the program within the burst.
            session.signal_unless_ended(SIGTSTP);
            session.signal_unless_ended(SIGCONT);
        }
        // A stop handled after the last continue leaves the program stopped:
        // continue it until it ends.
        std::optional<int> status;
        for (int turn = 0; turn < 200 && !status; ++turn) {
            status = session.wait_for_exit(20ms);
            if (!status && session.wait_for_stop(0ms)) {
                session.signal_unless_ended(SIGCONT);
            }
        }
        ASSERT_EQ(outcome(status), key) << "run " << run;
        ASSERT_TRUE(same_mode(session.mode(), session.initial_mode())) << "run " << run;
        ASSERT_TRUE(ends_in_default(session.output(), key))
            << "run " << run << ": " << ::testing::PrintToString(session.output());
        ASSERT_EQ(session.unread_input(), "") << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopBurst,
                         ::testing::Values(BurstCase{"AroundTheKeyPausesFrom0us", false, 100, 0},
                                           BurstCase{"AroundTheKeyPausesFrom2us", false, 100, 2},
                                           BurstCase{"AroundTheKeyPausesFrom4us", false, 100, 4},
                                           BurstCase{"AroundTheKeyPausesFrom6us", false, 100, 6},
                                           BurstCase{"AroundTheKeyPausesFrom8us", false, 100, 8},
                                           BurstCase{"AtTheStartPausesFrom0us", true, 100, 0},
                                           BurstCase{"AtTheStartPausesFrom4us", true, 100, 4}),
                         case_name<BurstCase>);

// Text larger than the console's output buffer (4096 bytes) goes out whole
// and in order, in its colour, with what was gathered before it sent first.
struct WriteCase {
    const char* name;
    std::vector<std::size_t> sizes;
};

class LargeWrite : public ::testing::TestWithParam<WriteCase> {};

// Returns the line of output in which a sanitizer reports an error, if any.
std::string sanitizer_error(const std::string& output) {
    const std::size_t error = output.find("ERROR: ");
    return error == std::string::npos ? std::string()
                                      : output.substr(error, output.find('\n', error) - error);
}

TEST_P(LargeWrite, ReachesTheTerminalWholeAndInOrder) {
    SessionOptions options;
    options.program = CONSOLE_WRITER;
    std::string expected;
    const std::string* const colours[] = {&kGreen, &kBrightYellow, &kBrightWhite};
    for (std::size_t i = 0; i < GetParam().sizes.size(); ++i) {
        options.arguments.push_back(std::to_string(GetParam().sizes[i]));
        expected += *colours[i % 3];
        expected += std::string(GetParam().sizes[i], static_cast<char>('a' + i));
    }
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode()) << sanitizer_error(session.output());
    session.type("w");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'w');
    const std::string& output = session.output();
    EXPECT_EQ(output.size(), expected.size() + kDefault.size());
    EXPECT_TRUE(output == expected + kDefault) << "the bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeWrite,
                         ::testing::Values(WriteCase{"FillsTheBufferWithItsColour", {4088}},
                                           WriteCase{"SentAloneOnceNoLongerFits", {4092}},
                                           WriteCase{"OneMoreThanTheBuffer", {4097}},
                                           WriteCase{"ManyTimesTheBuffer", {20000}},
                                           WriteCase{"AfterGatheredText", {100, 5000, 10}},
                                           // Each fits alone, not beside the other.
                                           WriteCase{"SecondPassesWhatIsLeft", {3000, 3000}},
                                           WriteCase{"TwoLarge", {4500, 4500}}),
                         case_name<WriteCase>);

// Reports and replies the terminal sends on its own, left on by an earlier
// program or answering its query: each is read whole and passed over, and
// the key after it ends the wait. Each part is typed after its pause. What
// only a real terminal shows: bursts, real pauses, a report split across
// reads; each report's grammar is the parser's and reader's tables.
struct Part {
    int pause_ms;
    std::string bytes;
};

struct ReportCase {
    const char* name;
    std::vector<Part> parts;
    int exit_status;
    std::string left;
};

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, IsReadWholeAndTheKeyAfterItEndsTheWait) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    for (const Part& part : GetParam().parts) {
        std::this_thread::sleep_for(std::chrono::milliseconds(part.pause_ms));
        session.type(part.bytes);
    }
    EXPECT_EQ(outcome(session.wait_for_exit()), GetParam().exit_status);
    EXPECT_EQ(session.output(), kTableThenDefault);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), GetParam().left) << "left for the shell";
}

const std::string kLongClipboard = "\x1b]52;c;" + std::string(5000, 'Q') + "\x07";

// Longer than the pause, so that what came before it is on its own.
constexpr int kAfterThePause = 400;

INSTANTIATE_TEST_SUITE_P(
    Terminal, Report,
    ::testing::Values(
        ReportCase{"OldestMouse", {{0, "\x1b[M !!"}, {30, "q"}}, 'q', ""},
        ReportCase{
            "OldestMouseBurst", {{0, "\x1b[M@!!\x1b[M@\"!\x1b[M@#!\x1b[M@$!"}, {30, "r"}}, 'r', ""},
        ReportCase{
            "SgrMouseSplit", {{0, "\x1b[<35;1"}, {30, "00;2"}, {30, "00M"}, {30, "t"}}, 't', ""},
        ReportCase{"ColourSplitAtItsTerminator",
                   {{0, "\x1b]10;rgb:ffff/ffff/ffff\x1b"}, {30, "\\"}, {30, "c"}},
                   'c',
                   ""},
        ReportCase{"ClipboardFarLongerThanTheKeyBuffer", {{0, kLongClipboard}, {30, "d"}}, 'd', ""},
        ReportCase{"RepliesAndKeyInOneBurstThenShellInput",
                   {{0, "\x1b[I\x1b[<0;1;1M\x1b[?62c\x1b]11;rgb:0/0/0\x07gls\r"}},
                   'g',
                   "ls\r"},
        // A reply that never ends, a string or a control sequence, is taken as
        // ended after the pause.
        ReportCase{"ReplyThatNeverEnds", {{0, "\x1bP1$r"}, {kAfterThePause, "h"}}, 'h', ""},
        ReportCase{"SequenceThatNeverEnds", {{0, "\x1b[?1;2"}, {kAfterThePause, "i"}}, 'i', ""},
        // A string's introducer or a mouse report's prefix alone is Alt with
        // that key, or st's Ctrl+Delete: only the pause, with nothing after
        // it, tells it from the start of a reply.
        ReportCase{"AltShiftP", {{0, "\x1bP"}}, 0, ""},
        ReportCase{"AltRightBracket", {{0, "\x1b]"}}, 0, ""},
        ReportCase{"AltUnderscore", {{0, "\x1b_"}}, 0, ""},
        ReportCase{"BracketMAlone", {{0, "\x1b[M"}}, 0, ""},
        // A bracketed paste is one key, its first character, read through
        // its closing marker however it arrives; one never closed is bounded
        // by the pause; an empty one is no key.
        ReportCase{"PasteWhole", {{0, "\x1b[200~xyz\x1b[201~"}}, 'x', ""},
        ReportCase{
            "PasteInThreePieces", {{0, "\x1b[200~xy"}, {30, "z\x1b[2"}, {30, "01~"}}, 'x', ""},
        ReportCase{"PasteNeverClosed", {{0, "\x1b[200~xyz"}}, 'x', ""},
        ReportCase{"EmptyPasteThenKey", {{0, "\x1b[200~\x1b[201~"}, {40, "k"}}, 'k', ""}),
    case_name<ReportCase>);

// A key typed 40 ms after a paste is left for the shell. It may come after
// the program has ended and given the terminal its echo back, so the output
// may end in it.
TEST(Terminal, PasteEndsTheWaitAndLeavesTheKeyAfterIt) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("\x1b[200~xyz\x1b[201~");
    std::this_thread::sleep_for(40ms);
    session.type("k");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'x');
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "k") << "left for the shell";
    EXPECT_TRUE(session.output() == kTableThenDefault ||
                session.output() == kTableThenDefault + "k")
        << ::testing::PrintToString(session.output());
}

// st's Ctrl+Delete is ESC [ M alone: it ends the wait at once, and a key
// typed after it, well within the Escape pause, is left for the shell rather
// than taken for the rest of a mouse report, whose bytes come in the same
// write. The letter may come after the program has ended and given the
// terminal its echo back, so the output may end in it.
TEST(Terminal, StCtrlDeleteEndsTheWaitAndLeavesTheKeyAfterIt) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("\x1b[M");
    std::this_thread::sleep_for(100ms);
    session.type("b");
    EXPECT_EQ(outcome(session.wait_for_exit()), 0);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "b") << "left for the shell";
    EXPECT_TRUE(session.output() == kTableThenDefault ||
                session.output() == kTableThenDefault + "b")
        << ::testing::PrintToString(session.output());
}

// The terminal's output stopped (Ctrl+S, or stty stop from elsewhere) at
// each stage of the run: while the table is written, during the wait, and
// after the key. Giving the terminal back never waits for the output, so an
// ending signal ends the program at once and a stop signal stops it; what the
// stopped output cannot take then is dropped.
enum class Stage : std::uint8_t { writing_the_table, waiting, after_the_key };

struct StoppedOutputCase {
    const char* name;
    Stage stage;
    int signal_number;
};

// Starts a session with the output stopped at stage, the key typed if the
// stage is after it.
class StoppedOutput : public ::testing::TestWithParam<StoppedOutputCase> {
protected:
    // Returns the options of the session: stopped from the start while the
    // table is written.
    static SessionOptions options() {
        SessionOptions options;
        options.output_stopped = GetParam().stage == Stage::writing_the_table;
        options.leak_check_at_exit = false;  // a stop may fall within it
        return options;
    }  // namespace

    // Brings the session to the stage, the output stopped.
    static void reach_the_stage(TerminalSession& session) {
        if (GetParam().stage == Stage::writing_the_table) {
            ASSERT_TRUE(session.wait_for_blocked_write());
            return;
        }
        ASSERT_TRUE(session.wait_for_single_key_mode());
        session.stop_output();
        if (GetParam().stage == Stage::after_the_key) {
            session.type("q");
        }
    }

    // Returns what the program wrote before the output was stopped.
    static std::string written_before() {
        return GetParam().stage == Stage::writing_the_table ? "" : kTable;
    }
};  // namespace bubblesort::testing

TEST_P(StoppedOutput, AnEndingSignalEndsTheProgramAtOnce) {
    const int signal_number = GetParam().signal_number;
    TerminalSession session(options());
    reach_the_stage(session);
    session.signal_unless_ended(signal_number);
    const int result = outcome(session.wait_for_exit(kAMoment));
    if (GetParam().stage == Stage::after_the_key) {
        EXPECT_TRUE(result == 'q' || result == killed_by(signal_number)) << result;
    } else {
        EXPECT_EQ(result, killed_by(signal_number));
    }
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    session.start_output();
    EXPECT_EQ(session.output(), written_before()) << "the colour given back is dropped";
}

TEST_P(StoppedOutput, AStopSignalStopsTheProgramAtOnce) {
    const int signal_number = GetParam().signal_number == SIGTERM  ? SIGTSTP
                              : GetParam().signal_number == SIGHUP ? SIGTTIN
                                                                   : SIGTTOU;
    TerminalSession session(options());
    reach_the_stage(session);
    session.signal_unless_ended(signal_number);
    if (GetParam().stage == Stage::after_the_key) {
        // It may have ended before the signal came; stopped, it goes on when continued.
        std::optional<int> status = session.wait_for_exit(0ms);
        if (!status) {
            const bool stopped_or_ended =
                session.wait_for_stop(kAMoment) || session.wait_for_exit(0ms).has_value();
            EXPECT_TRUE(stopped_or_ended) << "neither stopped nor ended";
            session.signal_unless_ended(SIGCONT);
            status = session.wait_for_exit(kAMoment);
        }
        EXPECT_EQ(outcome(status), 'q');
    } else {
        ASSERT_TRUE(session.wait_for_stop(kAMoment));
        EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
        session.signal(SIGCONT);
        if (GetParam().stage == Stage::writing_the_table) {
            EXPECT_FALSE(session.wait_for_exit(100ms)) << "the table's write waits for the output";
            session.start_output();
        }
        ASSERT_TRUE(session.wait_for_single_key_mode());
        session.type("q");
        EXPECT_EQ(outcome(session.wait_for_exit(kAMoment)), 'q');
    }
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    session.start_output();
    // The table is there whole; only colour sequences around it may have
    // been dropped while the output was stopped.
    EXPECT_NE(session.output().find(kTable), std::string::npos);
}

// Each stage with each kind of ending signal; the stop test sends, for the
// same rows, SIGTSTP (for SIGTERM), SIGTTIN (for SIGHUP) and SIGTTOU (for SIGINT).
INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedOutput,
    ::testing::Values(
        StoppedOutputCase{"WritingTheTableTermOrTstp", Stage::writing_the_table, SIGTERM},
        StoppedOutputCase{"WritingTheTableHupOrTtin", Stage::writing_the_table, SIGHUP},
        StoppedOutputCase{"WritingTheTableIntOrTtou", Stage::writing_the_table, SIGINT},
        StoppedOutputCase{"WaitingTermOrTstp", Stage::waiting, SIGTERM},
        StoppedOutputCase{"WaitingHupOrTtin", Stage::waiting, SIGHUP},
        StoppedOutputCase{"WaitingIntOrTtou", Stage::waiting, SIGINT},
        StoppedOutputCase{"AfterTheKeyTermOrTstp", Stage::after_the_key, SIGTERM},
        StoppedOutputCase{"AfterTheKeyHupOrTtin", Stage::after_the_key, SIGHUP},
        StoppedOutputCase{"AfterTheKeyIntOrTtou", Stage::after_the_key, SIGINT}),
    case_name<StoppedOutputCase>);

// The table's write cut short: the terminal's output full when it begins, so
// that it waits; room made for part of it; then a handled signal (SIGCONT),
// which cuts short a write that has sent part of its bytes (one that has
// sent none goes on as it was). What the terminal has not taken is written
// next, once: the table arrives whole and in order.
TEST(Terminal, TableWriteCutShortBySignalGoesOnWhereItWasCut) {
    SessionOptions options;
    options.output_full = true;
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_blocked_write());
    ASSERT_EQ(session.blocked_write_size(), kTable.size());
    session.read_output(1);
    // Cut short, it writes the rest, fewer bytes than the table (between
    // the two writes it is in neither, and 0 is read).
    const auto deadline = TerminalSession::Clock::now() + TerminalSession::kPatience;
    for (std::size_t writing = kTable.size(); writing == 0 || writing == kTable.size();
         writing = session.blocked_write_size()) {
        ASSERT_LT(TerminalSession::Clock::now(), deadline) << "the write was never cut short";
        ASSERT_NE(session.mode().c_lflag & ICANON, 0U)
            << "the terminal took the whole table at once: nothing to cut short";
        session.signal(SIGCONT);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("q");
    EXPECT_EQ(outcome(session.wait_for_exit()), 'q');
    const std::string expected =
        std::string(session.filler_size(), TerminalSession::kFiller) + kTableThenDefault;
    EXPECT_EQ(session.output().size(), expected.size());
    EXPECT_TRUE(session.output() == expected) << "the bytes differ";
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

TEST(Terminal, AfterTheKeyWithTheOutputStoppedItEndsWithoutWaiting) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.stop_output();
    session.type("n");
    EXPECT_EQ(outcome(session.wait_for_exit(kAMoment)), 'n');
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    session.start_output();
    EXPECT_EQ(session.output(), kTable) << "the colour reset is dropped, not waited for";
}

// Stopped in the foreground (which gives the colour back), continued in the
// background, stopped there again by its read, then ended: from the
// background it writes nothing, with or without the terminal stopping
// background writers.
class Background : public ::testing::TestWithParam<bool> {};

TEST_P(Background, StoppedThenContinuedAndEndedThereItWritesNothing) {
    SessionOptions options;
    options.job_control = true;
    options.tostop = GetParam();
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stop());
    EXPECT_EQ(session.output(), kTableThenDefault);
    session.take_terminal();
    session.signal(SIGCONT);
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(session.wait_for_stop()) << "its read from the background stops it";
    session.signal(SIGTERM);
    session.signal(SIGCONT);
    EXPECT_EQ(outcome(session.wait_for_exit()), killed_by(SIGTERM));
    EXPECT_EQ(session.output(), kTableThenDefault) << "written from the background";
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

// With standard input not a terminal and started in the background, the
// program judges the foreground by the terminal it writes to: the table goes
// out as any background job's output does (or waits for the foreground, with
// tostop), with the colour reset at the end of the same write, so that the
// terminal is not left in the table's colour and nothing follows it.
TEST_P(Background, StartedThereWithInputNotATerminalItSendsNoColourFromThere) {
    SessionOptions options;
    options.job_control = true;
    options.in_background = true;
    options.stdin_is_terminal = false;
    options.tostop = GetParam();
    TerminalSession session(options);
    if (options.tostop) {
        ASSERT_TRUE(session.wait_for_stop()) << "writing from the background stops it";
        EXPECT_EQ(session.output(), "");
        session.give_terminal();
        session.signal(SIGCONT);
        EXPECT_EQ(outcome(session.wait_for_exit()), 255);
        EXPECT_EQ(session.output(), kTableThenDefault);
    } else {
        EXPECT_EQ(outcome(session.wait_for_exit()), 255);
        EXPECT_EQ(session.output(), kTableThenDefault)
            << "the terminal is left in the table's colour, or more was written";
    }
}

// Stopped where no handler sees it (SIGSTOP), another job then made the
// terminal's foreground without touching its mode, and ended from there:
// the terminal still holds single-key mode, the program's to give back.
// It gives it back from the background, where setting the mode would stop
// a process that let SIGTTOU through, sends no colour from there, and ends
// as the signal would.
TEST(Terminal, EndedFromTheBackgroundInItsOwnModeItGivesTheModeBackAndEnds) {
    SessionOptions options;
    options.job_control = true;
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.signal(SIGSTOP);
    ASSERT_TRUE(session.wait_for_stop());
    session.take_terminal();
    ASSERT_FALSE(same_mode(session.mode(), session.initial_mode())) << "not in single-key mode";
    session.signal(SIGTERM);
    session.signal(SIGCONT);
    const std::optional<int> status = session.wait_for_exit(kAMoment);
    EXPECT_TRUE(status || !session.wait_for_stop(0ms)) << "stopped while giving the mode back";
    EXPECT_EQ(outcome(status), killed_by(SIGTERM));
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.output(), kTable) << "a colour sent from the background";
}

INSTANTIATE_TEST_SUITE_P(Terminal, Background, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Tostop" : "NoTostop");
                         });

}  // namespace
}  // namespace bubblesort::testing
