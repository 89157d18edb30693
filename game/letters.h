// Upper-casing as the game does it: only a-z change; every other byte stays.
#pragma once

#include <string>
#include <string_view>

namespace quimble {

inline char upper_case(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline std::string upper_case(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upper_case(c);
    return result;
}

// Character i (1-based) of a text as a one-character text; "" past its end.
inline std::string letter_at(std::string_view text, int i) {
    if (i < 1 || static_cast<std::size_t>(i) > text.size()) return "";
    return std::string(1, text[static_cast<std::size_t>(i) - 1]);
}

}  // namespace quimble
