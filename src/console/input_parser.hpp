// The input grammar: the bytes a terminal sends told apart into key presses,
// each with its code, and the reports, replies and paste markers it sends on
// its own, which are no key. Pure, no heap; its one state is the reply or
// paste being passed over, so that either may be of any length. The exit
// status each key gives is in the manual page (EXIT STATUS).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bubblesort {

// The catalogue of sequences: what an ESC and the bytes after it are. Every
// other byte is a character key: its own code for a single byte (Backspace
// 8 whether sent as DEL or BS), the code point of a UTF-8 character up to
// U+00FF, 0 above it and for a malformed form (overlong, a surrogate, beyond
// U+10FFFF) read whole, and a lone byte that starts no character its own
// code, as an 8-bit terminal sends it. ESC alone is Escape (27); ESC before a
// key is Alt with it (0), as is ESC before an introducer with nothing after it;
// ESC before a report or reply is Escape, the report read after it. Every key
// that arrives as a sequence has the code 0.
//
// A C1 control byte that is an introducer's 8-bit form (0x9B for ESC [, 0x8F
// for ESC O, 0x90 for ESC P, 0x9D for ESC ], and the other strings'), with
// a byte that can go on a sequence there at once (the rest of it comes in
// the same write), begins that sequence, read as its 7-bit form is; a string
// it begins also ends at the 8-bit terminator 0x9C. Alone, or before a byte
// no sequence goes on with, it is a key with its own code, as any other byte.
//
// A bracketed paste, ESC [ 200 ~, the text, ESC [ 201 ~, is one key: its
// text's first character, with that character's code. The markers are the
// terminal's own bytes, no key: an empty paste is none, and a closing marker
// met outside a paste is passed over.
namespace catalogue {

// The forms a sequence takes after its ESC.
enum class Form : std::uint8_t {
    control_sequence,  // parameters (0x30 to 0x3F), intermediates (0x20 to 0x2F), a final byte
    single_shift,      // SS3: parameters and a final byte; always a key
    string,            // any bytes up to the string terminator ESC \ (or BEL, where it may end one)
};

// A byte that, after ESC, introduces a sequence; the same byte plus
// kEightBitOffset is its 8-bit form.
struct Introducer {
    unsigned char byte;
    Form form;
    bool ended_by_bell;  // for a string: BEL ends it too
};

inline constexpr std::array<Introducer, 7> kIntroducers = {{
    {'[', Form::control_sequence, false},  // CSI: keys, reports, replies
    {'O', Form::single_shift, false},      // SS3: F1 to F4, application-mode keys
    {']', Form::string, true},             // OSC: operating system command (colours, clipboard)
    {'P', Form::string, false},            // DCS: device control string (status replies)
    {'X', Form::string, false},            // SOS: start of string
    {'^', Form::string, false},            // PM: privacy message
    {'_', Form::string, false},            // APC: application program command
}};

// An introducer's 8-bit form, and the string terminator's, is its byte after
// ESC plus this: 0x9B for ESC [, 0x9C for ESC \.
inline constexpr unsigned char kEightBitOffset = 0x40;

// The byte after ESC that ends a string (ESC \).
inline constexpr unsigned char kStringTerminator = '\\';

// What a control sequence, or the start of one, is.
enum class Kind : std::uint8_t {
    key,                       // a key press
    report,                    // a report or reply, of any length
    report_alone,              // a report without parameters, a key with them
    report_with_parameters,    // a reply with parameters, a key without them
    report_of_three_numbers,   // a report with three numbers as parameters, else a key
    report_unless_shifted_f3,  // a report with two numbers, except 1 ; 2 to 16 (F3 with
                               // Shift, Ctrl, Alt or Meta), else a key
    linux_function_key,        // ESC [ [ and A to E, there without waiting: the Linux
                               // console's F1 to F5; else ESC [ [ is a key (SCO's F42)
    x10_mouse,                 // ESC [ M and three bytes from 0x20, the first of them there
                               // without waiting (a terminal writes the report whole): a
                               // report; else ESC [ M is a key and what follows stays unread
};

// A range of bytes and what it makes of a control sequence.
struct Rule {
    unsigned char first;
    unsigned char last;
    Kind kind;
};

// The byte right after ESC [, where it makes the sequence something of its own.
inline constexpr std::array<Rule, 3> kAfterCsi = {{
    {'[', '[', Kind::linux_function_key},  // ESC [ [ A to ESC [ [ E
    {'M', 'M', Kind::x10_mouse},           // the oldest mouse report; alone, st's Ctrl+Delete
    {'<', '?', Kind::report},              // private markers < = > ?: replies, SGR mouse reports
}};

// The final byte of a control sequence, first match counting; any final not
// listed makes a key. An intermediate byte (0x20 to 0x2F) makes a reply
// (ESC [ 4 ; 2 $ y), whole or cut short after it (ESC [ %), except that
// digits and then $ are rxvt's Shift with an editing key (ESC [ 2 $); one
// longer than kLongestKeySequence is a reply too. The lower-case finals
// that make a reply are only those terminals reply with, and only with
// parameters; every other sequence with a lower-case final, and these
// without parameters, is a key: the BSD console's ESC [ e to ESC [ z,
// ESC [ ` and ESC [ {, rxvt's Shift with an arrow ESC [ a to ESC [ d, the
// Sun and SCO function keys ESC [ 224 z, the IBM ones ESC [ 001 q, st's
// Insert ESC [ 4 h and Shift+Insert ESC [ 4 l, and CSI u, keys with
// modifiers.
inline constexpr std::array<Rule, 9> kFinals = {{
    {'I', 'I', Kind::report_alone},              // focus in; ESC [ 1 ; 5 I is a key
    {'O', 'O', Kind::report_alone},              // focus out
    {'M', 'M', Kind::report_of_three_numbers},   // urxvt's mouse report b ; x ; y
    {'R', 'R', Kind::report_unless_shifted_f3},  // cursor position row ; column
    {'c', 'c', Kind::report_with_parameters},    // device attributes in their unmarked form
    {'m', 'm', Kind::report_with_parameters},    // SGR-form reports of the rendition
    {'n', 'n', Kind::report_with_parameters},    // device status: ESC [ 0 n
    {'t', 't', Kind::report_with_parameters},    // window reports: ESC [ 8 ; 24 ; 80 t
    {'x', 'x', Kind::report_with_parameters},    // terminal parameters: ESC [ 2 ; 1 ; ... x
}};

// The finals of the Linux console's F1 to F5 after ESC [ [.
inline constexpr Rule kLinuxFunctionKeys = {'A', 'E', Kind::key};

// The paste's markers: control sequences with these parameters and the
// final byte kPasteFinal, in the form the opening marker's introducer took.
inline constexpr std::array<unsigned char, 3> kPasteStarts = {'2', '0', '0'};
inline constexpr std::array<unsigned char, 3> kPasteEnds = {'2', '0', '1'};
inline constexpr unsigned char kPasteFinal = '~';

}  // namespace catalogue

