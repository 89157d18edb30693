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

void Keyboard::push(KeyEvent key) {
    buffer_.push_back(key);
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
