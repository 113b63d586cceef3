#include "console/input_parser.hpp"

#include <array>

#include "console/key_codes.hpp"

namespace bubblesort {
namespace {

constexpr unsigned char kEscape = key_code::escape;
constexpr unsigned char kDelete = 0x7F;  // what most terminals send for Backspace
constexpr ParsedInput kNeedMore{Parsed::more_needed, 0, 0};

// Returns the length of the UTF-8 form that lead starts, well-formed or not
// (C0 and C1 start only overlong forms, F5 to F7 only forms beyond U+10FFFF),
// or 0 when lead starts none (an ASCII byte, a continuation byte, F8 to FF).
constexpr std::size_t utf8_length(unsigned char lead) noexcept {
    if (lead >= 0xC0 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF7) {
        return 4;
    }
    return 0;
}

// Returns whether code_point, decoded from a form of length bytes, is a
// character written the one way UTF-8 allows: not overlong (a shorter form
// would hold it), not a surrogate, not beyond U+10FFFF.
constexpr bool well_formed(unsigned int code_point, std::size_t length) noexcept {
    constexpr std::array<unsigned int, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    return code_point >= kLeast[length] && code_point <= 0x10FFFF &&
           (code_point < 0xD800 || code_point > 0xDFFF);
}

// Returns whether byte continues a UTF-8 character.
constexpr bool is_continuation(unsigned char byte) noexcept {
    return (byte & 0xC0U) == 0x80U;
}

// Returns the character (one byte, or one UTF-8 character) at bytes[0].
ParsedInput decode_character(const unsigned char* bytes, std::size_t size,
                             bool more_may_follow) noexcept {
    const unsigned char lead = bytes[0];
    if (lead == kDelete) {
        return {Parsed::key, key_code::backspace, 1};
    }
    const std::size_t length = utf8_length(lead);
    if (length == 0) {
        // ASCII, or a byte of an 8-bit character set: the byte is the code.
        return {Parsed::key, lead, 1};
    }
    std::size_t have = 1;
    while (have < length && have < size && is_continuation(bytes[have])) {
        ++have;
    }
    if (have == length) {
        unsigned int code_point = lead & (0xFFU >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            code_point = (code_point << 6U) | (bytes[i] & 0x3FU);
        }
        // Only a well-formed character up to U+00FF keeps its code; a
        // malformed form is still one key, read whole, without a code.
        const bool latin1 = well_formed(code_point, length) && code_point <= 0xFF;
        return {Parsed::key, latin1 ? static_cast<int>(code_point) : 0, length};
    }
    if (have == size && more_may_follow) {
        return kNeedMore;
    }
    // Cut short or broken: what arrived is one key. A lone lead byte is most
    // likely a character of an 8-bit terminal, so it keeps its own code.
    return {Parsed::key, have == 1 ? lead : 0, have};
}

using State = InputParser::State;
using Within = InputParser::Within;

constexpr State kOutside{Within::nothing, false, false};

// What a sequence's start makes of the input: what it is, and the reply or
// paste it begins when it is the start of one.
struct Start {
    ParsedInput found;
    State opens = kOutside;
};

// Returns what a prefix of n bytes that may grow no further is, when the
// bytes so far form no whole key: a key of what came.
constexpr Start cut_short(std::size_t n, Follows follows) noexcept {
    return {follows == Follows::nothing ? ParsedInput{Parsed::key, 0, n} : kNeedMore};
}

// Returns the start of a reply or paste of any length, its first n bytes read.
constexpr Start reply_of(std::size_t n, State opens) noexcept {
    return {{Parsed::reply_part, 0, n}, opens};
}

// A reply's control sequence, followed to its final byte.
constexpr State kReplySequence{Within::control_sequence, false, false};

// Returns where the body of a sequence starts: after its introducer's 8-bit
// form, or after ESC and the introducer.
constexpr std::size_t lead_of(bool eight_bit) noexcept {
    return eight_bit ? 1 : 2;
}

// Returns whether byte is a final byte of a control sequence.
constexpr bool is_final(unsigned char byte) noexcept {
    return byte >= 0x40 && byte <= 0x7E;
}

// Returns whether byte is a parameter (0x30 to 0x3F) or intermediate (0x20 to
// 0x2F) byte of a control sequence.
constexpr bool is_parameter_or_intermediate(unsigned char byte) noexcept {
    return byte >= 0x20 && byte <= 0x3F;
}

// Returns whether bytes[0, size) are all decimal digits, and at least one.
constexpr bool all_digits(const unsigned char* bytes, std::size_t size) noexcept {
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') {
            return false;
        }
    }
    return size > 0;
}

