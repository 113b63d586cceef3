// Runs bubblesort.exe on this process's console and checks through the
// console's own functions what it did there:
// - with standard input not a console, so that it returns right after the
//   table: every cell of the table has the foreground of its part with the
//   background in effect before, and afterwards the console's attribute is
//   the one it had before;
// - waiting for its key on the console: the input mode while it waits, which
//   input events end the wait (put into the console's input here), the exit
//   code for Ctrl+C, and the input mode afterwards.
// Prints what it found and returns 0 when all is as it should be.
//
//   console_check.exe PROGRAM.exe
// The build defines WIN32_LEAN_AND_MEAN and NOMINMAX for every file.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demo/demonstration.hpp"

namespace {

// Blue background, bright yellow foreground: an attribute no console starts
// with, so that a background the program dropped, or an attribute it did not
// put back, shows.
constexpr WORD kStartAttribute = 0x1E;
constexpr WORD kBrightYellowOnBlue = 0x1E;
constexpr WORD kGreenOnBlue = 0x12;
constexpr WORD kBrightWhiteOnBlue = 0x1F;
// A table row's cells and its label's, before the CR LF.
constexpr int kRowWidth = static_cast<int>(bubblesort::kRowWidth);
constexpr int kLabelWidth = static_cast<int>(bubblesort::kLabelWidth);

int g_failures = 0;

// Counts and reports a check that failed.
void expect(bool holds, const std::string& what) {
    if (!holds) {
        std::printf("FAILED: %s\n", what.c_str());
        ++g_failures;
    }
}

// Returns the attributes of width cells of row of the screen buffer.
std::vector<WORD> row_attributes(HANDLE out, SHORT row, int width) {
    std::vector<WORD> attributes(static_cast<std::size_t>(width));
    DWORD read = 0;
    ReadConsoleOutputAttribute(out, attributes.data(), static_cast<DWORD>(width), COORD{0, row},
                               &read);
    attributes.resize(read);
    return attributes;
}

// Returns whether cells [from, to) of attributes all equal expected.
bool all_equal(const std::vector<WORD>& attributes, int from, int to, WORD expected) {
    if (attributes.size() < static_cast<std::size_t>(to)) {
        return false;
    }
    for (int i = from; i < to; ++i) {
        if (attributes[static_cast<std::size_t>(i)] != expected) {
            return false;
        }
    }
    return true;
}

// Starts the program on this console; standard input is the console, or the
// null device when console_input is false. Returns its process, or null.
HANDLE start(const char* program, bool console_input, DWORD flags) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input = console_input ? GetStdHandle(STD_INPUT_HANDLE)
                                 : CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::string command_line = std::string("\"") + program + "\"";
    const BOOL started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, flags,
                                        nullptr, nullptr, &startup, &process);
    if (!console_input) {
        CloseHandle(input);
    }
    if (started == FALSE) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Returns the exit code of process once it has ended, within ten seconds.
DWORD wait_for_exit(HANDLE process) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, 10000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process, &code);
    }
    CloseHandle(process);
    return code;
}

// The program returns at once; checks the table's cells and the attribute after.
void check_return(const char* program, HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO before{};
    GetConsoleScreenBufferInfo(out, &before);
    const SHORT top = before.dwCursorPosition.Y;
    HANDLE process = start(program, false, 0);
    expect(process != nullptr, "the program starts");
    if (process == nullptr) {
        return;
    }
    const DWORD code = wait_for_exit(process);
    expect(code == 0xFFFFFFFF, "standard input not a console: exit code -1, got " +
                                   std::to_string(static_cast<long>(code)));

    CONSOLE_SCREEN_BUFFER_INFO after{};
    GetConsoleScreenBufferInfo(out, &after);
    expect(after.wAttributes == kStartAttribute, "the attribute is back after the run");
    expect(after.dwCursorPosition.Y >= top + 3, "at least three rows were written");

    const std::vector<WORD> header = row_attributes(out, top, kRowWidth);
    const std::vector<WORD> first = row_attributes(out, static_cast<SHORT>(top + 1), kRowWidth);
    const std::vector<WORD> pass = row_attributes(out, static_cast<SHORT>(top + 2), kRowWidth);
    expect(all_equal(header, 0, kRowWidth, kBrightYellowOnBlue),
           "the header is bright yellow on blue");
    expect(all_equal(first, 0, kLabelWidth, kBrightYellowOnBlue),
           "label 00 is bright yellow on blue");
    expect(all_equal(first, kLabelWidth, kRowWidth, kGreenOnBlue),
           "the starting values are green on blue");
    expect(all_equal(pass, 0, kLabelWidth, kBrightYellowOnBlue),
           "label 01 is bright yellow on blue");
    expect(all_equal(pass, kLabelWidth, kRowWidth, kBrightWhiteOnBlue),
           "the values after pass 01 are bright white on blue");
}

