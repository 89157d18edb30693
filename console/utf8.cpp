#include "console/utf8.h"

#include <cstdio>

namespace quimble {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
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

std::optional<char32_t> next_code_point(std::string_view s, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    std::size_t extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        ++at;
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        if (at + k >= s.size() || (byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return std::nullopt;
        }
        c = c << 6 | (byte(at + k) & 0x3F);
    }
    at += 1 + extra;
    return c;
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
        for (const char b : bytes) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(b));
            out += escaped;
        }
    }
    return out;
}

}  // namespace quimble
