// Terminal key sequences, as sent by the terminals we know, and their PC keys.
//
// ESC [ params final    CSI: cursor keys (A-D H F), F1-F4 (P-S), Shift+Tab (Z),
//                       the ~ keys (1-6 editing, 11-34 function keys); xterm adds
//                       the modifier as a second parameter (2 Shift, 3 Alt, 5 Ctrl),
//                       rxvt changes the final instead (^ Ctrl, $ Shift, @ both).
// ESC O final           SS3: cursor keys, F1-F4 and keypad Enter (M) of the
//                       application modes.
// ESC [ code ; mods u   kitty's keys (CSI u): Escape, Enter, Tab, Backspace,
//                       the keypad and any key with Ctrl or Alt.
// ESC [ [ A-E           F1-F5 of the Linux console.
// ESC ] P _ ^ ...       OSC, DCS, APC, PM strings, up to BEL or ESC \ (dropped).
// ESC key               Alt+key.
// The decoder never guesses at a partial sequence: it waits for the rest, and only
// the escape timeout decides that a lone ESC was the Escape key (or that ESC O, ESC P
// were Alt+O, Alt+P, and ESC ], ESC _, ESC ^ keys the PC lacks rather than the start
// of a string). What each key gives with its modifiers is the PC's rule, bios_key.
#include "frontend/terminal/key_decoder.h"

#include <array>
#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "console/utf8.h"

