// Runs the built program on a pseudo-terminal of its own, as a shell would run
// a job: the program in its own process group, in the foreground of a terminal
// whose session leader is a small relay process. By default the program is the
// built one with its clock pinned to second 1 of the epoch (see
// pinned_clock.hpp), so it draws the worked example; SessionOptions can name
// another program, or run it on the real clock with no environment at all.
//
// A launcher named in the tests' own environment starts every program of a
// session: BUBBLESORT_TEST_LAUNCHER=PATH runs PATH PROGRAM ARGUMENT... in
// place of PROGRAM ARGUMENT..., in the same process (so the launcher must end
// by executing what it starts), as a cross build's tests run this build's
// programs' counterparts under an emulator. When the program dies of a
// signal, output that ends in BUBBLESORT_TEST_LAUNCHER_NOTE and the rest of
// one line ends in the launcher's own report of that death, which is not
// counted as output.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bubblesort::terminal_runner {

struct SessionOptions {
    bool stdin_is_terminal = true;     // otherwise /dev/null
    std::string stdout_path;           // empty: the terminal
    bool controlling_terminal = true;  // otherwise the program has no /dev/tty
    bool ignore_sighup = false;        // as under nohup
    std::vector<std::string> arguments;
    std::vector<int> ignored_signals;  // ignored at start, as a shell may leave them
    bool stdin_closed = false;         // standard input not open at all
    bool tostop = false;               // the terminal stops background jobs that write
    // Standard input a pipe holding these bytes, its writer gone, as after
    // "printf x |" (in place of the terminal or /dev/null); unread_piped_input
    // gives what is left in it.
    std::optional<std::string> piped_input;
    // The relay hands the terminal's foreground over on request, as a shell
    // with job control does (take_terminal, give_terminal).
    bool job_control = false;
    // The terminal reports each change of its flow control (IXON), which
    // single-key mode turns off: flow_control_changes counts them.
    bool watch_flow_control = false;
    std::string program;  // the path run, with arguments; empty: the built program
    // Otherwise the run has no environment at all: the real clock, without
    // libfaketime (which keeps a descriptor of its own open), and any table.
    bool clock_pinned = true;
    // Under LeakSanitizer, its check at exit; a stop that falls within it
    // leaves the check stalled, so tests that stop the program around its
    // end turn it off (the program uses no heap).
    bool leak_check_at_exit = true;
    // The terminal's output is stopped before the program starts, as by
    // Ctrl+S or stty stop from elsewhere; start_output starts it.
    bool output_stopped = false;
    // With job_control: the program starts in the background, the relay
    // keeping the terminal's foreground, as after a shell's "&".
    bool in_background = false;
    // The terminal's MIN and TIME before the program starts (stty min N
    // time N): what a read outside line editing waits for.
    cc_t read_min = 1;
    cc_t read_time = 0;
    // The terminal's output holds as much as the terminal takes before the
    // program starts, unread: filler_size() bytes of kFiller, so that the
    // program's first write waits for room (read_output makes some).
    bool output_full = false;
};

class TerminalSession {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPatience{10000};
    // The byte output_full fills the terminal's output with.
    static constexpr char kFiller = '.';

    explicit TerminalSession(const SessionOptions& options = {});
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Returns the terminal's mode as set before the program started.
    const termios& initial_mode() const { return initial_mode_; }
    // Returns the terminal's mode now.
    termios mode() const;
    // Sets the terminal's mode, as a shell does when its job stops.
    void set_mode(const termios& mode);
    // Returns whether the terminal reached single-key mode (no ICANON, no
    // ECHO) within patience, that is, the program waits for its key.
    bool wait_for_single_key_mode(std::chrono::milliseconds patience = kPatience);

    // Types bytes on the terminal's keyboard, all of them, waiting while the
    // terminal's input is full.
    void type(std::string_view bytes);
    // Stops the terminal's output, as Ctrl+S does with flow control on, so
    // that the program's writes wait; start_output starts it again.
    void stop_output();
    void start_output();
    // Returns whether the program is waiting inside a write within patience
    // (with the output stopped: writing what the output holds up).
    bool wait_for_blocked_write(std::chrono::milliseconds patience = kPatience) const;
    // Returns the size the program asked to write in the write it is inside
    // now, or 0 when it is inside none.
    std::size_t blocked_write_size() const;
    // Reads at most size bytes of what the terminal holds for its reader,
    // which makes room for more of the program's.
    void read_output(std::size_t size);
    // With output_full: returns how many filler bytes the output began with.
    std::size_t filler_size() const { return filler_size_; }
    // Sends a signal to the program.
    void signal(int signal_number) const;
    // Sends a signal to the program, unless it has ended and been reaped.
    void signal_unless_ended(int signal_number) const;
    // Changes the terminal's size, as a window resize does.
    void resize(unsigned short rows, unsigned short columns);
    // Closes the terminal's far end, as when a terminal window is closed.
    void hang_up();

    // Returns the program's wait status once it has ended, or nothing if it
    // is still running after patience.
    std::optional<int> wait_for_exit(std::chrono::milliseconds patience = kPatience);
    // Returns whether the program is stopped within patience.
    bool wait_for_stop(std::chrono::milliseconds patience = kPatience) const;
    // Returns everything the program wrote to the terminal so far.
    const std::string& output();
    // Returns the bytes typed but left unread, still waiting for whoever reads
    // the terminal next. Call after the program has ended (while it still
    // reads, nothing); it changes the mode.
    std::string unread_input();
    // With piped_input: returns the bytes still in the pipe.
    std::string unread_piped_input();

    // With job_control: the relay takes the terminal's foreground, as a shell
    // does when its job stops, so that a continued program runs in the background.
    void take_terminal();
    // With job_control: the relay gives the foreground back to the program.
    void give_terminal();
    // With watch_flow_control: returns how often the terminal reported its
    // flow control changed so far (changes close together may count once).
    int flow_control_changes();

private:
    void drain();
    void ask_relay(char request);
    void fill_output();

    int master_ = -1;
    int slave_ = -1;
    int report_ = -1;  // the relay sends the program's pid, then its wait status
    pid_t relay_ = -1;
    pid_t program_ = -1;
    int requests_ = -1;  // to the relay, with job_control
    int answers_ = -1;   // from the relay, one byte per request done
    int piped_ = -1;     // the read end of piped_input's pipe
    std::size_t filler_size_ = 0;
    int flow_control_changes_ = 0;
    bool packet_mode_ = false;
    std::optional<int> status_;
    std::string output_;
    termios initial_mode_{};
};

// Returns whether two terminal modes are the same in every flag and character.
bool same_mode(const termios& a, const termios& b);

// Returns a wait_for_exit result as one number a test can compare: the exit
// code of a normal exit, killed_by(signal) for a death by a signal, or -1 when
// the run has not ended.
int outcome(const std::optional<int>& status);

// Returns what outcome gives for a death by signal_number.
constexpr int killed_by(int signal_number) {
    return -1000 - signal_number;
}

}  // namespace bubblesort::terminal_runner
