// Measures the whole run of the program against its floor: a minimal C
// program that opens the terminal and writes the very same bytes in one write.
//
//   benchmark capture PROGRAM FLOOR_SOURCE
//       runs PROGRAM on a pseudo-terminal with its clock pinned to second 1
//       and writes FLOOR_SOURCE, a C program that writes the same bytes.
//   benchmark measure PROGRAM FLOOR [RUNS [STATIC_PROGRAM]]
//       checks that PROGRAM pinned to second 1 writes what FLOOR writes, then
//       times RUNS runs of each (200 by default), alternating them run by run,
//       and reports the medians and the median of the run-by-run ratios, the
//       instructions executed (callgrind), the peak resident memory
//       (/usr/bin/time) and the write calls (strace) of each. STATIC_PROGRAM,
//       the statically linked build, is measured beside PROGRAM against the
//       same floor, to its own targets; libfaketime cannot pin its clock, so
//       it is checked to write what PROGRAM writes in the same second. Each
//       ratio is printed beside its target and whether it is met.
//   benchmark try PROGRAM FLOOR RUNS [STATIC_PROGRAM]
//       does the same with a few runs, only to show that the benchmark still
//       works: so few runs say nothing, so no figure is judged and neither
//       targets nor verdicts are printed.
//
// Every run gets a fresh pseudo-terminal as its controlling terminal and
// standard input from /dev/null, so the program ends right after the table;
// only the runs that compare the bytes have their clock pinned, the timed and
// counted ones run with no environment at all: the dynamic loader and the
// static C library's start each read every variable, some 550 instructions a
// variable, so the caller's environment would move the figures and their
// ratios from one shell to the next.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_contents.hpp"
#include "terminal_run.hpp"

namespace {

using bubblesort::terminal_runner::file_contents;
using bubblesort::terminal_runner::RunResult;

// Returns what one run of command wrote, with the clock as it is.
RunResult unpinned_run(const std::vector<std::string>& command) {
    return bubblesort::terminal_runner::run_on_terminal(command, false);
}

// Returns what one run of program wrote with its clock pinned to second 1.
RunResult pinned_run(const std::string& program) {
    return bubblesort::terminal_runner::run_on_terminal({program}, true);
}

// Returns the bytes as a C string literal, in lines of escaped bytes.
std::string c_literal(const std::string& bytes) {
    std::string text = "    \"";
    int on_line = 0;
    for (const char c : bytes) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
        text += escaped;
        if (++on_line == 16) {
            text += "\"\n    \"";
            on_line = 0;
        }
    }
    return text + "\"";
}

// Writes the floor's C source: open the terminal, write the bytes once.
int capture(const std::string& program, const std::string& floor_source) {
    const RunResult run = pinned_run(program);
    if (run.output.empty()) {
        std::fprintf(stderr, "benchmark: %s wrote nothing to its terminal\n", program.c_str());
        return 1;
    }
    std::ofstream out(floor_source);
    out << "/* The floor for the benchmark: the program's bytes for second 1, written\n"
           "   to the terminal in one write. Generated; do not edit. */\n"
           "#include <fcntl.h>\n#include <unistd.h>\n\n"
           "static const char bytes[] =\n"
        << c_literal(run.output)
        << ";\n\n"
           "int main(void) {\n"
           "    int terminal = open(\"/dev/tty\", O_WRONLY | O_NOCTTY | O_CLOEXEC);\n"
           "    if (terminal >= 0) {\n"
           "        (void)!write(terminal, bytes, sizeof bytes - 1);\n"
           "        close(terminal);\n"
           "    }\n"
           "    return 0;\n"
           "}\n";
    return out.good() ? 0 : 1;
}

// Returns the median of values (which it reorders).
double median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Returns a path for a temporary file of this benchmark.
std::string temporary_path(const char* name) {
    const char* base = std::getenv("TMPDIR");
    return std::string(base != nullptr ? base : "/tmp") + "/bubblesort-bench-" +
           std::to_string(getpid()) + "-" + name;
}

