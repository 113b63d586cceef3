// SystemConsole in a web page, on the terminal emulator the page draws.
//
// The page (web/start.js) hands the program two functions on its module object:
// terminalWrite(bytes), which writes bytes to the page's terminal, and
// terminalKey(), a promise of the bytes the terminal sends for the next key
// press (its type-ahead first). The program reaches them through the two
// JavaScript functions below; the key wait suspends the program (Asyncify)
// until the promise is kept.
//
// The terminal is sent exactly what the POSIX build sends a terminal: the
// text is gathered and goes out in one write just before the key wait, with
// the control sequences of console/colour_sequences.hpp (which lists them)
// and no others, the default foreground written on its own after the key.
// The key's bytes are decoded by the same input parser as on a POSIX terminal, so
// the program ends with the same code for the same key, and a report or
// reply the terminal sends on its own ends no wait, as on a terminal.

#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include "console/colour_sequences.hpp"
#include "console/input_parser.hpp"
#include "console/system_console.hpp"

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

// The colour set last, and the colour the gathered text ends in; none
// before the first, when the terminal's own colours stand.
std::optional<Colour> g_wanted;
std::optional<Colour> g_gathered;

// Bytes of one key press read; a press sends at most a few (F12 with
// modifiers is seven), more only for a paste, whose first key counts.
constexpr int kMaxKeyBytes = 32;

// The text gathered for the one write.
std::array<char, 4096> g_buffer{};
std::size_t g_buffered = 0;

// Sends what has been gathered, in one write.
void flush_output() noexcept {
    if (g_buffered > 0) {
        page_terminal_write(g_buffer.data(), g_buffered);
        g_buffered = 0;
    }
}

// Adds text to what is gathered, sending first when it would not fit, and
// sending text larger than the whole buffer on its own.
void gather(const char* text, std::size_t size) noexcept {
    if (size > g_buffer.size() - g_buffered) {
        flush_output();
        if (size > g_buffer.size()) {
            page_terminal_write(text, size);
            return;
        }
    }
    std::memcpy(g_buffer.data() + g_buffered, text, size);
    g_buffered += size;
}

}  // namespace

SystemConsole::SystemConsole() noexcept = default;

SystemConsole::~SystemConsole() {
    flush_output();
    if (g_gathered) {
        page_terminal_write(kDefaultForeground.bytes.data(), kDefaultForeground.size);
        g_gathered.reset();
    }
}

void SystemConsole::set_colour(Colour colour) noexcept {
    g_wanted = colour;
}

void SystemConsole::write(std::string_view text) noexcept {
    if (text.empty()) {
        return;
    }
    if (g_wanted && g_wanted != g_gathered) {
        const Sequence sequence = colour_sequence(static_cast<int>(*g_wanted));
        gather(sequence.bytes.data(), sequence.size);
        g_gathered = g_wanted;
    }
    gather(text.data(), text.size());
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