namespace quimble {

namespace {

constexpr char esc = '\x1b';
constexpr std::string_view paste_end = "\x1b[201~";

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 and up Super, Hyper,
// Meta, Caps Lock, Num Lock). Keys with Super, Hyper or Meta have no PC meaning.
std::optional<KeyModifiers> modifiers_of(int parameter, bool alt_prefix) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    if ((bits & (8 | 16 | 32)) != 0) {
        return std::nullopt;
    }
    return KeyModifiers{(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0 || alt_prefix};
}

std::optional<KeyEvent> function_key(int n, KeyModifiers mods) {
    return bios_key(pc_function_key(n), mods);
}

struct Parameters {
    std::array<int, 4> values{};
    std::array<int, 4> second{};  // each one's second ':' sub-parameter (kitty's event type)
    int count = 0;
    bool valid = true;  // digits, ';' and ':' sub-parameters only
};

Parameters parse_parameters(std::string_view text) {
    Parameters p;
    if (text.empty()) {
        return p;
    }
    p.count = 1;
    int sub = 0;
    for (char c : text) {
        if (c == ';') {
            if (p.count == static_cast<int>(p.values.size())) {
                p.valid = false;
                return p;
            }
            ++p.count;
            sub = 0;
        } else if (c == ':') {
            ++sub;
        } else if (c >= '0' && c <= '9') {
            if (sub <= 1) {
                int& v = sub == 0 ? p.values[p.count - 1] : p.second[p.count - 1];
                v = v > 99999 ? v : v * 10 + (c - '0');
            }
        } else {
            p.valid = false;  // private markers: mouse and other reports
            return p;
        }
    }
    return p;
}

std::optional<PcKey> cursor_letter(char final) {
    switch (final) {
        case 'A':
            return PcKey::up;
        case 'B':
            return PcKey::down;
        case 'C':
            return PcKey::right;
        case 'D':
            return PcKey::left;
        case 'H':
            return PcKey::home;
        case 'F':
            return PcKey::end;
        default:
            return std::nullopt;
    }
}

// rxvt's shifted (CSI) and controlled (SS3) arrows: a b c d.
std::optional<PcKey> rxvt_arrow(char final) {
    switch (final) {
        case 'a':
            return PcKey::up;
        case 'b':
            return PcKey::down;
        case 'c':
            return PcKey::right;
        case 'd':
            return PcKey::left;
        default:
            return std::nullopt;
    }
}

// The keys of the ~ family: editing keys 1-8, function keys 11-34.
struct TildeKey {
    std::optional<PcKey> cursor;
    int function = 0;
    bool shifted = false;  // a number that means Shift+Fn by itself
};

TildeKey tilde_key(int number, KeyDecoder::Flavour flavour) {
    switch (number) {
        case 1:
        case 7:
            return {PcKey::home};
        case 2:
            return {PcKey::insert};
        case 3:
            return {PcKey::del};
        case 4:
        case 8:
            return {PcKey::end};
        case 5:
            return {PcKey::page_up};
        case 6:
            return {PcKey::page_down};
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return {std::nullopt, number - 10};
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return {std::nullopt, number - 11};
        case 23:
        case 24:
            return {std::nullopt, number - 12};
        default:
            break;
    }
    // F13-F20 of the VT220 numbering, which these terminals send for shifted keys.
    static constexpr std::array<int, 8> vt220_f13_f20 = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int k = 0; k < 8; ++k) {
        if (vt220_f13_f20[k] == number) {
            const int first = flavour == KeyDecoder::Flavour::linux_console ? 1 : 3;
            return {std::nullopt, first + k, true};
        }
    }
    return {};
}

// kitty's key numbers: its Escape, Enter, Tab and Backspace, the keypad's keys
// (57399 on), and any other key by the character it types without Shift.
std::optional<KeyEvent> kitty_key(int code, KeyModifiers mods) {
    switch (code) {
        case 27:
            return bios_key(PcKey::escape, mods);
        case 13:
            return bios_key(PcKey::enter, mods);
        case 9:
            return bios_key(PcKey::tab, mods);
        case 8:
        case 127:
            return bios_key(PcKey::backspace, mods);
        case 57414:
            return bios_key(PcKey::enter, mods);
        default:
            break;
    }
    if (code >= 57399 && code <= 57416) {
        // Keypad digits and signs type their characters; with Ctrl or Alt the PC has
        // nothing for them the game sees.
        static constexpr std::string_view signs = "0123456789./*-+\r=,";
        if (mods.ctrl || mods.alt) return std::nullopt;
        return KeyEvent::character(static_cast<std::uint8_t>(signs[code - 57399]));
    }
    static constexpr PcKey keypad_editing[] = {
        PcKey::left,      PcKey::right, PcKey::up,  PcKey::down,   PcKey::page_up,
        PcKey::page_down, PcKey::home,  PcKey::end, PcKey::insert, PcKey::del};
    if (code >= 57417 && code <= 57426) {
        return bios_key(keypad_editing[code - 57417], mods);
    }
    if (code >= 0x20 && code < 0x7F) {
        return bios_key(static_cast<char>(code), mods);
    }
    return std::nullopt;  // F13 and up, media and modifier keys: not on the PC
}

// The key each terminfo capability names.
std::optional<KeyEvent> capability_key(std::string_view name) {
    static constexpr std::pair<std::string_view, PcKey> named[] = {
        {"kdch1", PcKey::del},    {"kbs", PcKey::backspace}, {"kent", PcKey::enter},
        {"kcuu1", PcKey::up},     {"kcud1", PcKey::down},    {"kcub1", PcKey::left},
        {"kcuf1", PcKey::right},  {"khome", PcKey::home},    {"kend", PcKey::end},
        {"kich1", PcKey::insert}, {"kpp", PcKey::page_up},   {"knp", PcKey::page_down},
    };
    for (const auto& [capability, key] : named) {
        if (name == capability) return bios_key(key, {});
    }
    for (int n = 1; n <= 12; ++n) {
        if (name == "kf" + std::to_string(n)) return bios_key(pc_function_key(n), {});
    }
    return std::nullopt;
}

// Where the final byte of a CSI sequence with its parameters from `body` lies, or
// s.size() while it has not come; `params_end` is where the parameters end. rxvt's '$'
// ends a sequence.
std::size_t csi_final_at(std::string_view s, std::size_t body, std::size_t& params_end) {
    std::size_t j = body;
    while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) {
        ++j;
    }
    params_end = j;
    // A '$' past the length bound is read as the long sequence's skip reads it.
    if (!(j < s.size() && s[j] == '$' && j <= KeyDecoder::longest_csi)) {
        // Intermediates; a parameter byte among them makes the sequence malformed, yet
        // it runs on to its final byte, as terminals read it and as the skip does.
        while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x3F) {
            ++j;
        }
    }
    return j;
}

