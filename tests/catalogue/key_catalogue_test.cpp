// Every key string of the terminfo catalogue (the system's database, as
// infocmp shows it) given to the key reader alone and with a key 40 ms after
// it: each must be one key of its own length, with the code the manual gives,
// or be of a form the manual names, doing what it says of that form. For the
// terminal types in wide use only three such forms may occur; for the rest of
// the catalogue the forms are counted and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "console/input_parser.hpp"
#include "console/key_reader.hpp"
#include "timed_key_source.hpp"

namespace bubblesort {
namespace {

using testing::Arrival;
using testing::TimedKeySource;

// Returns what command writes on its standard output, and whether it ended
// with status 0.
bool output_of(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        output.append(chunk.data(), got);
    }
    return pclose(pipe) == 0;
}

// Returns the bytes a terminfo string value stands for: \E, ^X, \0 (NUL,
// which terminfo keeps as \200), three octal digits and the other escapes.
std::string decoded(const std::string& value) {
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '^' && i + 1 < value.size()) {
            const char next = value[++i];
            bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1F);
        } else if (c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            const auto octal = [](char digit) { return digit >= '0' && digit <= '7'; };
            if (octal(next) && i + 2 < value.size() && octal(value[i + 1]) && octal(value[i + 2])) {
                const int code =
                    (next - '0') * 64 + (value[i + 1] - '0') * 8 + (value[i + 2] - '0');
                bytes += code == 0200 ? '\0' : static_cast<char>(code);
                i += 2;
                continue;
            }
            switch (next) {
                case 'E':
                case 'e':
                    bytes += '\x1b';
                    break;
                case 'n':
                case 'l':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                case 's':
                    bytes += ' ';
                    break;
                case 'a':
                    bytes += '\a';
                    break;
                case '0':
                    bytes += '\0';
                    break;
                default:
                    bytes += next;
                    break;  // \^ \\ \, \:
            }
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// A key string of a terminal type: the capability that holds it, and its bytes.
struct CatalogueKey {
    std::string type;
    std::string capability;
    std::string bytes;
};

// Returns the key strings of the terminal type (capabilities whose names
// begin with k, the extended ones too), or none when infocmp fails.
std::vector<CatalogueKey> keys_of(const std::string& type, bool& found) {
    std::string text;
    found = output_of("infocmp -1 -x '" + type + "' 2>/dev/null", text);
    std::vector<CatalogueKey> keys;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() < 3 || line[0] != '\t' || line[1] != 'k') {
            continue;
        }
        line = line.substr(1);
        if (line.back() == ',') {
            line.pop_back();
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;  // a key capability that is a flag or a number
        }
        keys.push_back({type, line.substr(0, equals), decoded(line.substr(equals + 1))});
    }
    return keys;
}

// Returns every terminal type of the database, as toe lists them.
std::vector<std::string> terminal_types() {
    std::string text;
    if (!output_of("toe -a 2>/dev/null", text)) {
        return {};
    }
    std::set<std::string> types;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t name_end = line.find_first_of(" \t");
        if (name_end > 0 && line.rfind("-->", 0) != 0) {
            types.insert(line.substr(0, name_end));
        }
    }
    return {types.begin(), types.end()};
}

// The families of terminal types in wide use: each name, and every type
// named after it with -, + or . (xterm-256color, xterm+pcc3, screen.xterm).
const std::vector<std::string> kWideUse = {
    "xterm",  "rxvt",   "Eterm",  "screen",    "tmux",       "linux",   "cons25",
    "pccon",  "wsvt25", "teken",  "bsdos-pc",  "vte",        "gnome",   "konsole",
    "putty",  "st",     "kitty",  "alacritty", "foot",       "iTerm",   "iTerm2",
    "iterm2", "nsterm", "mintty", "sun",       "xterms-sun", "scoansi",
};

