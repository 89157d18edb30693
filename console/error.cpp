// Error messages and the code address of a failing call.
//
// The address names the call site: the segment is a 16-bit FNV-1a hash of the source
// file's base name, the offset its line number, so two reports differ exactly when the
// failing calls do.
#include "console/error.h"

#include <cstdio>

namespace quimble {

std::string_view error_message(int number) {
    switch (number) {
        case error_number::illegal_function_call:
            return "Illegal function call";
        case error_number::file_not_found:
            return "File not found";
        case error_number::bad_file_mode:
            return "Bad file mode";
        case error_number::permission_denied:
            return "Permission denied";
        case error_number::path_file_access_error:
            return "Path/File access error";
        case error_number::path_not_found:
            return "Path not found";
        default:
            return "Unprintable error";
    }
}

CodeAddress code_address(const CallSite& site) {
    std::string_view file = site.file_name();
    if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    // 32-bit FNV-1a, xor-folded to 16 bits.
    std::uint32_t hash = 2166136261u;
    for (const char c : file) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
            static_cast<std::uint16_t>(site.line())};
}

std::string error_report_line(int number, CodeAddress address) {
    char hex[10];
    std::snprintf(hex, sizeof hex, "%04X:%04X", static_cast<unsigned>(address.segment),
                  static_cast<unsigned>(address.offset));
    std::string line(error_message(number));
    line += " in ";
    line += "module ";
    line += "QUIMBLE3";
    line += " at address ";
    line += hex;
    return line;
}

void raise_error(int number, const CallSite& site) {
    throw ConsoleError{number, code_address(site)};
}

}  // namespace quimble