// Returns whether bytes[0, size) are the parameters given.
template <std::size_t N>
constexpr bool are(const unsigned char* bytes, std::size_t size,
                   const std::array<unsigned char, N>& parameters) noexcept {
    if (size != N) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (bytes[i] != parameters[i]) {
            return false;
        }
    }
    return true;
}

// Returns the kind the first rule of rules that holds byte gives, or fallback.
template <std::size_t N>
constexpr catalogue::Kind kind_of(const std::array<catalogue::Rule, N>& rules, unsigned char byte,
                                  catalogue::Kind fallback) noexcept {
    for (const catalogue::Rule& rule : rules) {
        if (byte >= rule.first && byte <= rule.last) {
            return rule.kind;
        }
    }
    return fallback;
}

// Returns the introducer byte starts after an ESC, or nullptr.
constexpr const catalogue::Introducer* introducer_of(unsigned char byte) noexcept {
    for (const catalogue::Introducer& introducer : catalogue::kIntroducers) {
        if (introducer.byte == byte) {
            return &introducer;
        }
    }
    return nullptr;
}

// Returns the introducer whose 8-bit form byte is, or nullptr.
constexpr const catalogue::Introducer* c1_introducer_of(unsigned char byte) noexcept {
    return byte >= 0x80 && byte <= 0x9F ? introducer_of(byte - catalogue::kEightBitOffset)
                                        : nullptr;
}

// The parameters of a control sequence read as numbers separated by ';'.
struct Numbers {
    std::size_t count;                   // how many; 0 when a field is empty or not all digits
    std::array<unsigned long, 2> first;  // the first two, each capped
};

// Returns the parameters bytes[0, size) as numbers.
Numbers numbers_of(const unsigned char* bytes, std::size_t size) noexcept {
    constexpr unsigned long kCap = 100000;
    Numbers numbers{0, {0, 0}};
    std::size_t field_start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && bytes[i] != ';') {
            continue;
        }
        if (!all_digits(bytes + field_start, i - field_start)) {
            return {0, {0, 0}};
        }
        if (numbers.count < numbers.first.size()) {
            unsigned long value = 0;
            for (std::size_t j = field_start; j < i; ++j) {
                value = value * 10 + (bytes[j] - '0');
                value = value < kCap ? value : kCap;
            }
            numbers.first[numbers.count] = value;
        }
        ++numbers.count;
        field_start = i + 1;
    }
    return numbers;
}

// Returns whether a whole control sequence with the parameters
// bytes[0, size), no intermediate among them, and the final byte last is a
// report or reply rather than a key, as the catalogue's finals say.
bool is_report(const unsigned char* bytes, std::size_t size, unsigned char last) noexcept {
    using catalogue::Kind;
    switch (kind_of(catalogue::kFinals, last, Kind::key)) {
        case Kind::report_alone:
            return size == 0;
        case Kind::report_with_parameters:
            return size > 0;
        case Kind::report_of_three_numbers:
            return numbers_of(bytes, size).count == 3;
        case Kind::report_unless_shifted_f3: {
            const Numbers numbers = numbers_of(bytes, size);
            const bool f3 = numbers.count == 2 && numbers.first[0] == 1 && numbers.first[1] >= 2 &&
                            numbers.first[1] <= 16;
            return numbers.count == 2 && !f3;
        }
        default:
            return false;
    }
}

// Returns what a whole control sequence is, its parameters bytes[lead, i)
// and its final byte bytes[i]. The paste's opening marker begins a paste, to
// be closed by the marker's form it took; its closing marker, met here
// outside one, is passed over. An intermediate byte makes it a reply.
Start whole_sequence(const unsigned char* bytes, std::size_t lead, std::size_t i, bool intermediate,
                     bool eight_bit) noexcept {
    const unsigned char* parameters = bytes + lead;
    const std::size_t count = i - lead;
    const bool marker = bytes[i] == catalogue::kPasteFinal;
    if (marker && are(parameters, count, catalogue::kPasteStarts)) {
        return reply_of(i + 1, {Within::paste_opened, false, eight_bit});
    }
    const bool report = intermediate || is_report(parameters, count, bytes[i]) ||
                        (marker && are(parameters, count, catalogue::kPasteEnds));
    return {{report ? Parsed::report : Parsed::key, 0, i + 1}};
}

