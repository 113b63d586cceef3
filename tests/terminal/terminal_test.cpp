// The built program on a real pseudo-terminal: what it shows, how it takes its
// key, its exit status, and the terminal it leaves behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "terminal_session.hpp"
#include "worked_example.hpp"

namespace bubblesort::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kYellow[] = "\x1b[93m";
constexpr char kGreen[] = "\x1b[22;32m";
constexpr char kWhite[] = "\x1b[97m";
constexpr char kDefaultForeground[] = "\x1b[22;39m";

// Returns the bytes of the seed-1 table as the terminal receives them: yellow
// header and labels, green starting values, white pass values.
std::string worked_example_bytes() {
    std::string bytes = std::string(kYellow) + kWorkedExample[0] + "\r\n";
    for (std::size_t row = 1; row < kWorkedExample.size(); ++row) {
        const std::string line = kWorkedExample[row];
        if (row > 1) {
            bytes += kYellow;
        }
        bytes += line.substr(0, 4) + (row == 1 ? kGreen : kWhite) + line.substr(4) + "\r\n";
    }
    return bytes;
}

const std::string kTable = worked_example_bytes();
const std::string kTableThenDefault = kTable + kDefaultForeground;

// Returns the exit code of a normal exit, or -1000 - signal for a death by signal.
int outcome(const std::optional<int>& status) {
    if (!status) {
        return -1;
    }
    if (WIFEXITED(*status)) {
        return WEXITSTATUS(*status);
    }
    return WIFSIGNALED(*status) ? -1000 - WTERMSIG(*status) : -2;
}

constexpr int killed_by(int signal_number) {
    return -1000 - signal_number;
}

// Returns the contents of the file at path.
std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPress,
    ::testing::Values(KeyCase{"Letter", "a", 'a'}, KeyCase{"Digit", "5", '5'},
                      KeyCase{"Enter", "\r", 13}, KeyCase{"Space", " ", 32},
                      KeyCase{"Tab", "\t", 9}, KeyCase{"BackspaceAsDel", "\x7f", 8},
                      KeyCase{"BackspaceAsBs", "\b", 8},
                      // Control keys are keys: no signal, no flow control, no literal-next.
                      KeyCase{"CtrlC", "\x03", 3}, KeyCase{"CtrlBackslash", "\x1c", 28},
                      KeyCase{"CtrlZ", "\x1a", 26}, KeyCase{"CtrlS", "\x13", 19},
                      KeyCase{"CtrlV", "\x16", 22}, KeyCase{"CtrlD", "\x04", 4},
                      KeyCase{"Escape", "\x1b", 27}, KeyCase{"Up", "\x1b[A", 0},
                      KeyCase{"UpApplicationMode", "\x1bOA", 0}, KeyCase{"F1", "\x1bOP", 0},
                      KeyCase{"F5", "\x1b[15~", 0}, KeyCase{"F12", "\x1b[24~", 0},
                      KeyCase{"CtrlShiftRight", "\x1b[1;6C", 0},
                      KeyCase{"LinuxConsoleF1", "\x1b[[A", 0}, KeyCase{"Delete", "\x1b[3~", 0},
                      KeyCase{"PageUp", "\x1b[5~", 0}, KeyCase{"ShiftTab", "\x1b[Z", 0},
                      KeyCase{"AltX",
                              "\x1b"
                              "x",
                              0},
                      KeyCase{"AltUp", "\x1b\x1b[A", 0}, KeyCase{"EAcute", "\xc3\xa9", 0xE9},
                      KeyCase{"Euro", "\xe2\x82\xac", 0}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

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

TEST(Terminal, KeysTypedAfterTheFirstAreLeftForTheShell) {
    TerminalSession session;
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.type("\x1b[Bls\r");
    EXPECT_EQ(outcome(session.wait_for_exit()), 0);
    EXPECT_EQ(session.unread_input(), "ls\r");
}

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
// the end of its input. Either way the wait ends at once, never spinning.
class HangUp : public ::testing::TestWithParam<bool> {};

TEST_P(HangUp, EndsTheWaitAtOnce) {
    SessionOptions options;
    options.ignore_sighup = GetParam();
    TerminalSession session(options);
    ASSERT_TRUE(session.wait_for_single_key_mode());
    session.hang_up();
    const int result = outcome(session.wait_for_exit(3s));
    if (options.ignore_sighup) {
        EXPECT_EQ(result, 255);
    } else {
        EXPECT_TRUE(result == 255 || result == killed_by(SIGHUP)) << result;
    }
}

INSTANTIATE_TEST_SUITE_P(Sighup, HangUp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Ignored" : "Default");
                         });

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
    // Back in white for the rest of the wait, then the default once more.
    EXPECT_EQ(session.output(), kTableThenDefault + kWhite + kDefaultForeground);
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

}  // namespace
}  // namespace bubblesort::testing