// The PC key of a well-formed CSI sequence without intermediates, if it is one.
std::optional<KeyEvent> csi_key(char final, const Parameters& p, KeyModifiers mods,
                                KeyDecoder::Flavour flavour) {
    using Flavour = KeyDecoder::Flavour;
    if (const auto cursor = cursor_letter(final)) {
        return bios_key(*cursor, mods);
    }
    if (final == 'P' && p.count == 0 && flavour == Flavour::st) {
        return bios_key(PcKey::del, mods);
    }
    if (final >= 'P' && final <= 'S') {
        return function_key(final - 'P' + 1, mods);
    }
    if (const auto arrow = rxvt_arrow(final)) {
        return bios_key(*arrow, mods);
    }
    if (final == 'Z') {
        return bios_key(PcKey::tab, {true, mods.ctrl, mods.alt});
    }
    if (final == 'u') {
        return kitty_key(p.values[0], mods);
    }
    if (final == 'h' && p.count == 1 && p.values[0] == 4 && flavour == Flavour::st) {
        return bios_key(PcKey::insert, mods);  // st's Insert in normal keypad mode
    }
    if (final == '~' || final == '^' || final == '$' || final == '@') {
        mods.ctrl = mods.ctrl || final == '^' || final == '@';
        mods.shift = mods.shift || final == '$' || final == '@';
        const TildeKey t = tilde_key(p.values[0], flavour);
        mods.shift = mods.shift || t.shifted;
        if (t.cursor) {
            return bios_key(*t.cursor, mods);
        }
        if (t.function != 0) {
            return function_key(t.function, mods);
        }
    }
    return std::nullopt;
}

}  // namespace

void KeyDecoder::use_terminal_keys(const std::map<std::string, std::string>& by_capability) {
    for (const auto& [name, bytes] : by_capability) {
        // Only sequences: a terminal's single bytes (BS or DEL for Backspace) are read
        // the same whatever its entry says.
        if (bytes.size() < 2 || bytes[0] != esc) continue;
        if (const auto key = capability_key(name)) terminal_keys_.emplace_back(bytes, *key);
    }
}

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes, Duration now) {
    std::vector<KeyEvent> out = advance(now);
    const std::size_t old_bytes = pending_.size();
    pending_.append(bytes);
    now_ = now;
    if (in_paste_ && !bytes.empty()) paste_last_ = now;
    if (decode(false, out) >= old_bytes) {
        pending_since_ = now;  // what is left arrived now
    }
    return out;
}

std::vector<KeyEvent> KeyDecoder::advance(Duration now) {
    std::vector<KeyEvent> out;
    now_ = now;
    if (in_paste_ && now >= paste_given_up_at()) {
        in_paste_ = false;  // and what was kept of it, a part of an end marker perhaps
        pending_.clear();
        timed_ = false;
    }
    if (timed_ && !pending_.empty() && now >= pending_since_ + escape_timeout) {
        decode(true, out);
    }
    return out;
}

std::optional<Duration> KeyDecoder::wake_at() const {
    if (in_paste_) {
        return paste_given_up_at();
    }
    if (!timed_ || pending_.empty()) {
        return std::nullopt;
    }
    return pending_since_ + escape_timeout;
}

std::size_t KeyDecoder::decode(bool settle, std::vector<KeyEvent>& out) {
    std::size_t at = 0;
    timed_ = false;
    while (at < pending_.size()) {
        const std::size_t used = decode_one(std::string_view(pending_).substr(at), settle, out);
        if (used == 0) {
            break;
        }
        at += used;
    }
    pending_.erase(0, at);
    return at;
}

std::size_t KeyDecoder::decode_one(std::string_view s, bool settle, std::vector<KeyEvent>& out) {
    if (in_paste_) {
        return skip_paste(s);
    }
    // What ends a string or an overlong sequence without being part of it is decoded below.
    if (in_long_csi_) {
        if (const std::size_t used = skip_long_csi(s); used > 0) {
            return used;
        }
    }
    if (in_string_) {
        if (const std::size_t used = skip_string(s); used > 0 || in_string_) {
            return used;
        }
    }
    const auto c = static_cast<unsigned char>(s[0]);
    const bool after_cr = after_cr_;
    after_cr_ = c == '\r';
    if (c == 0x1B) {
        return decode_escape(s, settle, out);
    }
    if (c >= 0x80) {
        return decode_utf8(s, settle, out);
    }
    if (c == '\n') {
        if (!after_cr) {
            out.push_back(KeyEvent::character(13));
        }
    } else if (c == 0x7F) {
        out.push_back(KeyEvent::character(8));
    } else if (c == 0) {
        out.push_back(KeyEvent::special(scan_code::ctrl_2));  // Ctrl+2 (and Ctrl+Space)
    } else {
        out.push_back(KeyEvent::character(c));
    }
    return 1;
}

