#include "fuzz/terminal_output.h"

#include <cstdint>

namespace quimble {

namespace {

std::string at(std::size_t i, std::string_view what) {
    return "byte " + std::to_string(i) + ": " + std::string(what);
}

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string terminal_output_fault(std::string_view out, bool line_ends) {
    std::size_t i = 0;
    while (i < out.size()) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c == 0x1B) {
            std::size_t j = i + 1;
            if (j == out.size() || out[j] != '[') return at(i, "ESC without [");
            ++j;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
            if (j == out.size()) return at(i, "unfinished CSI");
            const char final = out[j];
            if (final != 'm' && final != 'H' && final != 'C' && final != 'J') {
                return at(j, "a CSI the renderer does not write");
            }
            i = j + 1;
            continue;
        }
        if (line_ends && c == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
            i += 2;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return at(i, "C0 control or DEL");
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || c > 0xF4) return at(i, "not a UTF-8 lead byte");
        if (i + length > out.size()) return at(i, "UTF-8 cut short");
        std::uint32_t code = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(out[i + k]);
            if (!continuation(next)) return at(i + k, "not a UTF-8 continuation byte");
            code = code << 6 | (next & 0x3F);
        }
        constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length]) return at(i, "overlong UTF-8");
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return at(i, "not a character");
        if (code <= 0x9F) return at(i, "C1 control");
        i += length;
    }
    return {};
}

}  // namespace quimble