// The longest control sequence taken for a key: a longer one is a reply.
inline constexpr std::size_t kLongestKeySequence = 32;

// What follows the bytes given to the parser.
enum class Follows : std::uint8_t {
    now,           // another byte is there already: it came with them, without waiting
    within_pause,  // none is there yet; one may come within the key pause
    nothing,       // the pause has passed, or the input ended: nothing more belongs with them
};

// What the bytes at the start of the input are.
enum class Parsed : std::uint8_t {
    more_needed,  // they could still grow into something longer: give them again with more
    key,          // a key press of `used` bytes, with its code
    report,       // a report or reply, or the rest of one, of `used` bytes: no key
    reply_part,   // `used` bytes of a reply or paste whose end is still to come: give what follows
};

struct ParsedInput {
    Parsed what;
    int code;          // for a key: 0 to 255 (see the catalogue above); 0 otherwise
    std::size_t used;  // bytes of it: none when more are needed; for a report that
                       // ended just before the bytes given, none
};

// Tells what the input is, one thing after another. Its only state is the
// reply or paste it is in the middle of.
class InputParser {
public:
    // Returns what starts bytes[0, size), when follows is what comes after
    // them. used never exceeds size. With Follows::nothing, never reply_part,
    // and more_needed only for size 0 outside a reply; with size > 0 outside
    // a reply, at least one byte. Follows::within_pause differs from
    // Follows::now only for ESC [ M, ESC [ [ and a C1 introducer, whose
    // sequences' bytes come with them: without them each is a key. A paste's key (its
    // first character, used through the opening marker) leaves the parser
    // inside the paste, whose rest, up to its closing marker, is a report.
    ParsedInput parse(const unsigned char* bytes, std::size_t size, Follows follows) noexcept;

    // Returns whether a reply or paste has begun and not yet ended.
    [[nodiscard]] bool inside_reply() const noexcept { return state_.within != Within::nothing; }

    // What the parser can be in the middle of.
    enum class Within : std::uint8_t {
        nothing,
        control_sequence,  // a reply's control sequence, up to its final byte
        string,            // a string, up to its terminator
        paste_opened,      // a paste whose first character, its key, is still to come
        paste,             // the rest of a paste whose key has been given
    };

    // What the parser is in the middle of, and what else ends it than its
    // usual end.
    struct State {
        Within within;
        bool bell;       // a string: BEL ends it too
        bool eight_bit;  // begun by an 8-bit introducer: a string ends at the 8-bit
                         // terminator too, a paste only at the closing marker's 8-bit form
    };

private:
    State state_{Within::nothing, false, false};
};

// What a set of bytes that arrived together, with none to follow, holds:
// whether a key is among them and, if so, the first key's code. Reports and
// replies among them are passed over.
struct KeyInBytes {
    bool found;
    int code;
};

// Returns the first key in bytes[0, size), all of which arrived together
// and after which nothing follows.
KeyInBytes key_in(const unsigned char* bytes, std::size_t size) noexcept;

}  // namespace bubblesort