// The types of those families that emulate terminals of another kind, long
// out of use: VT52 (ESC ? and a letter for the keypad) and HP's (ESC and a
// letter, ESC P among them).
const std::set<std::string> kEmulations = {"xterm-vt52", "xterm-hp"};

// Returns whether type belongs to a family in wide use.
bool in_wide_use(const std::string& type) {
    return kEmulations.count(type) == 0 &&
           std::any_of(kWideUse.begin(), kWideUse.end(), [&](const std::string& family) {
               return type == family ||
                      (type.size() > family.size() && type.rfind(family, 0) == 0 &&
                       std::string("-+.").find(type[family.size()]) != std::string::npos);
           });
}

// The key typed after a key string, and when; the input ends long after.
constexpr char kKeyAfter = 'q';
constexpr int kKeyAfterMs = 40;
constexpr int kEndMs = 60000;

// What one key wait makes of the string.
struct Wait {
    int code;
    std::size_t consumed;
    std::string unread;
};

// Returns what one key wait makes of the bytes at 0 ms, alone or with the
// key after them.
Wait wait_for(const std::string& bytes, bool key_after) {
    std::vector<Arrival> arrivals = {{0, bytes}};
    if (key_after) {
        arrivals.push_back({kKeyAfterMs, std::string(1, kKeyAfter)});
    }
    TimedKeySource source(arrivals, kEndMs);
    const KeyRead read = read_key_press(source);
    return {read.code, read.consumed, source.unread()};
}

// The code the manual gives a key of these bytes: a byte its own (Backspace
// 8 as DEL), a sequence 0.
int code_of(const std::string& bytes) {
    if (bytes.size() > 1) {
        return 0;
    }
    const auto byte = static_cast<unsigned char>(bytes[0]);
    return byte == 0x7F ? 8 : byte;
}

// What a key string is, as the manual names it.
enum class Form : std::uint8_t {
    own_key,            // one key of its own length, with its code
    mouse_or_focus,     // exactly a mouse or focus report's form: passed over
    lone_control_byte,  // a control byte, a key alone; the rest left for the shell
    private_marker,     // ESC [ and < = > ?, a reply's form: passed over
    intermediate,       // an intermediate byte, a reply's form, whole or cut short: passed over
    introducer_alone,   // a string's introducer alone: Alt with it, a key after it read with it
    unfinished,         // a key's sequence cut short: a key alone, and a key after it its end
    key_then_more,      // a shorter key, the rest left for the shell
    broken,             // not what its form says: the manual's rule broken
    other,              // none of the above
};

const std::map<Form, const char*> kFormNames = {
    {Form::own_key, "one key of its own length"},
    {Form::mouse_or_focus, "a mouse or focus report's form"},
    {Form::lone_control_byte, "a lone control byte, then more"},
    {Form::private_marker, "a private marker's form (a reply's)"},
    {Form::intermediate, "an intermediate byte's form (a reply's), whole or cut short"},
    {Form::introducer_alone, "a string's introducer alone"},
    {Form::unfinished, "a key's sequence cut short"},
    {Form::key_then_more, "a shorter key, then more"},
    {Form::broken, "against the manual's rule for its form"},
    {Form::other, "none of the named forms"},
};

// Returns whether the bytes are a CSI, in its 7- or 8-bit form, whose body
// (after the introducer) passes test.
template <typename Test>
bool csi_with(const std::string& bytes, Test test) {
    if (bytes.rfind("\x1b[", 0) == 0) {
        return test(bytes.substr(2));
    }
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x9B) {
        return test(bytes.substr(1));
    }
    return false;
}

// Returns whether byte, after ESC, is the introducer of a string.
bool begins_a_string(char byte) {
    return std::any_of(catalogue::kIntroducers.begin(), catalogue::kIntroducers.end(),
                       [&](const catalogue::Introducer& introducer) {
                           return introducer.byte == static_cast<unsigned char>(byte) &&
                                  introducer.form == catalogue::Form::string;
                       });
}

