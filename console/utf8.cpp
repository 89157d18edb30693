// The UTF-8 codec: an encoder for what the tree writes, one strict decoder for what
// it reads.
#include "console/utf8.h"

#include <cstdio>

namespace quimble {

// Turns code points into UTF-8 bytes and back, and escapes text for a terminal. read_utf8 judges
// the character at the front of a view; next_code_point puts a moving index on it and makes every
// failure a one-byte step. printable walks a text through next_code_point, copying or escaping the
// bytes each step covered.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // E9h becomes C0h | 3 = C3h, then 80h | 29h = A9h.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

Utf8Read read_utf8(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        return {lead, 1, false};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // C0h and C1h are no leads here: they could only spell values below 80h.
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        return {std::nullopt, 1, false};  // a stray continuation or a byte that starts nothing
    }
    for (std::size_t k = 1; k < length; ++k) {
        // Checked before s[k] is read, so a short view is never overrun.
        if (k == s.size()) {
            return {std::nullopt, s.size(), true};
        }
        const auto b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80) {
            // The offending byte is not counted, as it may start the next character: E2h 82h 41h
            // gives 2.
            return {std::nullopt, k, false};
        }
        c = (c << 6) | (b & 0x3F);
    }
    // The lead cannot rule these out: E0h 80h 80h decodes to 0, EDh A0h 80h to D800h, F4h 90h 80h
    // 80h to 110000h.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {std::nullopt, length, false};  // overlong, beyond Unicode, or a surrogate
    }
    return {c, length, false};
}

std::optional<char32_t> next_code_point(std::string_view s, std::size_t& at) {
    const Utf8Read read = read_utf8(s.substr(at));
    // Moving on even after a failure is what lets printable's loop end.
    at += read.code_point ? read.length : 1;
    return read.code_point;
}

std::string printable(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        const std::optional<char32_t> c = next_code_point(text, at);
        const std::string_view bytes = text.substr(from, at - from);
        std::string shortest;  // an overlong form is no well-formed character
        if (c) append_utf8(shortest, *c);
        const bool shown = c && shortest == bytes && ((*c >= 0x20 && *c < 0x7F) || *c >= 0xA0) &&
                           !(*c >= 0xD800 && *c <= 0xDFFF) && *c <= 0x10FFFF;
        if (shown) {
            out += bytes;
            continue;
        }
        // A control character can take two bytes: 85h comes out as \xc2\x85.
        for (const char b : bytes) {
            // Backslash, x, two digits and the closing zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(b));
            out += escaped;
        }
    }
    return out;
}

}  // namespace quimble
