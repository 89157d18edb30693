// The check that what goes to a terminal is only the renderer's own sequences and
// printable UTF-8: each sequence matched exactly, byte by byte.
#include "fuzz/terminal_output.h"

#include <cstdint>

namespace quimble {

namespace {

// Walks the output once with an index that moves past one accepted item at a time, and returns an
// offset and a reason at the first thing that fits no rule; an empty string means that everything
// fitted. Each branch either advances the index and restarts the loop or returns, so the order of
// the branches decides which rule a byte is held to. One flag, whether the line-drawing set is
// shifted in, carries over between items.
std::string at(std::size_t i, std::string_view what) {
    return "byte " + std::to_string(i) + ": " + std::string(what);
}

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length test comes first, so a sequence cut short counts as no match and no read passes the
// end.
bool hex_digits(std::string_view out, std::size_t at, std::size_t count) {
    if (at + count > out.size()) return false;
    for (std::size_t k = at; k < at + count; ++k) {
        if (std::string_view("0123456789abcdefABCDEF").find(out[k]) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// The end of a palette sequence starting at `i`, or 0 when there is none there:
// OSC 4 (; n ; rgb:hh/hh/hh)... ST, or the Linux console's OSC P nrrggbb.
std::size_t palette_sequence_end(std::string_view out, std::size_t i) {
    // The caller has already matched ESC and ], so a real end always lies past 0 and 0 is free to
    // mean no match.
    std::size_t j = i + 2;
    // With ESC at 0, P is at 2 and the seven digits at 3 to 9, so the end is 10, which is j + 8.
    // This form takes no ST.
    if (j < out.size() && out[j] == 'P') return hex_digits(out, j + 1, 7) ? j + 8 : 0;
    if (j >= out.size() || out[j] != '4') return 0;
    ++j;
    bool any = false;
    while (j < out.size() && out[j] == ';') {
        std::size_t k = j + 1;
        while (k < out.size() && out[k] >= '0' && out[k] <= '9') ++k;
        // An n without digits leaves k at j + 1. The offsets follow from the lengths: five bytes
        // of ;rgb: put the digit pairs at k + 5, k + 8 and k + 11, and the next item at k + 13.
        // Keep the order of the tests: substr throws when its start is past the end, and each
        // hex_digits call first proves that the view reaches the next start.
        if (k == j + 1 || out.substr(k, 5) != ";rgb:" || !hex_digits(out, k + 5, 2) ||
            out.substr(k + 7, 1) != "/" || !hex_digits(out, k + 8, 2) ||
            out.substr(k + 10, 1) != "/" || !hex_digits(out, k + 11, 2)) {
            return 0;
        }
        j = k + 13;
        any = true;
    }
    // At least one colour is required, and only ESC backslash ends the sequence.
    return any && out.substr(j, 2) == "\x1b\\" ? j + 2 : 0;
}

}  // namespace

std::string terminal_output_fault(std::string_view out, bool line_ends, bool line_drawing) {
    std::size_t i = 0;
    bool shifted = false;
    while (i < out.size()) {
        const auto c = static_cast<unsigned char>(out[i]);
        // Has to come before the C0 test below, which would refuse both bytes.
        if (line_drawing && (c == 0x0E || c == 0x0F)) {
            shifted = c == 0x0E;
            ++i;
            continue;
        }
        if (line_drawing && out.substr(i, 3) == "\x1b)0") {
            i += 3;
            continue;
        }
        // Bytes below 0x5F fall through to the ordinary checks even while shifted in, so CSI
        // sequences still pass there.
        if (shifted && c >= 0x5F && c < 0x7F) {
            if (std::string_view("qxlkmjtuwvn").find(static_cast<char>(c)) ==
                std::string_view::npos) {
                return at(i, "a character the line-drawing set changes");
            }
            ++i;
            continue;
        }
        if (shifted && c >= 0x80) return at(i, "UTF-8 while shifted in");
        if (c == 0x1B && i + 1 < out.size() && out[i + 1] == ']') {
            const std::size_t end = palette_sequence_end(out, i);
            if (end == 0) return at(i, "an OSC the renderer does not write");
            i = end;
            continue;
        }
        if (c == 0x1B) {
            std::size_t j = i + 1;
            if (j == out.size() || out[j] != '[') return at(i, "ESC without [");
            ++j;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
            if (j == out.size()) return at(i, "unfinished CSI");
            const char final = out[j];
            // Only the final byte is judged; the number and size of the parameters are not. A '?'
            // stops the digit loop, so it is taken as the final byte and refused.
            if (std::string_view("mHCJXb").find(final) == std::string_view::npos) {
                return at(j, "a CSI the renderer does not write");
            }
            i = j + 1;
            continue;
        }
        // A CR or LF on its own falls through to the C0 test.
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
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        // E2 94 80 gives 0x2, then 0x94, then 0x2500.
        std::uint32_t code = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(out[i + k]);
            if (!continuation(next)) return at(i + k, "not a UTF-8 continuation byte");
            code = code << 6 | (next & 0x3F);
        }
        // Smallest code that needs each length, indexed by length. C0 80 decodes to 0, below 0x80,
        // so it is refused.
        constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length]) return at(i, "overlong UTF-8");
        // The upper bound is still needed after the lead byte test: F4 90 80 80 decodes to
        // 0x110000.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return at(i, "not a character");
        if (code <= 0x9F) return at(i, "C1 control");
        i += length;
    }
    if (shifted) return at(out.size(), "ends shifted in");
    return {};
}

}  // namespace quimble