// Returns what the key string is, by its form and by what the key reader
// does with it alone and with a key after it.
Form form_of(const std::string& bytes) {
    const Wait alone = wait_for(bytes, false);
    const Wait followed = wait_for(bytes, true);
    const std::string key_after(1, kKeyAfter);
    if (alone.code == code_of(bytes) && alone.consumed == bytes.size() &&
        followed.code == alone.code && followed.consumed == bytes.size() &&
        followed.unread == key_after) {
        return Form::own_key;
    }
    const bool passed_over = alone.code == kNoInput && alone.consumed == bytes.size();
    const auto body_is = [&](const char* text) {
        return csi_with(bytes, [&](const std::string& body) { return body == text; });
    };
    // Focus in and out, the SGR and oldest mouse reports' starts, and SCO-mode
    // xterm's mouse report.
    if (body_is("I") || body_is("O") || body_is("<") || body_is("M") || body_is(">M")) {
        return passed_over || alone.code == 0 ? Form::mouse_or_focus : Form::broken;
    }
    if (csi_with(bytes, [](const std::string& body) {
            return !body.empty() && body[0] >= '<' && body[0] <= '?';
        })) {
        return passed_over ? Form::private_marker : Form::broken;
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() > 1 && first < 0x20 && first != 0x1B) {
        const bool alone_key = alone.code == first && alone.consumed == 1 &&
                               followed.code == first && followed.consumed == 1;
        return alone_key ? Form::lone_control_byte : Form::broken;
    }
    // An intermediate byte (rxvt's $ after digits aside), then a final byte
    // or nothing more.
    if (csi_with(bytes, [](const std::string& body) {
            const std::size_t last = body.find_first_not_of("0123456789:;<=>?");
            return last != std::string::npos && body[last] >= 0x20 && body[last] < 0x30 &&
                   body[last] != '$' && body.back() >= 0x20 && body.back() <= 0x7E;
        })) {
        return passed_over ? Form::intermediate : Form::broken;
    }
    if (bytes.size() == 2 && first == 0x1B && begins_a_string(bytes[1])) {
        const bool alt = alone.code == 0 && alone.consumed == 2 && followed.unread.empty();
        return alt ? Form::introducer_alone : Form::broken;
    }
    if (csi_with(bytes, [](const std::string& body) {
            return std::all_of(body.begin(), body.end(),
                               [](char byte) { return byte >= 0x20 && byte < 0x40; });
        })) {
        const bool cut = alone.code == 0 && alone.consumed == bytes.size() &&
                         followed.consumed == bytes.size() + 1;
        return cut ? Form::unfinished : Form::broken;
    }
    if (alone.code != kNoInput && alone.consumed < bytes.size() &&
        followed.consumed == alone.consumed) {
        return Form::key_then_more;
    }
    return Form::other;
}

struct Catalogue {
    std::vector<std::string> types;
    std::vector<std::string> missing;  // types infocmp could not show
    std::vector<CatalogueKey> keys;
};

// Reads every type's keys, a few types at a time.
Catalogue read_catalogue() {
    Catalogue catalogue;
    catalogue.types = terminal_types();
    std::vector<std::vector<CatalogueKey>> keys(catalogue.types.size());
    std::vector<char> found(catalogue.types.size(), 0);
    std::atomic<std::size_t> next{0};
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < catalogue.types.size(); i = next++) {
                bool ok = false;
                keys[i] = keys_of(catalogue.types[i], ok);
                found[i] = ok ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (found[i] == 0) {
            catalogue.missing.push_back(catalogue.types[i]);
        }
        catalogue.keys.insert(catalogue.keys.end(), keys[i].begin(), keys[i].end());
    }
    return catalogue;
}

// Returns the bytes written out, control bytes as \xNN and ESC as \E.
std::string shown(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1B) {
            text += "\\E";
        } else if (byte < 0x20 || byte >= 0x7F) {
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
            text += hex.data();
        } else {
            text += c;
        }
    }
    return text;
}