// Returns the control sequence whose parameters start after ESC [, or after
// its 8-bit form, up to its final byte. A byte that cannot be part of a
// sequence ends it just before. An intermediate byte makes it a reply, no
// key, whole or cut short.
Start parse_control_sequence(const unsigned char* bytes, std::size_t size, bool eight_bit,
                             Follows follows) noexcept {
    const std::size_t lead = lead_of(eight_bit);
    bool intermediate = false;
    for (std::size_t i = lead; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (is_final(byte)) {
            return whole_sequence(bytes, lead, i, intermediate, eight_bit);
        }
        if (!is_parameter_or_intermediate(byte)) {
            return {{intermediate ? Parsed::report : Parsed::key, 0, i}};
        }
        if (byte == '$' && !intermediate && all_digits(bytes + lead, i - lead)) {
            return {{Parsed::key, 0, i + 1}};  // rxvt's shifted editing keys: ESC [ 2 $
        }
        intermediate = intermediate || byte < 0x30;
        if (i + 1 >= kLongestKeySequence) {
            return reply_of(lead, kReplySequence);  // longer than any key
        }
    }
    if (intermediate) {
        // A reply cut short: when nothing more comes, it has ended.
        return {follows == Follows::nothing ? ParsedInput{Parsed::report, 0, size} : kNeedMore};
    }
    return cut_short(size, follows);
}

// Returns the SS3 sequence whose parameters start at bytes[lead] (after ESC O
// or its 8-bit form): parameters up to a final byte.
Start parse_single_shift(const unsigned char* bytes, std::size_t size, std::size_t lead,
                         Follows follows) noexcept {
    for (std::size_t i = lead; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (is_final(byte) || byte == '$') {
            return {{Parsed::key, 0, i + 1}};
        }
        if (!is_parameter_or_intermediate(byte)) {
            return {{Parsed::key, 0, i}};
        }
        if (i + 1 >= kLongestKeySequence) {
            return reply_of(lead, kReplySequence);  // longer than any key
        }
    }
    return cut_short(size, follows);
}

// Returns the oldest mouse report whose M is bytes[lead] (ESC [ M and
// button, column and row, each a byte from 0x20), or ESC [ M as a key. A
// terminal writes the report whole, in one write, so its first byte is there
// without waiting; st sends ESC [ M alone for Ctrl+Delete, and a key typed
// after it comes tens of milliseconds later. So ESC [ M is a key when the
// byte after it is not there without waiting, or is a control byte; once
// that byte has come, the rest of the report may follow within the pause.
Start parse_x10_mouse(const unsigned char* bytes, std::size_t size, std::size_t lead,
                      Follows follows) noexcept {
    const std::size_t prefix = lead + 1;
    const std::size_t report = prefix + 3;
    if (size == prefix) {
        return {follows == Follows::now ? kNeedMore : ParsedInput{Parsed::key, 0, prefix}};
    }
    if (bytes[prefix] < 0x20) {
        return {{Parsed::key, 0, prefix}};
    }
    if (size < report) {
        return {follows == Follows::nothing ? ParsedInput{Parsed::report, 0, size} : kNeedMore};
    }
    return {{Parsed::report, 0, report}};
}