// Returns the instructions that callgrind counted for one run of command.
double instructions(const std::string& command) {
    const std::string log = temporary_path("callgrind.log");
    unpinned_run({"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                  "--log-file=" + log, command});
    const std::string text = file_contents(log);
    std::remove(log.c_str());
    const std::size_t at = text.find("Collected : ");
    if (at == std::string::npos) {
        throw std::runtime_error("callgrind reported no count for " + command);
    }
    return std::strtod(text.c_str() + at + std::strlen("Collected : "), nullptr);
}

// Returns the peak resident memory in KiB that /usr/bin/time saw for command.
double peak_memory_kib(const std::string& command) {
    const std::string out = temporary_path("time.out");
    unpinned_run({"/usr/bin/time", "-f", "%M", "-o", out, command});
    // The figure is the last line; a non-zero exit status is reported before it.
    std::string text = file_contents(out);
    std::remove(out.c_str());
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (text.empty()) {
        throw std::runtime_error("/usr/bin/time reported nothing for " + command);
    }
    const std::size_t line = text.rfind('\n');
    return std::strtod(text.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr);
}

// Returns the write calls that strace saw command make.
double write_calls(const std::string& command) {
    const std::string out = temporary_path("strace.out");
    unpinned_run({"/usr/bin/strace", "-f", "-qq", "-o", out, "-e",
                  "trace=write,writev,pwrite64,pwritev,pwritev2", command});
    std::istringstream lines(file_contents(out));
    std::remove(out.c_str());
    double calls = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("write") != std::string::npos) {
            ++calls;
        }
    }
    return calls;
}

// Runs whose median gives the instructions (slow under callgrind, and varying
// only with the second's values) and the resident memory (quick, and varying
// with where the pages land).
constexpr int kInstructionRuns = 5;
constexpr int kMemoryRuns = 21;

// Returns the median of runs measurements of command.
double median_of(int runs, double (*measurement)(const std::string&), const std::string& command) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        values.push_back(measurement(command));
    }
    return median(values);
}

// What a build of the program is held to, as ratios to the floor's figures.
struct Targets {
    const char* name;     // the build, as the report's heading names it
    double wall;          // the paired median wall time at most this
    double instructions;  // the instructions at most this
    double memory;        // the peak resident memory at most this
};
constexpr Targets kOrdinaryTargets{"program", 1.10, 1.5, 1.25};
constexpr Targets kStaticTargets{"static", 0.95, 0.5, 0.7};

// One build being measured: its path, its targets and its run-by-run times.
struct Measured {
    std::string path;
    Targets targets;
    std::vector<double> times;
    std::vector<double> ratios;
};

// Returns "<= ratio", the text of a target.
std::string at_most(double ratio) {
    char text[16];
    std::snprintf(text, sizeof text, "<= %.2f", ratio);
    return text;
}

// Returns whether static_program and program wrote the same bytes when run
// in the same second of the clock (tried a few times, should a second end
// between the two runs).
bool same_output_in_same_second(const std::string& static_program, const std::string& program) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const RunResult program_run = unpinned_run({program});
        const RunResult static_run = unpinned_run({static_program});
        if (std::time(nullptr) == before) {
            return !static_run.output.empty() && static_run.output == program_run.output;
        }
    }
    return false;
}

// Prints one line of the report: both figures, their ratio and, when judged,
// the target with whether it is met (none for a figure that only informs).
void report(bool judged, const char* what, const char* format, double program, double floor,
            const char* target, bool met) {
    char program_text[32] = "";
    char floor_text[32] = "";
    if (format != nullptr) {
        std::snprintf(program_text, sizeof program_text, format, program);
        std::snprintf(floor_text, sizeof floor_text, format, floor);
    }
    const double ratio = floor > 0 ? program / floor : 0.0;
    if (!judged) {
        std::printf("| %-28s | %9s | %9s | %5.2f |\n", what, program_text, floor_text, ratio);
        return;
    }
    const char* verdict = target[0] == '\0' ? "" : (met ? "met" : "MISSED");
    std::printf("| %-28s | %9s | %9s | %5.2f | %-7s | %-6s |\n", what, program_text, floor_text,
                ratio, target, verdict);
}

