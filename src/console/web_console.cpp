// SystemConsole in a web page, on the terminal emulator the page draws.
//
// The page (web/start.js) hands the program two functions on its module object:
// terminalWrite(bytes), which writes bytes to the page's terminal, and
// terminalKey(), a promise of the bytes the terminal sends for the next key
// press (its type-ahead first). The program reaches them through the two
// JavaScript functions below; the key wait suspends the program (Asyncify)
// until the promise is kept.
//
// The terminal is sent exactly what the POSIX build sends a terminal, by
// the same terminal state (terminal_state.hpp): the text gathered and sent
// in one write just before the key wait, the default foreground on its own
// after the key. The key's bytes are read by the same input parser, so the
// same key gives the same code and a report the terminal sends ends no wait.

#include <emscripten.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "console/input_parser.hpp"
#include "console/system_console.hpp"
#include "console/terminal_state.hpp"

// The two functions' bodies are JavaScript, which clang-format would lay out as C++.
// clang-format off

// Writes size bytes from text to the page's terminal, copied out of the
// program's memory, since the terminal parses what it is given later.
EM_JS(void, page_terminal_write, (const char* text, std::size_t size), {
    Module["terminalWrite"](HEAPU8.slice(text, text + size));
});

// Waits for the next key press on the page's terminal and returns how many of
// its bytes it put in bytes (at most capacity).
EM_ASYNC_JS(int, page_terminal_key, (unsigned char* bytes, int capacity), {
    const key = await Module["terminalKey"]();
    const size = Math.min(key.length, capacity);
    HEAPU8.set(key.subarray(0, size), bytes);
    return size;
});

// Stops the program with a message where the page cannot give it memory it
// asks for; the page shows the message under the terminal.
EM_JS(void, page_out_of_memory, (std::size_t size), {
    throw new Error("out of memory for " + size + " bytes");
});
// clang-format on

// Asyncify's runtime asks for one block while the program waits for its key
// (the suspended program's stack, a small header and the size Emscripten
// gives it, 4 KiB) and gives it back when the program goes on. The program
// has no heap, so this is the allocator the runtime gets: that one block, in
// static storage; any other request stops the program with a message.
namespace {

constexpr std::size_t kSuspendedStackSize = 4096 + 16;
alignas(16) std::array<unsigned char, kSuspendedStackSize> g_suspended_stack{};
bool g_suspended_stack_taken = false;

}  // namespace

// Returns the one block when it is free and size fits it; stops the program otherwise.
extern "C" void* malloc(std::size_t size) {
    if (g_suspended_stack_taken || size > g_suspended_stack.size()) {
        page_out_of_memory(size);
        return nullptr;  // not reached: the page's function throws
    }
    g_suspended_stack_taken = true;
    return g_suspended_stack.data();
}

// Takes the block back.
extern "C" void free(void* block) {
    if (block == g_suspended_stack.data()) {
        g_suspended_stack_taken = false;
    }
}

namespace bubblesort {
namespace {

// Bytes of one key press read; a press sends at most a few (F12 with
// modifiers is seven), more only for a paste, whose first key counts.
constexpr int kMaxKeyBytes = 32;

// The colour and the gathered text, kept as for a POSIX terminal.
TerminalState g_state;

// What is seen of the page's terminal: the program is always in its
// foreground, and its input has no mode of its own.
constexpr Seen kPageTerminal{true, true, false};

// Writes bytes to the page's terminal, if there are any.
void send(const char* bytes, std::size_t size) noexcept {
    if (size > 0) {
        page_terminal_write(bytes, size);
    }
}

// Sends what has been gathered, in one write.
void flush_output() noexcept {
    const std::string_view bytes = g_state.take_gathered(kPageTerminal.output_in_foreground);
    send(bytes.data(), bytes.size());
    g_state.gathered_sent();
}

// Gathers text, sending what is gathered first when it would not fit, and
// sending text larger than the whole buffer on its own, after its colour.
void gather(std::string_view text) noexcept {
    if (g_state.gather(text)) {
        return;
    }
    flush_output();
    if (g_state.gather(text)) {
        return;
    }
    const Sequence colour = g_state.sequence_before_ungathered();
    send(colour.bytes.data(), colour.size);
    send(text.data(), text.size());
}

}  // namespace

SystemConsole::SystemConsole() noexcept = default;

SystemConsole::~SystemConsole() {
    flush_output();
    const Steps steps = g_state.ended(kPageTerminal);  // the default foreground, if coloured
    send(steps.now.bytes.data(), steps.now.size);
}

void SystemConsole::set_colour(Colour colour) noexcept {
    g_state.set_colour(static_cast<int>(colour));
}

void SystemConsole::write(std::string_view text) noexcept {
    if (!text.empty()) {
        gather(text);
    }
}

int SystemConsole::read_key() noexcept {
    flush_output();
    for (;;) {
        std::array<unsigned char, kMaxKeyBytes> bytes{};
        const int size = page_terminal_key(bytes.data(), kMaxKeyBytes);
        if (size <= 0) {
            return kNoInput;
        }
        // All of the press has arrived, and nothing follows it: its first
        // key ends the wait. An event that holds only reports and replies
        // ends none.
        const KeyInBytes key = key_in(bytes.data(), static_cast<std::size_t>(size));
        if (key.found) {
            return key.code;
        }
    }
}

}  // namespace bubblesort
