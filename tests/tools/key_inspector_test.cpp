// The key inspector on a pseudo-terminal: it takes the program's single-key
// mode, shows each key's bytes and the exit status the program ends with for
// the same bytes, ends on its ending key, and gives the mode back, also when
// a signal ends it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

#include "case_name.hpp"
#include "terminal_session.hpp"

namespace bubblesort {
namespace {

using testing::case_name;

using terminal_runner::killed_by;
using terminal_runner::outcome;
using terminal_runner::same_mode;
using terminal_runner::SessionOptions;
using terminal_runner::TerminalSession;

using namespace std::chrono_literals;

constexpr char kEnd[] = "qq";
// What starts the line that gives a key's exit status.
constexpr std::string_view kStatusLine = "  exit status ";

// Returns the options that run the inspector, in the pinned clock's
// environment, so that a library the tests preload beside libfaketime
// reaches it too.
SessionOptions inspector() {
    SessionOptions options;
    options.program = KEY_INSPECTOR;
    return options;
}

// Returns whether the session's output holds text within the patience.
bool shows(TerminalSession& session, const std::string& text,
           std::chrono::milliseconds patience = TerminalSession::kPatience) {
    const auto deadline = TerminalSession::Clock::now() + patience;
    while (session.output().find(text) == std::string::npos) {
        if (TerminalSession::Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Returns the number in the first "exit status N" line of output, or -1.
int first_status(const std::string& output) {
    const auto at = output.find(kStatusLine);
    return at == std::string::npos ? -1 : std::stoi(output.substr(at + kStatusLine.size()));
}

TEST(KeyInspector, ShowsAnArrowsBytesAndStatusThenEndsAndGivesTheModeBack) {
    TerminalSession program;
    ASSERT_TRUE(program.wait_for_single_key_mode());
    const termios programs_mode = program.mode();
    program.type("x");
    ASSERT_TRUE(program.wait_for_exit());

    TerminalSession session(inspector());
    ASSERT_TRUE(session.wait_for_single_key_mode());
    EXPECT_TRUE(same_mode(session.mode(), programs_mode)) << "the mode of the program's key wait";

    session.type("\x1b[A");
    ASSERT_TRUE(shows(session, std::string(kStatusLine))) << session.output();
    session.type(kEnd);
    EXPECT_EQ(outcome(session.wait_for_exit()), 0);
    const std::string& output = session.output();
    const auto escape = output.find("  1b  ESC ");
    const auto bracket = output.find("  5b  [ ");
    const auto letter = output.find("  41  A ");
    ASSERT_NE(escape, std::string::npos) << output;
    EXPECT_LT(escape, bracket) << output;
    EXPECT_LT(bracket, letter) << output;
    EXPECT_NE(bracket, std::string::npos) << output;
    EXPECT_EQ(first_status(output), 0) << output;
    EXPECT_LT(letter, output.find(std::string(kStatusLine) + "0\n")) << output;
    EXPECT_NE(output.find("  71  q "), std::string::npos) << output;
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    EXPECT_EQ(session.unread_input(), "");
}

TEST(KeyInspector, OneEndingKeyAloneDoesNotEndIt) {
    TerminalSession session(inspector());
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("q");
    ASSERT_TRUE(shows(session, std::string(kStatusLine) + "113\n")) << session.output();
    session.type("x");
    ASSERT_TRUE(shows(session, std::string(kStatusLine) + "120\n")) << session.output();
    session.type("q");
    EXPECT_FALSE(session.wait_for_exit(300ms)) << "q, x, q is not q twice in a row";
    session.type("q");
    EXPECT_EQ(outcome(session.wait_for_exit()), 0);
}

struct StatusCase {
    const char* name;
    std::string bytes;
};

class InspectorStatus : public ::testing::TestWithParam<StatusCase> {};

// What the inspector says the status is, the program ends with for the same
// bytes typed at once.
TEST_P(InspectorStatus, IsWhatTheProgramEndsWith) {
    const StatusCase& c = GetParam();
    TerminalSession program;
    ASSERT_TRUE(program.wait_for_single_key_mode());
    program.type(c.bytes);
    const int programs_status = outcome(program.wait_for_exit());
    ASSERT_GE(programs_status, 0);

    TerminalSession session(inspector());
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type(c.bytes);
    ASSERT_TRUE(shows(session, std::string(kStatusLine))) << session.output();
    session.type(kEnd);
    EXPECT_EQ(outcome(session.wait_for_exit()), 0);
    EXPECT_EQ(first_status(session.output()), programs_status) << session.output();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InspectorStatus,
    ::testing::Values(StatusCase{"Letter", "a"}, StatusCase{"Enter", "\r"},
                      StatusCase{"CtrlC", "\x03"}, StatusCase{"EscapeAlone", "\x1b"},
                      StatusCase{"EAcuteUtf8", "\xc3\xa9"}, StatusCase{"F5", "\x1b[15~"},
                      StatusCase{"Latin1ByteThenUp", "\xe9\x1b[A"},
                      StatusCase{"MouseClickThenLetter", "\x1b[<0;12;5M\x1b[<0;12;5mx"},
                      StatusCase{"ColourReplyThenLetter", "\x1b]11;rgb:0000/0000/0000\x1b\\y"}),
    case_name<StatusCase>);

// Every signal that ends the program by default and that it catches to give
// the terminal back ends the inspector too, as the signal would, with its
// terminal's mode given back.
class InspectorEndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(InspectorEndingSignal, GivesTheModeBackThenEndsAsTheSignalWould) {
    TerminalSession session(inspector());
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.signal(GetParam());
    EXPECT_EQ(outcome(session.wait_for_exit()), killed_by(GetParam()));
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

INSTANTIATE_TEST_SUITE_P(Signals, InspectorEndingSignal,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGPIPE,
                                           SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGPROF,
                                           SIGVTALRM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(sigabbrev_np(param.param));
                         });

TEST(KeyInspector, GivesTheModeBackWhileStoppedAndTakesItAgainWhenContinued) {
    TerminalSession session(inspector());
    ASSERT_TRUE(session.wait_for_single_key_mode());
    const termios single_key_mode = session.mode();
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stop());
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
    session.signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    EXPECT_TRUE(same_mode(session.mode(), single_key_mode));
    session.type(kEnd);
    EXPECT_EQ(outcome(session.wait_for_exit()), 0);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

TEST(KeyInspector, TakesItsModeAgainWhenContinuedAfterAStopItCannotCatch) {
    TerminalSession session(inspector());
    ASSERT_TRUE(session.wait_for_single_key_mode());
    const termios single_key_mode = session.mode();
    session.signal(SIGSTOP);
    ASSERT_TRUE(session.wait_for_stop());
    session.set_mode(session.initial_mode());  // as a shell does when its job stops
    session.signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    EXPECT_TRUE(same_mode(session.mode(), single_key_mode));
    session.type(kEnd);
    EXPECT_EQ(outcome(session.wait_for_exit()), 0);
    EXPECT_TRUE(same_mode(session.mode(), session.initial_mode()));
}

}  // namespace
}  // namespace bubblesort