// Prints the report for one build against the floor's figures, judged
// against its targets or not.
void report_build(bool judged, Measured& build, std::vector<double>& floor_times,
                  double floor_instructions, double floor_memory, double floor_writes) {
    const Targets& targets = build.targets;
    const double program_median = median(build.times) * 1e6;
    const double floor_median = median(floor_times) * 1e6;
    const double paired_ratio = median(build.ratios);
    const double program_instructions = median_of(kInstructionRuns, instructions, build.path);
    const double program_memory = median_of(kMemoryRuns, peak_memory_kib, build.path);
    const double program_writes = write_calls(build.path);

    if (judged) {
        std::printf("\n| %-28s | %9s | %9s | %5s | %-7s | %-6s |\n", "Measure", targets.name,
                    "floor", "ratio", "target", "");
        std::printf(
            "|------------------------------|-----------|-----------|-------|---------|--------|"
            "\n");
    } else {
        std::printf("\n| %-28s | %9s | %9s | %5s |\n", "Measure", targets.name, "floor", "ratio");
        std::printf("|------------------------------|-----------|-----------|-------|\n");
    }
    report(judged, "wall time, paired median", nullptr, paired_ratio, 1,
           at_most(targets.wall).c_str(), paired_ratio <= targets.wall);
    report(judged, "wall time, median (us)", "%.0f", program_median, floor_median, "", true);
    report(judged, "instructions (callgrind)", "%.0f", program_instructions, floor_instructions,
           at_most(targets.instructions).c_str(),
           program_instructions <= targets.instructions * floor_instructions);
    report(judged, "peak resident memory (KiB)", "%.0f", program_memory, floor_memory,
           at_most(targets.memory).c_str(), program_memory <= targets.memory * floor_memory);
    report(judged, "write calls (strace)", "%.0f", program_writes, floor_writes, "<= 2",
           program_writes <= 2);
}

// Returns 0 once the figures are printed, judged against the targets or not;
// 1 when the builds and the floor do not write the same bytes.
int measure(const std::string& program, const std::string& floor, int runs,
            const std::string& static_program, bool judged) {
    // Each must write the floor's bytes, or the comparison means nothing.
    const RunResult pinned = pinned_run(program);
    const RunResult floor_run = unpinned_run({floor});
    if (pinned.output != floor_run.output) {
        std::fprintf(stderr, "benchmark: the program and the floor write different bytes\n");
        return 1;
    }
    std::vector<Measured> builds{{program, kOrdinaryTargets, {}, {}}};
    if (!static_program.empty()) {
        if (!same_output_in_same_second(static_program, program)) {
            std::fprintf(stderr,
                         "benchmark: the static and the ordinary build write different bytes\n");
            return 1;
        }
        builds.push_back({static_program, kStaticTargets, {}, {}});
    }

    for (int i = 0; i < 5; ++i) {  // warm the caches for all
        unpinned_run({floor});
        for (const Measured& build : builds) {
            unpinned_run({build.path});
        }
    }
    // Each round runs the floor and every build once, starting each round one
    // later in that list, so that none always follows another.
    const std::size_t commands = builds.size() + 1;
    std::vector<double> floor_times;
    std::vector<double> round(commands);
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k = 0; k < commands; ++k) {
            const std::size_t which = (static_cast<std::size_t>(i) + k) % commands;
            const std::string& path = which == 0 ? floor : builds[which - 1].path;
            round[which] = unpinned_run({path}).seconds;
        }
        floor_times.push_back(round[0]);
        for (std::size_t b = 0; b < builds.size(); ++b) {
            builds[b].times.push_back(round[b + 1]);
            builds[b].ratios.push_back(round[b + 1] / round[0]);
        }
    }

    const double floor_instructions = median_of(kInstructionRuns, instructions, floor);
    const double floor_memory = median_of(kMemoryRuns, peak_memory_kib, floor);
    const double floor_writes = write_calls(floor);
    std::printf("%d runs of each, alternated; output %zu bytes\n", runs, pinned.output.size());
    if (!judged) {
        std::printf(
            "A brief run, to show that the benchmark works: too few runs to judge by,\n"
            "so none of these figures is judged (run_benchmark judges them).\n");
    }
    for (Measured& build : builds) {
        report_build(judged, build, floor_times, floor_instructions, floor_memory, floor_writes);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "capture") {
            return capture(args[1], args[2]);
        }
        const bool judged = !args.empty() && args[0] == "measure";
        if (args.size() >= 3 && args.size() <= 5 && (judged || args[0] == "try")) {
            const int runs = args.size() >= 4 ? std::atoi(args[3].c_str()) : 200;
            if (runs < 1) {
                std::fprintf(stderr, "benchmark: RUNS must be at least 1\n");
                return 2;
            }
            return measure(args[1], args[2], runs, args.size() == 5 ? args[4] : "", judged);
        }
        std::fprintf(stderr,
                     "usage: benchmark capture PROGRAM FLOOR_SOURCE\n"
                     "       benchmark measure PROGRAM FLOOR [RUNS [STATIC_PROGRAM]]\n"
                     "       benchmark try PROGRAM FLOOR RUNS [STATIC_PROGRAM]\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark: %s\n", error.what());
        return 1;
    }
}