// ESC: the Escape key, the Alt prefix, or the start of a sequence or string.
std::size_t KeyDecoder::decode_escape(std::string_view s, bool settle, std::vector<KeyEvent>& out) {
    if (const std::size_t used = decode_terminal_key(s, out)) {
        return used;
    }
    const std::size_t size = s.size();
    if (size == 1) {
        if (!settle) {
            return wait(true);
        }
        out.push_back(KeyEvent::character(27));
        return 1;
    }
    // ESC ESC [ and ESC ESC O: rxvt's Alt+key. ESC ESC otherwise: two Escapes.
    if (s[1] == esc) {
        if (size == 2 && !settle) {
            return wait(true);
        }
        if (size == 2 || (s[2] != '[' && s[2] != 'O')) {
            out.push_back(KeyEvent::character(27));
            return 1;
        }
        return s[2] == '[' ? decode_csi(s, 3, true, out) : decode_ss3(s, 3, true, settle, out);
    }
    switch (s[1]) {
        case '[':
            return decode_csi(s, 2, false, out);
        case 'O':
            return decode_ss3(s, 2, false, settle, out);
        // A string is begun only when more follows at once: alone, these are Alt+P and
        // Alt+], Alt+_, Alt+^ typed by hand, which must not swallow the keys after them.
        case 'P':  // DCS
        case ']':  // OSC
        case '_':  // APC
        case '^':  // PM
            if (size == 2) return settle ? decode_alt_key(s, settle, out) : wait(true);
            in_string_ = true;
            return 2;
        default:
            return decode_alt_key(s, settle, out);
    }
}

// A key string from the terminal's terminfo entry, whole at the front of `s`.
std::size_t KeyDecoder::decode_terminal_key(std::string_view s, std::vector<KeyEvent>& out) const {
    for (const auto& [bytes, key] : terminal_keys_) {
        if (s.starts_with(bytes)) {
            out.push_back(key);
            return bytes.size();
        }
    }
    return 0;
}

// ESC and a key: Alt+letter, Alt+digit, Alt+- and Alt+= are PC keys, others are not.
std::size_t KeyDecoder::decode_alt_key(std::string_view s, bool settle,
                                       std::vector<KeyEvent>& out) {
    const char k = s[1];
    if (static_cast<unsigned char>(k) >= 0x80) {
        std::vector<KeyEvent> dropped;
        const std::size_t n = decode_utf8(s.substr(1), settle, dropped);
        return n == 0 ? 0 : 1 + n;
    }
    if (k > 0x20 && k < 0x7F) {
        const bool upper = k >= 'A' && k <= 'Z';
        if (auto e = bios_key(upper ? static_cast<char>(k - 'A' + 'a') : k, {upper, false, true})) {
            out.push_back(*e);
        }
    }
    return 2;
}

// ESC O final: cursor keys, F1-F4 and keypad Enter of the application modes, rxvt's
// Ctrl+arrows. ESC O alone for the escape timeout is Alt+O.
std::size_t KeyDecoder::decode_ss3(std::string_view s, std::size_t body, bool alt, bool settle,
                                   std::vector<KeyEvent>& out) {
    std::size_t j = body;
    while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) {
        ++j;
    }
    if (j == s.size()) {
        if (!settle) return wait(true);
        if (j == body && !alt) out.push_back(KeyEvent::special(scan_code::alt_letter('O')));
        return s.size();
    }
    const char final = s[j];
    if (!(final >= 0x40 && final <= 0x7E)) {
        return j;  // broken off by a control byte: drop what came before it
    }
    const Parameters p = parse_parameters(s.substr(body, j - body));
    // Modifiers come as ESC O 5 P or ESC O 1;5 P.
    const auto mods = modifiers_of(p.count >= 2 ? p.values[1] : p.values[0], alt);
    std::optional<KeyEvent> key;
    if (!p.valid || !mods) {
        // Nothing a key sends.
    } else if (const auto cursor = cursor_letter(final)) {
        key = bios_key(*cursor, *mods);
    } else if (final >= 'P' && final <= 'S') {
        key = function_key(final - 'P' + 1, *mods);
    } else if (final == 'M') {
        key = bios_key(PcKey::enter, *mods);
    } else if (const auto arrow = rxvt_arrow(final)) {
        key = bios_key(*arrow, {mods->shift, true, mods->alt});
    }
    if (key) out.push_back(*key);
    return j + 1;
}