// Returns a key event record.
INPUT_RECORD key_record(bool down, WORD virtual_key, WCHAR character, DWORD modifiers) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = modifiers;
    return record;
}

// The program waits for its key on this console's input: while it waits, line
// input, echo and processed input are off; events that are not a key press
// leave it waiting; Ctrl+C ends it with 3; then the input mode is as before.
void check_key_wait(const char* program) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(input);
    DWORD mode_before = 0;
    GetConsoleMode(input, &mode_before);
    HANDLE process = start(program, true, 0);
    expect(process != nullptr, "the program starts");
    if (process == nullptr) {
        return;
    }
    DWORD mode = mode_before;
    for (int i = 0; i < 200 && mode == mode_before; ++i) {
        Sleep(50);
        GetConsoleMode(input, &mode);
    }
    expect((mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)) == 0,
           "while waiting, no line input, no echo, and Ctrl+C is a key");

    // None of these ends the wait: a release, Shift, Caps Lock, a mouse
    // move, a focus change and a window size change.
    std::vector<INPUT_RECORD> events = {
        key_record(false, 'Q', L'q', 0),
        key_record(true, VK_SHIFT, 0, SHIFT_PRESSED),
        key_record(true, VK_CAPITAL, 0, CAPSLOCK_ON),
    };
    INPUT_RECORD mouse{};
    mouse.EventType = MOUSE_EVENT;
    mouse.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    focus.Event.FocusEvent.bSetFocus = TRUE;
    INPUT_RECORD size{};
    size.EventType = WINDOW_BUFFER_SIZE_EVENT;
    size.Event.WindowBufferSizeEvent.dwSize = COORD{80, 30};
    events.push_back(mouse);
    events.push_back(focus);
    events.push_back(size);
    DWORD written = 0;
    WriteConsoleInputW(input, events.data(), static_cast<DWORD>(events.size()), &written);
    Sleep(500);
    expect(WaitForSingleObject(process, 0) == WAIT_TIMEOUT,
           "releases, modifiers, locks, mouse, focus and size events do not end the wait");

    const INPUT_RECORD ctrl_c = key_record(true, 'C', 3, LEFT_CTRL_PRESSED);
    WriteConsoleInputW(input, &ctrl_c, 1, &written);
    const DWORD code = wait_for_exit(process);
    expect(code == 3, "Ctrl+C ends the wait with 3, got " + std::to_string(code));
    DWORD mode_after = 0;
    GetConsoleMode(input, &mode_after);
    expect(mode_after == mode_before, "the input mode is back after the key");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: console_check PROGRAM.exe\n");
        return 2;
    }
    HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO start_info{};
    if (out == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(out, &start_info) == FALSE) {
        std::printf("FAILED: no console to check on\n");
        return 1;
    }
    SetConsoleTextAttribute(out, kStartAttribute);
    check_return(argv[1], out);
    check_key_wait(argv[1]);
    SetConsoleTextAttribute(out, start_info.wAttributes);
    std::printf("console check: %s\n",
                g_failures == 0 ? "cells, attribute, key events and input mode as they should be"
                                : "FAILED");
    return g_failures == 0 ? 0 : 1;
}
