// The key buffer, soft keys and their expansion.
//
// The recognised special keys are one table: ranges of scan codes, plus the three
// letter rows of the keyboard whose scan codes the Alt+letter keys carry.
#include "console/keyboard.h"

namespace quimble {

namespace {

struct ScanRange {
    std::uint8_t first;
    std::uint8_t last;
};

// Scan codes of the special keys delivered as code 0 plus scan code.
constexpr ScanRange recognised_ranges[] = {
    {0x03, 0x03},  // Ctrl+2
    {0x0F, 0x0F},  // Shift+Tab
    {0x3B, 0x44},  // F1-F10
    {0x47, 0x49},  // Home, Up, PgUp
    {0x4B, 0x4B},  // Left
    {0x4D, 0x4D},  // Right
    {0x4F, 0x53},  // End, Down, PgDn, Ins, Del
    {0x54, 0x5D},  // Shift+F1-F10
    {0x5E, 0x67},  // Ctrl+F1-F10
    {0x68, 0x71},  // Alt+F1-F10
    {0x72, 0x72},  // Ctrl+PrtSc
    {0x73, 0x77},  // Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+PgDn, Ctrl+Home
    {0x78, 0x83},  // Alt+1-Alt+9, Alt+0, Alt+hyphen, Alt+equals
    {0x84, 0x84},  // Ctrl+PgUp
    {0x85, 0x86},  // F11, F12
    {0x87, 0x8C},  // Shift+, Ctrl+, Alt+F11 and F12
};

// The letter rows of the PC keyboard and the scan code of each row's first key.
struct LetterRow {
    std::uint8_t first_scan;
    std::string_view letters;
};
constexpr LetterRow letter_rows[] = {
    {0x10, "QWERTYUIOP"},
    {0x1E, "ASDFGHJKL"},
    {0x2C, "ZXCVBNM"},
};

constexpr std::size_t soft_key_max_bytes = 15;

// F1-F12 as 0-11, or -1 for any other scan code.
int function_key_index(std::uint8_t scan) {
    for (int n = 1; n <= 12; ++n) {
        if (scan == scan_code::function_key(n)) {
            return n - 1;
        }
    }
    return -1;
}

// Soft-key numbers 1-10, 30, 31 as 0-11, or -1.
int soft_key_index(int number) {
    if (number >= 1 && number <= 10) {
        return number - 1;
    }
    if (number == 30 || number == 31) {
        return number - 20;
    }
    return -1;
}

}  // namespace

std::uint8_t scan_code::alt_letter(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    for (const LetterRow& row : letter_rows) {
        if (const auto at = row.letters.find(letter); at != std::string_view::npos) {
            return static_cast<std::uint8_t>(row.first_scan + at);
        }
    }
    return 0;
}

bool is_recognised_special(std::uint8_t scan) {
    for (const ScanRange& range : recognised_ranges) {
        if (scan >= range.first && scan <= range.last) {
            return true;
        }
    }
    for (const LetterRow& row : letter_rows) {
        if (scan >= row.first_scan && scan < row.first_scan + row.letters.size()) {
            return true;
        }
    }
    return false;
}

std::optional<KeyEvent> bios_key(PcKey key, KeyModifiers mods) {
    using K = PcKey;
    const auto special = [](std::uint8_t scan) { return KeyEvent::special(scan); };
    if (key <= K::f12) {
        const int n = static_cast<int>(key) - static_cast<int>(K::f1) + 1;
        return special(mods.alt     ? scan_code::alt_function_key(n)
                       : mods.ctrl  ? scan_code::ctrl_function_key(n)
                       : mods.shift ? scan_code::shift_function_key(n)
                                    : scan_code::function_key(n));
    }
    // Cursor and editing keys: their plain and Ctrl scan codes (0: no Ctrl form).
    struct Editing {
        std::uint8_t plain, with_ctrl;
    };
    static constexpr Editing editing[] = {
        {scan_code::home, scan_code::ctrl_home},
        {scan_code::up, 0},
        {scan_code::page_up, scan_code::ctrl_page_up},
        {scan_code::left, scan_code::ctrl_left},
        {scan_code::right, scan_code::ctrl_right},
        {scan_code::end, scan_code::ctrl_end},
        {scan_code::down, 0},
        {scan_code::page_down, scan_code::ctrl_page_down},
        {scan_code::insert, 0},
        {scan_code::del, 0},
    };
    if (key <= K::del) {
        const Editing& e = editing[static_cast<int>(key) - static_cast<int>(K::home)];
        if (mods.alt) return std::nullopt;
        if (mods.ctrl) return e.with_ctrl != 0 ? std::optional(special(e.with_ctrl)) : std::nullopt;
        return special(e.plain);
    }
    const auto character = [](int c) { return KeyEvent::character(static_cast<std::uint8_t>(c)); };
    switch (key) {
        case K::enter:
            return mods.alt ? std::nullopt : std::optional(character(mods.ctrl ? 10 : 13));
        case K::backspace:
            return mods.alt ? std::nullopt : std::optional(character(mods.ctrl ? 127 : 8));
        case K::escape:
            return mods.alt ? std::nullopt : std::optional(character(27));
        case K::tab:
            if (mods.alt || mods.ctrl) return std::nullopt;
            return mods.shift ? special(scan_code::shift_tab) : character(9);
        case K::print_screen:
            if (mods.ctrl && !mods.alt) return special(scan_code::ctrl_print_screen);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<KeyEvent> bios_key(char unshifted, KeyModifiers mods) {
    const auto character = [](int c) { return KeyEvent::character(static_cast<std::uint8_t>(c)); };
    char c = unshifted;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!mods.ctrl && !mods.alt) {
        if (letter && mods.shift && c >= 'a') c = static_cast<char>(c - 'a' + 'A');
        return character(static_cast<unsigned char>(c));
    }
    if (letter) {
        if (mods.alt) return KeyEvent::special(scan_code::alt_letter(c));
        return character((c | 0x20) - 'a' + 1);
    }
    if (c >= '0' && c <= '9') {
        if (mods.alt) return KeyEvent::special(scan_code::alt_digit(c));
        if (c == '2') return KeyEvent::special(scan_code::ctrl_2);
        if (c == '6') return character(30);
        return std::nullopt;
    }
    switch (c) {
        case '-':
            return mods.alt ? KeyEvent::special(scan_code::alt_minus) : character(31);
        case '=':
            return mods.alt ? std::optional(KeyEvent::special(scan_code::alt_equals))
                            : std::nullopt;
        case '[':
        case '\\':
        case ']':
            // Ctrl with the brackets and the backslash: the control codes 27-29.
            return mods.alt ? std::nullopt : std::optional(character(c - '@'));
        default:
            return std::nullopt;
    }
}

bool Keyboard::push(KeyEvent key) {
    ++keys_arrived_;
    if (buffer_.size() >= capacity) {
        return false;  // as the BIOS does: the key is lost
    }
    buffer_.push_back(key);
    return true;
}

std::string Keyboard::poll_key() {
    while (true) {
        if (const auto c = read_key_now(); !c) {
            return "";
        } else if (!last_special_) {
            return std::string(1, *c);
        } else if (is_recognised_special(*last_special_)) {
            return std::string{'\0', static_cast<char>(*last_special_)};
        }
        // A key without a character that is not recognised: as if never pressed.
    }
}

std::optional<char> Keyboard::read_key_now() {
    last_special_.reset();
    if (!expansion_.empty()) {
        const char c = expansion_.front();
        expansion_.erase(0, 1);
        return c;
    }
    if (buffer_.empty()) {
        return std::nullopt;
    }
    const KeyEvent key = buffer_.front();
    buffer_.pop_front();
    if (key.kind == KeyEvent::Kind::character) {
        return static_cast<char>(key.code);
    }
    if (const int n = function_key_index(key.code); n >= 0 && !soft_keys_[n].empty()) {
        expansion_ = soft_keys_[n].substr(1);
        return soft_keys_[n].front();
    }
    // Special keys, recognised or not (Ctrl+Break), read as code 0.
    last_special_ = key.code;
    return '\0';
}

bool Keyboard::key_waiting() const {
    return !expansion_.empty() || !buffer_.empty();
}

bool Keyboard::set_soft_key(int number, std::string_view text) {
    const int index = soft_key_index(number);
    if (index < 0) {
        return false;
    }
    soft_keys_[index] = std::string(text.substr(0, soft_key_max_bytes));
    return true;
}

void Keyboard::discard_pending() {
    buffer_.clear();
    expansion_.clear();
}

}  // namespace quimble