// Returns the CSI key, report or reply whose body starts after ESC [ or its
// 8-bit form, or needs more / gives ESC [ as one key (Alt+[) when it is cut
// short.
Start parse_csi(const unsigned char* bytes, std::size_t size, bool eight_bit,
                Follows follows) noexcept {
    using catalogue::Kind;
    const std::size_t lead = lead_of(eight_bit);
    if (size == lead) {
        return cut_short(lead, follows);
    }
    switch (kind_of(catalogue::kAfterCsi, bytes[lead], Kind::key)) {
        case Kind::linux_function_key:
            // The console writes its key whole: with no byte there after it
            // without waiting, ESC [ [ is SCO's F42, and a key typed after
            // it is left unread.
            if (size == lead + 1) {
                return {follows == Follows::now ? kNeedMore : ParsedInput{Parsed::key, 0, size}};
            }
            return {{Parsed::key, 0,
                     bytes[lead + 1] >= catalogue::kLinuxFunctionKeys.first &&
                             bytes[lead + 1] <= catalogue::kLinuxFunctionKeys.last
                         ? lead + 2
                         : lead + 1}};
        case Kind::x10_mouse:
            return parse_x10_mouse(bytes, size, lead, follows);
        case Kind::report:
            return reply_of(lead, kReplySequence);
        default:
            return parse_control_sequence(bytes, size, eight_bit, follows);
    }
}

// Returns the CSI or SS3 sequence, or string, that introducer begins at
// bytes[0]: after ESC, or in its 8-bit form (eight_bit). A string ends at
// its terminator, at BEL where the introducer says so, and at the 8-bit
// terminator when the introducer came in its 8-bit form.
Start parse_introduced(const catalogue::Introducer& introducer, const unsigned char* bytes,
                       std::size_t size, bool eight_bit, Follows follows) noexcept {
    const std::size_t lead = lead_of(eight_bit);
    switch (introducer.form) {
        case catalogue::Form::control_sequence:
            return parse_csi(bytes, size, eight_bit, follows);
        case catalogue::Form::single_shift:
            return parse_single_shift(bytes, size, lead, follows);
        default:
            // Alone, Alt with that key; with a byte after it, a string.
            if (size == lead) {
                return cut_short(lead, follows);
            }
            return reply_of(lead, {Within::string, introducer.ended_by_bell, eight_bit});
    }
}

// Returns what starts with ESC at bytes[0].
Start parse_escape(const unsigned char* bytes, std::size_t size, Follows follows) noexcept {
    if (size == 1) {
        return {follows == Follows::nothing ? ParsedInput{Parsed::key, kEscape, 1} : kNeedMore};
    }
    const unsigned char second = bytes[1];
    if (const catalogue::Introducer* introducer = introducer_of(second)) {
        return parse_introduced(*introducer, bytes, size, false, follows);
    }
    if (second == kEscape) {
        // Alt+Escape, or Alt with a key that is itself a sequence (ESC ESC [ A).
        if (size == 2) {
            return cut_short(2, follows);
        }
        const catalogue::Introducer* inner_introducer = introducer_of(bytes[2]);
        if (inner_introducer != nullptr && inner_introducer->form != catalogue::Form::string) {
            const Start inner =
                parse_introduced(*inner_introducer, bytes + 1, size - 1, false, follows);
            if (inner.found.what == Parsed::more_needed) {
                return {kNeedMore};
            }
            // Alt with a key; before a report or reply, whose ESC it is,
            // Escape, and the report after it.
            return {inner.found.what == Parsed::key
                        ? ParsedInput{Parsed::key, 0, inner.found.used + 1}
                        : ParsedInput{Parsed::key, kEscape, 1}};
        }
        return {{Parsed::key, 0, 2}};
    }
    // Alt with a character key.
    const ParsedInput inner = decode_character(bytes + 1, size - 1, follows != Follows::nothing);
    return {inner.what == Parsed::more_needed ? kNeedMore
                                              : ParsedInput{Parsed::key, 0, inner.used + 1}};
}

// Returns what the 8-bit form of introducer at bytes[0] begins: its sequence,
// read as the 7-bit form is, when the byte after it came with it and can go
// on a sequence; else the byte alone, a key with its own code.
Start parse_c1(const catalogue::Introducer& introducer, const unsigned char* bytes,
               std::size_t size, Follows follows) noexcept {
    const ParsedInput alone{Parsed::key, bytes[0], 1};
    if (size == 1) {
        return {follows == Follows::now ? kNeedMore : alone};
    }
    if (bytes[1] < 0x20 || bytes[1] > 0x7E) {
        return {alone};
    }
    return parse_introduced(introducer, bytes, size, true, follows);
}

