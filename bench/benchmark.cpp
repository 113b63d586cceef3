// Measures the whole run of the program against its floor: a minimal C
// program that opens the terminal and writes the very same bytes in one write.
//
//   benchmark capture PROGRAM FAKETIME_LIBRARY FLOOR_SOURCE
//       runs PROGRAM on a pseudo-terminal with its clock pinned to second 1
//       and writes FLOOR_SOURCE, a C program that writes the same bytes.
//   benchmark measure PROGRAM FLOOR FAKETIME_LIBRARY [RUNS]
//       checks that PROGRAM pinned to second 1 writes what FLOOR writes, then
//       times RUNS runs of each (200 by default), alternating them run by run,
//       and reports the medians and the median of the run-by-run ratios, the
//       instructions executed (callgrind), the peak resident memory
//       (/usr/bin/time) and the write calls (strace) of each, each ratio
//       beside its target and whether it is met.
//   benchmark try PROGRAM FLOOR FAKETIME_LIBRARY RUNS
//       does the same with a few runs, only to show that the benchmark still
//       works: so few runs say nothing, so no figure is judged and neither
//       targets nor verdicts are printed.
//
// Every run gets a fresh pseudo-terminal as its controlling terminal and
// standard input from /dev/null, so the program ends right after the table.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "terminal_run.hpp"

namespace {

using bubblesort::tools::pinned_clock;
using bubblesort::tools::run_on_terminal;
using bubblesort::tools::RunResult;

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
int capture(const std::string& program, const std::string& faketime_library,
            const std::string& floor_source) {
    const RunResult run = run_on_terminal({program}, pinned_clock(faketime_library));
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

// Returns the contents of a file.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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
    run_on_terminal({"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                     "--log-file=" + log, command});
    const std::string text = read_file(log);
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
    run_on_terminal({"/usr/bin/time", "-f", "%M", "-o", out, command});
    // The figure is the last line; a non-zero exit status is reported before it.
    std::string text = read_file(out);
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
    run_on_terminal({"/usr/bin/strace", "-f", "-qq", "-o", out, "-e",
                     "trace=write,writev,pwrite64,pwritev,pwritev2", command});
    std::istringstream lines(read_file(out));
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

// Returns 0 once the figures are printed, judged against the targets or not;
// 1 when the program and the floor write different bytes.
int measure(const std::string& program, const std::string& floor,
            const std::string& faketime_library, int runs, bool judged) {
    // Both must write the same bytes, or the comparison means nothing.
    const RunResult pinned = run_on_terminal({program}, pinned_clock(faketime_library));
    const RunResult floor_run = run_on_terminal({floor});
    if (pinned.output != floor_run.output) {
        std::fprintf(stderr, "benchmark: the program and the floor write different bytes\n");
        return 1;
    }

    for (int i = 0; i < 5; ++i) {  // warm the caches for both
        run_on_terminal({program});
        run_on_terminal({floor});
    }
    std::vector<double> program_times;
    std::vector<double> floor_times;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so that neither always follows the other.
        double program_seconds = 0;
        double floor_seconds = 0;
        if (i % 2 == 0) {
            program_seconds = run_on_terminal({program}).seconds;
            floor_seconds = run_on_terminal({floor}).seconds;
        } else {
            floor_seconds = run_on_terminal({floor}).seconds;
            program_seconds = run_on_terminal({program}).seconds;
        }
        program_times.push_back(program_seconds);
        floor_times.push_back(floor_seconds);
        ratios.push_back(program_seconds / floor_seconds);
    }
    const double program_median = median(program_times) * 1e6;
    const double floor_median = median(floor_times) * 1e6;
    const double paired_ratio = median(ratios);

    const double program_instructions = median_of(kInstructionRuns, instructions, program);
    const double floor_instructions = median_of(kInstructionRuns, instructions, floor);
    const double program_memory = median_of(kMemoryRuns, peak_memory_kib, program);
    const double floor_memory = median_of(kMemoryRuns, peak_memory_kib, floor);
    const double program_writes = write_calls(program);
    const double floor_writes = write_calls(floor);

    std::printf("%d runs of each, alternated; output %zu bytes\n\n", runs, pinned.output.size());
    if (judged) {
        std::printf("| %-28s | %9s | %9s | %5s | %-7s | %-6s |\n", "Measure", "program", "floor",
                    "ratio", "target", "");
        std::printf(
            "|------------------------------|-----------|-----------|-------|---------|--------|"
            "\n");
    } else {
        std::printf(
            "A brief run, to show that the benchmark works: too few runs to judge by,\n"
            "so none of these figures is judged (run_benchmark judges them).\n\n");
        std::printf("| %-28s | %9s | %9s | %5s |\n", "Measure", "program", "floor", "ratio");
        std::printf("|------------------------------|-----------|-----------|-------|\n");
    }
    report(judged, "wall time, paired median", nullptr, paired_ratio, 1, "<= 1.10",
           paired_ratio <= 1.10);
    report(judged, "wall time, median (us)", "%.0f", program_median, floor_median, "", true);
    report(judged, "instructions (callgrind)", "%.0f", program_instructions, floor_instructions,
           "<= 1.50", program_instructions <= 1.5 * floor_instructions);
    report(judged, "peak resident memory (KiB)", "%.0f", program_memory, floor_memory, "<= 1.25",
           program_memory <= 1.25 * floor_memory);
    report(judged, "write calls (strace)", "%.0f", program_writes, floor_writes, "<= 2",
           program_writes <= 2);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 4 && args[0] == "capture") {
            return capture(args[1], args[2], args[3]);
        }
        if ((args.size() == 4 || args.size() == 5) && args[0] == "measure") {
            const int runs = args.size() == 5 ? std::atoi(args[4].c_str()) : 200;
            if (runs < 1) {
                std::fprintf(stderr, "benchmark: RUNS must be at least 1\n");
                return 2;
            }
            return measure(args[1], args[2], args[3], runs, true);
        }
        if (args.size() == 5 && args[0] == "try") {
            const int runs = std::atoi(args[4].c_str());
            if (runs < 1) {
                std::fprintf(stderr, "benchmark: RUNS must be at least 1\n");
                return 2;
            }
            return measure(args[1], args[2], args[3], runs, false);
        }
        std::fprintf(stderr,
                     "usage: benchmark capture PROGRAM FAKETIME_LIBRARY FLOOR_SOURCE\n"
                     "       benchmark measure PROGRAM FLOOR FAKETIME_LIBRARY [RUNS]\n"
                     "       benchmark try PROGRAM FLOOR FAKETIME_LIBRARY RUNS\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark: %s\n", error.what());
        return 1;
    }
}