// The forms each string of the wide-use types may have.
const std::set<Form> kWideUseForms = {Form::own_key, Form::mouse_or_focus, Form::lone_control_byte,
                                      Form::private_marker};

TEST(KeyCatalogue, EveryKeyOfTheTerminalsInWideUseIsOneKeyOrANamedException) {
    const Catalogue catalogue = read_catalogue();
    ASSERT_GE(catalogue.types.size(), 1000U)
        << "the terminfo database is missing or small: install ncurses-term and ncurses-bin "
           "(scripts/packages lists them), which give toe, infocmp and the catalogue";
    EXPECT_TRUE(catalogue.missing.empty())
        << catalogue.missing.size() << " types infocmp could not show, such as "
        << catalogue.missing.front();
    for (const std::string& family : kWideUse) {
        EXPECT_TRUE(std::find(catalogue.types.begin(), catalogue.types.end(), family) !=
                        catalogue.types.end() ||
                    std::any_of(catalogue.types.begin(), catalogue.types.end(),
                                [&](const std::string& type) {
                                    return in_wide_use(type) && type.rfind(family, 0) == 0;
                                }))
            << "no terminal type of the family " << family << " in the database";
    }

    // Each distinct string once, with the types that send it.
    std::map<std::string, std::vector<const CatalogueKey*>> senders;
    for (const CatalogueKey& key : catalogue.keys) {
        senders[key.bytes].push_back(&key);
    }
    std::map<Form, std::size_t> wide_forms;
    std::map<Form, std::size_t> rest_forms;
    std::map<Form, std::string> rest_examples;
    std::map<Form, std::string> wide_exceptions;
    std::size_t wide_strings = 0;
    for (const auto& [bytes, keys] : senders) {
        if (bytes.empty()) {
            continue;
        }
        const Form form = form_of(bytes);
        const auto wide = std::find_if(keys.begin(), keys.end(), [](const CatalogueKey* key) {
            return in_wide_use(key->type);
        });
        if (wide != keys.end()) {
            ++wide_strings;
            ++wide_forms[form];
            if (form != Form::own_key) {
                wide_exceptions[form] += " " + shown(bytes) + " (" + (*wide)->type + ")";
            }
            const bool only_pcc3 =
                std::all_of(keys.begin(), keys.end(), [](const CatalogueKey* key) {
                    return !in_wide_use(key->type) || key->type == "xterm+pcc3";
                });
            EXPECT_TRUE(form != Form::private_marker || only_pcc3)
                << shown(bytes) << " of " << (*wide)->type
                << ": a private marker's form outside xterm+pcc3";
            EXPECT_TRUE(kWideUseForms.count(form) == 1)
                << shown(bytes) << " (" << (*wide)->capability << " of " << (*wide)->type << ") is "
                << kFormNames.at(form);
        } else {
            ++rest_forms[form];
            if (rest_examples[form].size() < 200) {
                rest_examples[form] += " " + shown(bytes) + " (" + keys[0]->type + ")";
            }
        }
        EXPECT_NE(form, Form::broken) << shown(bytes) << " (" << keys[0]->capability << " of "
                                      << keys[0]->type << ") does not do what its form does";
    }
    std::printf("%zu terminal types, %zu distinct key strings; %zu of types in wide use:\n",
                catalogue.types.size(), senders.size(), wide_strings);
    for (const auto& [form, count] : wide_forms) {
        std::printf("  %5zu %s:%s\n", count, kFormNames.at(form), wide_exceptions[form].c_str());
    }
    std::printf("the rest of the catalogue:\n");
    for (const auto& [form, count] : rest_forms) {
        std::printf("  %5zu %s:%s\n", count, kFormNames.at(form),
                    form == Form::own_key ? "" : rest_examples[form].c_str());
    }
    EXPECT_GT(wide_forms[Form::own_key], 500U) << "far fewer strings than the catalogue holds";
}

}  // namespace
}  // namespace bubblesort