// Returns what starts at bytes[0], outside any reply.
Start parse_start(const unsigned char* bytes, std::size_t size, Follows follows) noexcept {
    if (bytes[0] == kEscape) {
        return parse_escape(bytes, size, follows);
    }
    if (const catalogue::Introducer* introducer = c1_introducer_of(bytes[0])) {
        return parse_c1(*introducer, bytes, size, follows);
    }
    return {decode_character(bytes, size, follows != Follows::nothing)};
}

// Returns what all of bytes[0, size) are, in the middle of a reply or
// paste: a report that ends it when nothing follows, else a part of it.
constexpr ParsedInput all_of(std::size_t size, Follows follows) noexcept {
    return {follows == Follows::nothing ? Parsed::report : Parsed::reply_part, 0, size};
}

// Returns how far bytes[from, size) carry a control sequence's body: up to
// its final byte, or just before a byte that cannot belong to it.
ParsedInput follow_sequence(const unsigned char* bytes, std::size_t from, std::size_t size,
                            Follows follows) noexcept {
    for (std::size_t i = from; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x20 || byte > 0x7E) {
            return {Parsed::report, 0, i};
        }
        if (byte >= 0x40) {
            return {Parsed::report, 0, i + 1};
        }
    }
    return all_of(size, follows);
}

// Returns how far bytes[from, size) carry a string: up to its terminator ESC
// \, or BEL or the 8-bit terminator where state says they end it. An ESC
// with anything else after it ends the string and begins what follows; cut
// short after its ESC, the ESC was its end.
ParsedInput follow_string(const unsigned char* bytes, std::size_t from, std::size_t size,
                          State state, Follows follows) noexcept {
    constexpr unsigned char kBell = 0x07;
    constexpr unsigned char kEightBitTerminator =
        catalogue::kStringTerminator + catalogue::kEightBitOffset;
    for (std::size_t i = from; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == kEscape) {
            if (i + 1 < size) {
                const bool terminator = bytes[i + 1] == catalogue::kStringTerminator;
                return {Parsed::report, 0, terminator ? i + 2 : i};
            }
            return follows == Follows::nothing ? ParsedInput{Parsed::report, 0, i + 1}
                                               : ParsedInput{Parsed::reply_part, 0, i};
        }
        if ((byte == kBell && state.bell) || (byte == kEightBitTerminator && state.eight_bit)) {
            return {Parsed::report, 0, i + 1};
        }
    }
    return all_of(size, follows);
}

// The byte that introduces a control sequence after ESC, as the catalogue
// has it: the paste's markers are control sequences.
constexpr unsigned char csi_byte() noexcept {
    for (const catalogue::Introducer& introducer : catalogue::kIntroducers) {
        if (introducer.form == catalogue::Form::control_sequence) {
            return introducer.byte;
        }
    }
    return 0;
}

// Returns the length of the paste's closing marker, in the 8-bit form of
// its introducer or the 7-bit one.
constexpr std::size_t closing_marker_length(bool eight_bit) noexcept {
    return lead_of(eight_bit) + catalogue::kPasteEnds.size() + 1;
}

// Returns byte n of the paste's closing marker: its introducer (ESC [ or the
// 8-bit CSI), the parameters kPasteEnds and the final byte.
constexpr unsigned char closing_marker_byte(std::size_t n, bool eight_bit) noexcept {
    const std::size_t lead = lead_of(eight_bit);
    if (n < lead) {
        if (eight_bit) {
            return csi_byte() + catalogue::kEightBitOffset;
        }
        return n == 0 ? kEscape : csi_byte();
    }
    return n - lead < catalogue::kPasteEnds.size() ? catalogue::kPasteEnds[n - lead]
                                                   : catalogue::kPasteFinal;
}

// Returns how many bytes of the closing marker bytes[at, size) begin with:
// all of it, or fewer when the bytes end within it; 0 when they hold
// something else.
std::size_t closing_marker_at(const unsigned char* bytes, std::size_t at, std::size_t size,
                              bool eight_bit) noexcept {
    const std::size_t length = closing_marker_length(eight_bit);
    std::size_t n = 0;
    while (n < length && at + n < size) {
        if (bytes[at + n] != closing_marker_byte(n, eight_bit)) {
            return 0;
        }
        ++n;
    }
    return n;
}

// What the first step into a paste finds, and what the parser is in the
// middle of after it.
struct Step {
    ParsedInput found;
    Within next;
};

