// SystemConsole on the Windows console.
//
// Text goes to the console's screen buffer (CONOUT$), never to standard
// output, so redirecting standard output neither captures nor hides it; a
// run of one colour is one WriteConsoleA. Colour is the text attribute: each
// colour changes only the foreground of the attribute in effect at start,
// which is put back at the end (SetConsoleTextAttribute). The key is read as
// key events (ReadConsoleInputW) with line input, echo and processed input
// off for the wait only (SetConsoleMode). A control handler gives the
// console back on Ctrl+Break, Ctrl+C outside the wait, closing the window,
// logoff and shutdown; Windows runs it on a thread of its own, so what it
// reads is published through atomics.

// The build defines WIN32_LEAN_AND_MEAN and NOMINMAX for every file.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "console/system_console.hpp"
#include "console/windows_key_event.hpp"
#include "console/windows_text_attribute.hpp"

namespace bubblesort {
namespace {

HANDLE g_out = nullptr;  // the console's screen buffer; null when there is none
std::atomic<bool> g_have_out{false};
WORD g_start_attribute = 0;           // the attribute in effect at start
WORD g_attribute = 0;                 // the attribute for text written next
WORD g_shown = 0;                     // the attribute the console has now
std::atomic<bool> g_coloured{false};  // the console's attribute is not the start one

// Text of one attribute, gathered so that a run of one colour is one write.
std::array<char, kOutputBufferSize> g_buffer{};
std::size_t g_buffered = 0;
WORD g_buffer_attribute = 0;

HANDLE g_in = nullptr;  // standard input, while the wait has it in single-key mode
DWORD g_saved_input_mode = 0;
std::atomic<bool> g_single_key{false};

// Returns the handle, or null for the invalid handle the system returns on failure.
HANDLE valid_or_null(HANDLE handle) noexcept {
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Writes out the gathered text in its attribute; failures are ignored.
void flush_output() noexcept {
    if (g_out == nullptr || g_buffered == 0) {
        g_buffered = 0;
        return;
    }
    if (g_buffer_attribute != g_shown) {
        SetConsoleTextAttribute(g_out, g_buffer_attribute);
        g_shown = g_buffer_attribute;
        g_coloured.store(g_shown != g_start_attribute);
    }
    const char* text = g_buffer.data();
    std::size_t left = g_buffered;
    while (left > 0) {
        DWORD written = 0;
        if (WriteConsoleA(g_out, text, static_cast<DWORD>(left), &written, nullptr) == FALSE ||
            written == 0) {
            break;
        }
        text += written;
        left -= written;
    }
    g_buffered = 0;
}

// Puts back the input mode and the start attribute. Safe on the control
// handler's thread: it only reads published state and calls the console.
void give_back_console() noexcept {
    if (g_single_key.exchange(false)) {
        SetConsoleMode(g_in, g_saved_input_mode);
    }
    if (g_have_out.load() && g_coloured.exchange(false)) {
        SetConsoleTextAttribute(g_out, g_start_attribute);
    }
}

// Gives the console back before the process ends by a control event; returns
// FALSE so that the system's own handler then ends the process.
BOOL WINAPI on_control_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            give_back_console();
            break;
        default:
            break;
    }
    return FALSE;
}

// Holds standard input in single-key mode for its lifetime: no line input, no
// echo, and Ctrl+C read as a key.
class SingleKeyInput {
public:
    SingleKeyInput(HANDLE input, DWORD mode) noexcept {
        g_in = input;
        g_saved_input_mode = mode;
        g_single_key.store(true);
        SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                         ENABLE_PROCESSED_INPUT));
    }
    ~SingleKeyInput() {
        if (g_single_key.exchange(false)) {
            SetConsoleMode(g_in, g_saved_input_mode);
        }
    }
    SingleKeyInput(const SingleKeyInput&) = delete;
    SingleKeyInput& operator=(const SingleKeyInput&) = delete;
};

// Returns the code of the next key pressed on input; kNoInput when reading fails.
int read_one_key(HANDLE input) noexcept {
    for (;;) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (ReadConsoleInputW(input, &record, 1, &read) == FALSE) {
            return kNoInput;
        }
        if (read != 1 || record.EventType != KEY_EVENT) {
            continue;  // mouse, focus, menu and window events
        }
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const int code = key_event_code({key.bKeyDown != FALSE, key.wVirtualKeyCode,
                                         static_cast<std::uint16_t>(key.uChar.UnicodeChar),
                                         key.dwControlKeyState});
        if (code != kNotAKey) {
            return code;
        }
    }
}

}  // namespace

SystemConsole::SystemConsole() noexcept {
    g_out = valid_or_null(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (g_out != nullptr && GetConsoleScreenBufferInfo(g_out, &info) == FALSE) {
        CloseHandle(g_out);
        g_out = nullptr;
    }
    g_start_attribute = info.wAttributes;
    g_attribute = info.wAttributes;
    g_shown = info.wAttributes;
    g_buffer_attribute = info.wAttributes;
    g_have_out.store(g_out != nullptr);
    SetConsoleCtrlHandler(on_control_event, TRUE);
}

SystemConsole::~SystemConsole() {
    flush_output();
    give_back_console();
    SetConsoleCtrlHandler(on_control_event, FALSE);
    if (g_out != nullptr) {
        g_have_out.store(false);
        CloseHandle(g_out);
        g_out = nullptr;
    }
}

void SystemConsole::set_colour(Colour colour) noexcept {
    g_attribute = attribute_for(g_attribute, colour);
}

void SystemConsole::write(std::string_view text) noexcept {
    if (g_out == nullptr) {
        return;
    }
    if (g_attribute != g_buffer_attribute) {
        flush_output();
        g_buffer_attribute = g_attribute;
    }
    for (const char c : text) {
        if (g_buffered == g_buffer.size()) {
            flush_output();
        }
        g_buffer[g_buffered++] = c;
    }
}

int SystemConsole::read_key() noexcept {
    flush_output();
    const HANDLE input = valid_or_null(GetStdHandle(STD_INPUT_HANDLE));
    DWORD mode = 0;
    if (input == nullptr || GetConsoleMode(input, &mode) == FALSE) {
        return kNoInput;  // standard input is not a console: nothing to wait for
    }
    const SingleKeyInput single_key(input, mode);
    return read_one_key(input);
}

}  // namespace bubblesort
