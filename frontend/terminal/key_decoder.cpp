// Terminal key sequences, as sent by the terminals we know, and their PC keys.
//
// ESC [ params final    CSI: cursor keys (A-D H F), F1-F4 (P-S), Shift+Tab (Z),
//                       the ~ keys (1-6 editing, 11-34 function keys); xterm adds
//                       the modifier as a second parameter (2 Shift, 3 Alt, 5 Ctrl),
//                       rxvt changes the final instead (^ Ctrl, $ Shift, @ both).
// ESC O final           SS3: cursor keys and F1-F4 of the application modes.
// ESC [ [ A-E           F1-F5 of the Linux console.
// ESC key               Alt+key.
// The decoder never guesses at a partial sequence: it waits for the rest, and only
// the escape timeout decides that a lone ESC was the Escape key.
#include "frontend/terminal/key_decoder.h"

#include <array>
#include <cstdint>

#include "console/cp437.h"

namespace quimble {

namespace {

constexpr char esc = '\x1b';
constexpr std::string_view paste_end = "\x1b[201~";

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

enum class Cursor { home, end, page_up, page_down, insert, del, up, down, left, right };

// The BIOS gives Shift+cursor the plain key, has Ctrl forms for some keys only and
// none of them with Alt.
std::optional<KeyEvent> cursor_key(Cursor key, Modifiers mods) {
    if (mods.alt) {
        return std::nullopt;
    }
    if (mods.ctrl) {
        switch (key) {
            case Cursor::left:
                return KeyEvent::special(scan_code::ctrl_left);
            case Cursor::right:
                return KeyEvent::special(scan_code::ctrl_right);
            case Cursor::end:
                return KeyEvent::special(scan_code::ctrl_end);
            case Cursor::page_down:
                return KeyEvent::special(scan_code::ctrl_page_down);
            case Cursor::home:
                return KeyEvent::special(scan_code::ctrl_home);
            case Cursor::page_up:
                return KeyEvent::special(scan_code::ctrl_page_up);
            default:
                return std::nullopt;
        }
    }
    switch (key) {
        case Cursor::home:
            return KeyEvent::special(scan_code::home);
        case Cursor::end:
            return KeyEvent::special(scan_code::end);
        case Cursor::page_up:
            return KeyEvent::special(scan_code::page_up);
        case Cursor::page_down:
            return KeyEvent::special(scan_code::page_down);
        case Cursor::insert:
            return KeyEvent::special(scan_code::insert);
        case Cursor::del:
            return KeyEvent::special(scan_code::del);
        case Cursor::up:
            return KeyEvent::special(scan_code::up);
        case Cursor::down:
            return KeyEvent::special(scan_code::down);
        case Cursor::left:
            return KeyEvent::special(scan_code::left);
        case Cursor::right:
            return KeyEvent::special(scan_code::right);
    }
    return std::nullopt;
}

// The BIOS looks at Alt first, then Ctrl, then Shift.
KeyEvent function_key(int n, Modifiers mods) {
    if (mods.alt) {
        return KeyEvent::special(scan_code::alt_function_key(n));
    }
    if (mods.ctrl) {
        return KeyEvent::special(scan_code::ctrl_function_key(n));
    }
    if (mods.shift) {
        return KeyEvent::special(scan_code::shift_function_key(n));
    }
    return KeyEvent::special(scan_code::function_key(n));
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 and up Super, Hyper,
// Meta, Caps Lock, Num Lock). Keys with Super, Hyper or Meta have no PC meaning.
std::optional<Modifiers> modifiers_of(int parameter, bool alt_prefix) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    if ((bits & (8 | 16 | 32)) != 0) {
        return std::nullopt;
    }
    return Modifiers{(bits & 1) != 0, (bits & 2) != 0 || alt_prefix, (bits & 4) != 0};
}

struct Parameters {
    std::array<int, 4> values{};
    int count = 0;
    bool valid = true;  // digits, ';' and ':' sub-parameters only
};

Parameters parse_parameters(std::string_view text) {
    Parameters p;
    if (text.empty()) {
        return p;
    }
    p.count = 1;
    bool in_sub = false;
    for (char c : text) {
        if (c == ';') {
            if (p.count == static_cast<int>(p.values.size())) {
                p.valid = false;
                return p;
            }
            ++p.count;
            in_sub = false;
        } else if (c == ':') {
            in_sub = true;
        } else if (c >= '0' && c <= '9') {
            if (!in_sub) {
                int& v = p.values[p.count - 1];
                v = v > 9999 ? v : v * 10 + (c - '0');
            }
        } else {
            p.valid = false;  // private markers: mouse and other reports
            return p;
        }
    }
    return p;
}

std::optional<Cursor> cursor_letter(char final) {
    switch (final) {
        case 'A':
            return Cursor::up;
        case 'B':
            return Cursor::down;
        case 'C':
            return Cursor::right;
        case 'D':
            return Cursor::left;
        case 'H':
            return Cursor::home;
        case 'F':
            return Cursor::end;
        default:
            return std::nullopt;
    }
}

// rxvt's shifted (CSI) and controlled (SS3) arrows: a b c d.
std::optional<Cursor> rxvt_arrow(char final) {
    switch (final) {
        case 'a':
            return Cursor::up;
        case 'b':
            return Cursor::down;
        case 'c':
            return Cursor::right;
        case 'd':
            return Cursor::left;
        default:
            return std::nullopt;
    }
}

// The keys of the ~ family: editing keys 1-8, function keys 11-34.
struct TildeKey {
    std::optional<Cursor> cursor;
    int function = 0;
    bool shifted = false;  // a number that means Shift+Fn by itself
};

TildeKey tilde_key(int number, KeyDecoder::Flavour flavour) {
    switch (number) {
        case 1:
        case 7:
            return {Cursor::home};
        case 2:
            return {Cursor::insert};
        case 3:
            return {Cursor::del};
        case 4:
        case 8:
            return {Cursor::end};
        case 5:
            return {Cursor::page_up};
        case 6:
            return {Cursor::page_down};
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

}  // namespace

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes, Duration now) {
    std::vector<KeyEvent> out = advance(now);
    const std::size_t old_bytes = pending_.size();
    pending_.append(bytes);
    if (decode(false, out) >= old_bytes || in_paste_) {
        pending_since_ = now;  // what is left arrived now; a paste is still going on
    }
    return out;
}

std::vector<KeyEvent> KeyDecoder::advance(Duration now) {
    std::vector<KeyEvent> out;
    if ((!pending_.empty() || in_paste_) && now >= pending_since_ + escape_timeout) {
        decode(true, out);
        in_paste_ = false;  // a lost end marker must not swallow the keyboard
    }
    return out;
}

std::optional<Duration> KeyDecoder::wake_at() const {
    if (pending_.empty() && !in_paste_) {
        return std::nullopt;
    }
    return pending_since_ + escape_timeout;
}

std::size_t KeyDecoder::decode(bool settle, std::vector<KeyEvent>& out) {
    std::size_t at = 0;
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

// The bytes one key takes from the front of `s` (0: wait for more). When settling,
// what cannot be finished is taken anyway.
std::size_t KeyDecoder::decode_one(std::string_view s, bool settle, std::vector<KeyEvent>& out) {
    if (in_paste_) {
        return skip_paste(s, settle);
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

std::size_t KeyDecoder::decode_escape(std::string_view s, bool settle, std::vector<KeyEvent>& out) {
    const std::size_t size = s.size();
    if (size == 1) {
        if (!settle) {
            return 0;
        }
        out.push_back(KeyEvent::character(27));
        return 1;
    }
    // ESC ESC [ and ESC ESC O: rxvt's Alt+key. ESC ESC otherwise: two Escapes.
    bool alt_prefix = false;
    std::size_t lead = 1;  // index of the introducer
    if (s[1] == esc) {
        if (size == 2 && !settle) {
            return 0;
        }
        if (size == 2 || (s[2] != '[' && s[2] != 'O')) {
            out.push_back(KeyEvent::character(27));
            return 1;
        }
        alt_prefix = true;
        lead = 2;
    }
    const char introducer = s[lead];
    const std::size_t body = lead + 1;
    auto incomplete = [&]() -> std::size_t { return settle ? size : 0; };

    if (introducer != '[' && introducer != 'O') {
        // Alt+key: letters, digits, '-' and '=' are PC keys, anything else is not.
        const char k = introducer;
        if ((k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z')) {
            out.push_back(KeyEvent::special(scan_code::alt_letter(k)));
        } else if (k >= '0' && k <= '9') {
            out.push_back(KeyEvent::special(scan_code::alt_digit(k)));
        } else if (k == '-') {
            out.push_back(KeyEvent::special(scan_code::alt_minus));
        } else if (k == '=') {
            out.push_back(KeyEvent::special(scan_code::alt_equals));
        } else if (static_cast<unsigned char>(k) >= 0x80) {
            std::vector<KeyEvent> dropped;
            const std::size_t n = decode_utf8(s.substr(1), settle, dropped);
            return n == 0 ? 0 : 1 + n;
        }
        return 2;
    }
    if (size == body) {
        if (!settle) {
            return 0;
        }
        if (introducer == 'O' && !alt_prefix) {
            out.push_back(KeyEvent::special(scan_code::alt_letter('O')));
        }
        return size;
    }

    // The Linux console's F1-F5, and the X10 mouse report with its three raw bytes.
    if (introducer == '[' && s[body] == '[') {
        if (size < body + 2) {
            return incomplete();
        }
        const char k = s[body + 1];
        if (k >= 'A' && k <= 'E') {
            if (auto mods = modifiers_of(1, alt_prefix)) {
                out.push_back(function_key(k - 'A' + 1, *mods));
            }
        }
        return body + 2;
    }
    if (introducer == '[' && s[body] == 'M') {
        return size < body + 4 ? incomplete() : body + 4;
    }

    // Parameters, then intermediates, then the final byte. rxvt's '$' ends a sequence.
    std::size_t j = body;
    while (j < size && s[j] >= 0x30 && s[j] <= 0x3F) {
        ++j;
    }
    const std::size_t params_end = j;
    if (!(j < size && s[j] == '$' && introducer == '[')) {
        while (j < size && s[j] >= 0x20 && s[j] <= 0x2F) {
            ++j;
        }
    }
    if (j == size) {
        return incomplete();
    }
    const char final = s[j];
    if (!(final >= 0x40 && final <= 0x7E) && final != '$') {
        return j;  // broken off by a control byte: drop what came before it
    }
    const std::size_t used = j + 1;
    if (j != params_end && final != '$') {
        return used;  // intermediates: nothing a key sends
    }
    const Parameters p = parse_parameters(s.substr(body, params_end - body));
    if (!p.valid) {
        return used;
    }

    // SS3 modifiers come as ESC O 5 P or ESC O 1;5 P, CSI ones as ESC [ 1;5 P.
    const bool ss3 = introducer == 'O';
    auto mods = modifiers_of(p.count >= 2 ? p.values[1] : ss3 ? p.values[0] : 1, alt_prefix);
    if (!mods) {
        return used;
    }
    if (auto key = cursor_letter(final)) {
        if (auto e = cursor_key(*key, *mods)) {
            out.push_back(*e);
        }
    } else if (final >= 'P' && final <= 'S') {
        out.push_back(function_key(final - 'P' + 1, *mods));
    } else if (auto arrow = rxvt_arrow(final)) {
        mods->ctrl = mods->ctrl || ss3;  // SS3 a-d are rxvt's Ctrl+arrows
        if (auto e = cursor_key(*arrow, *mods)) {
            out.push_back(*e);
        }
    } else if (ss3) {
        // Nothing else of SS3 is a key.
    } else if (final == 'Z') {
        if (!mods->alt) {
            out.push_back(KeyEvent::special(scan_code::shift_tab));
        }
    } else if (final == '~' || final == '^' || final == '$' || final == '@') {
        const int number = p.values[0];
        if (number == 200 && final == '~') {
            in_paste_ = true;
            return used;
        }
        mods->ctrl = mods->ctrl || final == '^' || final == '@';
        mods->shift = mods->shift || final == '$' || final == '@';
        const TildeKey t = tilde_key(number, flavour_);
        mods->shift = mods->shift || t.shifted;
        if (t.cursor) {
            if (auto e = cursor_key(*t.cursor, *mods)) {
                out.push_back(*e);
            }
        } else if (t.function != 0) {
            out.push_back(function_key(t.function, *mods));
        }
    }
    return used;
}

// A character typed beyond ASCII: its code page 437 byte if it has one there.
std::size_t KeyDecoder::decode_utf8(std::string_view s, bool settle, std::vector<KeyEvent>& out) {
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        return 1;  // a stray continuation or an invalid lead byte
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k == s.size()) {
            return settle ? s.size() : 0;
        }
        const auto b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80) {
            return k;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c >= smallest && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
        // Only the upper half: the pictures of the control codes are not typed characters.
        if (auto byte = cp437_byte(c); byte && *byte >= 0x80) {
            out.push_back(KeyEvent::character(*byte));
        }
    }
    return length;
}

// Pasted text is not typing: everything up to the end marker goes.
std::size_t KeyDecoder::skip_paste(std::string_view s, bool settle) {
    if (const auto end = s.find(paste_end); end != std::string_view::npos) {
        in_paste_ = false;
        return end + paste_end.size();
    }
    if (settle) {
        in_paste_ = false;
        return s.size();
    }
    // Keep a tail that may be the start of the end marker.
    const std::size_t tail_start = s.size() > paste_end.size() ? s.size() - paste_end.size() : 0;
    const std::size_t last_esc = s.rfind(esc);
    if (last_esc != std::string_view::npos && last_esc >= tail_start) {
        return last_esc;
    }
    return s.size();
}

}  // namespace quimble