// ESC [ ... final: everything else terminals send, each number and letter read here.
std::size_t KeyDecoder::decode_csi(std::string_view s, std::size_t body, bool alt,
                                   std::vector<KeyEvent>& out) {
    const std::size_t size = s.size();
    if (size == body) {
        return wait(false);
    }
    // The Linux console's F1-F5, and the X10 mouse report with its three raw bytes
    // (st's Ctrl+Delete is CSI M alone).
    if (s[body] == '[') {
        if (size < body + 2) {
            return wait(false);
        }
        const char k = s[body + 1];
        if (k >= 'A' && k <= 'E') {
            out.push_back(*function_key(k - 'A' + 1, {false, false, alt}));
        }
        return body + 2;
    }
    if (s[body] == 'M' && flavour_ != Flavour::st) {
        return size < body + 4 ? wait(false) : body + 4;
    }

    // Parameters, then intermediates, then the final byte.
    std::size_t params_end = body;
    const std::size_t j = csi_final_at(s, body, params_end);
    if (j == size) {
        if (size > longest_csi) {
            in_long_csi_ = true;
            return size;
        }
        return wait(false);
    }
    const char final = s[j];
    if (!(final >= 0x40 && final <= 0x7E) && final != '$') {
        return j;  // broken off by a control byte: drop what came before it
    }
    const std::size_t used = j + 1;
    if (j > longest_csi) {
        return used;  // too long for a key, however fast it came
    }
    if (j != params_end && final != '$') {
        return used;  // intermediates: nothing a key sends
    }
    const Parameters p = parse_parameters(s.substr(body, params_end - body));
    if (!p.valid) {
        return used;
    }
    if (final == '~' && p.values[0] == 200) {
        in_paste_ = true;
        paste_began_ = paste_last_ = now_;
        return used;
    }
    const auto mods = modifiers_of(p.count >= 2 ? p.values[1] : 1, alt);
    if (!mods || p.second[1] == 3) {
        return used;  // a key with Super, Hyper or Meta, or kitty's report of a release
    }
    if (const auto key = csi_key(final, p, *mods, flavour_)) out.push_back(*key);
    return used;
}

// A character typed beyond ASCII: its code page 437 byte if it has one there.
std::size_t KeyDecoder::decode_utf8(std::string_view s, bool settle, std::vector<KeyEvent>& out) {
    const Utf8Read read = read_utf8(s);
    if (read.cut_off) {
        return settle ? s.size() : wait(true);
    }
    // Only the upper half: the pictures of the control codes are not typed characters.
    if (const auto byte = read.code_point ? cp437_byte(*read.code_point) : std::nullopt;
        byte && *byte >= 0x80) {
        out.push_back(KeyEvent::character(*byte));
    }
    return read.length;
}

// Pasted text is not typing: everything up to the first end marker goes, however
// long the paste takes to arrive, unless it has gone on past paste_patience and then
// stopped (advance gives it up).
std::size_t KeyDecoder::skip_paste(std::string_view s) {
    if (const auto end = s.find(paste_end); end != std::string_view::npos) {
        in_paste_ = false;
        return end + paste_end.size();
    }
    // Keep a tail that may be the start of the end marker.
    const std::size_t tail_start = s.size() > paste_end.size() ? s.size() - paste_end.size() : 0;
    const std::size_t last_esc = s.rfind(esc);
    if (last_esc != std::string_view::npos && last_esc >= tail_start) {
        return last_esc == 0 ? wait(false) : last_esc;
    }
    return s.size();
}

// A terminal string ends at BEL or ST (ESC \); an ESC followed by anything else ends
// it too and begins what it begins.
std::size_t KeyDecoder::skip_string(std::string_view s) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '\a') {
            in_string_ = false;
            return k + 1;
        }
        if (s[k] == esc) {
            if (k + 1 == s.size()) {
                return k == 0 ? wait(false) : k;
            }
            in_string_ = false;
            return s[k + 1] == '\\' ? k + 2 : k;
        }
    }
    return s.size();
}

// The rest of a CSI sequence too long to be a key: up to its final byte, or to a
// control byte that breaks it off.
std::size_t KeyDecoder::skip_long_csi(std::string_view s) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        const auto c = static_cast<unsigned char>(s[k]);
        if (c < 0x20 || c > 0x3F) {
            in_long_csi_ = false;
            return c >= 0x40 && c <= 0x7E ? k + 1 : k;
        }
    }
    return s.size();
}

}  // namespace quimble