// Returns what bytes[from, size), right after a paste's opening marker, are:
// the paste's key, its first character with that character's code, after
// which the rest of the paste is to come; or the closing marker, an empty
// paste, which is none. With nothing more to come, the paste is taken as
// ended, and so is a closing marker cut short.
Step paste_key(const unsigned char* bytes, std::size_t from, std::size_t size, bool eight_bit,
               Follows follows) noexcept {
    const Step ended{{Parsed::report, 0, size}, Within::nothing};
    if (from == size) {
        return follows == Follows::nothing
                   ? ended
                   : Step{{Parsed::reply_part, 0, size}, Within::paste_opened};
    }
    const std::size_t closing = closing_marker_at(bytes, from, size, eight_bit);
    if (closing == closing_marker_length(eight_bit)) {
        return {{Parsed::report, 0, from + closing}, Within::nothing};  // an empty paste: no key
    }
    if (closing > 0) {
        return follows == Follows::nothing ? ended : Step{kNeedMore, Within::paste_opened};
    }
    const ParsedInput character =
        bytes[from] == kEscape
            ? ParsedInput{Parsed::key, kEscape, 1}
            : decode_character(bytes + from, size - from, follows != Follows::nothing);
    if (character.what == Parsed::more_needed) {
        return {kNeedMore, Within::paste_opened};
    }
    return {{Parsed::key, character.code, from + character.used}, Within::paste};
}

// Returns how far bytes[from, size) carry the rest of a paste after its key:
// to the end of its closing marker, read whole however long the paste. With
// nothing more to come, the paste is taken as ended, and so is a closing
// marker cut short.
ParsedInput follow_paste(const unsigned char* bytes, std::size_t from, std::size_t size,
                         bool eight_bit, Follows follows) noexcept {
    for (std::size_t i = from; i < size; ++i) {
        const std::size_t closing = closing_marker_at(bytes, i, size, eight_bit);
        if (closing == closing_marker_length(eight_bit)) {
            return {Parsed::report, 0, i + closing};
        }
        if (closing > 0) {
            // The bytes end within what may be the marker: hold them back.
            return all_of(follows == Follows::nothing ? size : i, follows);
        }
    }
    return all_of(size, follows);
}

// Returns the step through bytes[from, size) in the middle of what state
// says. A reply, or the rest of a paste, is ended by a report and goes on
// otherwise; the paste's first step says where it goes.
Step follow(State state, const unsigned char* bytes, std::size_t from, std::size_t size,
            Follows follows) noexcept {
    ParsedInput found{};
    switch (state.within) {
        case Within::paste_opened:
            return paste_key(bytes, from, size, state.eight_bit, follows);
        case Within::control_sequence:
            found = follow_sequence(bytes, from, size, follows);
            break;
        case Within::string:
            found = follow_string(bytes, from, size, state, follows);
            break;
        default:
            found = follow_paste(bytes, from, size, state.eight_bit, follows);
    }
    return {found, found.what == Parsed::report ? Within::nothing : state.within};
}

}  // namespace

ParsedInput InputParser::parse(const unsigned char* bytes, std::size_t size,
                               Follows follows) noexcept {
    std::size_t from = 0;
    if (state_.within == Within::nothing) {
        if (size == 0) {
            return kNeedMore;
        }
        const Start start = parse_start(bytes, size, follows);
        if (start.opens.within == Within::nothing) {
            return start.found;
        }
        state_ = start.opens;
        from = start.found.used;
    }
    const Step step = follow(state_, bytes, from, size, follows);
    // Needing more for what these bytes began, it begins again when they are
    // given again with more.
    const bool again = step.found.what == Parsed::more_needed && from > 0;
    if (again || step.next == Within::nothing) {
        state_ = kOutside;
    } else {
        state_.within = step.next;
    }
    return step.found;
}

KeyInBytes key_in(const unsigned char* bytes, std::size_t size) noexcept {
    InputParser parser;
    std::size_t at = 0;
    while (at < size) {
        const ParsedInput found = parser.parse(bytes + at, size - at, Follows::nothing);
        if (found.what == Parsed::key) {
            return {true, found.code};
        }
        at += found.used;
    }
    return {false, 0};
}

}  // namespace bubblesort
