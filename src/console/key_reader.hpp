// Reads one key press from a stream of terminal bytes whose timing matters:
// an Escape alone is told from the start of a longer key by the pause after
// it. Plain code: the bytes and the passing of time come from a KeySource,
// so that every timing case can be tested from a table and fuzzed.
#pragma once

#include <cstddef>

namespace bubblesort {

// A key's bytes after its first, and a reply's bytes after each other, must
// follow within this pause; so an Escape alone is told from the start of a
// sequence, while a sequence whose bytes trickle in over a slow link is still
// one key.
inline constexpr int kKeyPauseMs = 200;

// Where the bytes come from, and how time passes between them.
class KeySource {
public:
    // Reads the next byte, waiting for it as long as it takes; returns false
    // when the input has ended or failed.
    virtual bool read_byte(unsigned char& byte) noexcept = 0;
    // Returns whether the next byte, or the input's end, comes within
    // timeout_ms milliseconds.
    virtual bool wait_for_byte(int timeout_ms) noexcept = 0;

protected:
    KeySource() = default;
    KeySource(const KeySource&) = default;
    KeySource& operator=(const KeySource&) = default;
    ~KeySource() = default;
};

struct KeyRead {
    int code;              // the key's code (see the catalogue in input_parser.hpp), or kNoInput
    std::size_t consumed;  // bytes taken from the source, all of them used
};

// Reads from source until one key press has come, and returns its code and
// how many bytes it read. Mouse and focus reports and terminal replies that
// come before it are read whole and passed over; a bracketed paste is one
// key, its first character, read through its closing marker. It reads exactly what it
// uses, so that nothing of a key or reply is left for whoever reads next,
// with one exception that serves the same end: a key whose end shows only in
// the first byte of what follows (a lone Latin-1 byte, Alt+Escape) takes that
// byte, and then what it begins is read whole too (and so on), the first
// key giving the code. A reply cut short (no byte of it within the pause)
// is taken as ended. The code is kNoInput when the input ends before a key.
// What the bytes are is the input parser's to say (input_parser.hpp); the
// reader tells it what follows them, asking wait_for_byte(0) whether the next
// byte is there without waiting, which tells a mouse report, written whole,
// from st's Ctrl+Delete (ESC [ M) and a key typed after it.
KeyRead read_key_press(KeySource& source) noexcept;

}  // namespace bubblesort
