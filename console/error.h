// How the program ends: a failing console operation throws ConsoleError with its error
// number and the code address of the failing call; end_program() throws ProgramEnd.
// Both are caught in one place (the program's main loop), which writes the report or
// simply leaves.
#pragma once

#include <cstdint>
#if __has_include(<source_location>)
#include <source_location>
#endif
#include <string>
#include <string_view>

namespace quimble {

// The error numbers the console raises.
namespace error_number {
inline constexpr int illegal_function_call = 5;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int permission_denied = 70;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;
}  // namespace error_number

// The message of an error number, as the report prints it ("File not found").
std::string_view error_message(int number);

// Where in the game a console operation was called; the report shows it as a
// segment:offset code address.
#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
// Standard libraries without std::source_location (libc++ before 16) still have the
// compiler builtins it is made of; this is the part of it the report needs.
class CallSite {
public:
    static constexpr CallSite current(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) noexcept {
        return CallSite(file, line);
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }

private:
    constexpr CallSite(const char* file, unsigned line) : file_(file), line_(line) {}
    const char* file_;
    unsigned line_;
};
#endif

// A code address: a segment naming the source file of the call, an offset naming its line.
struct CodeAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};
CodeAddress code_address(const CallSite& site);

// "File not found in module QUIMBLE3 at address 1A2B:00C4"
std::string error_report_line(int number, CodeAddress address);

struct ConsoleError {
    int number;
    CodeAddress address;
    std::string file_name = {};  // the screen image, when loading one failed
};

// Thrown by end_program(): the program ends with exit status 0, leaving the screen as it is.
struct ProgramEnd {};

// Thrown by any wait once no key has come for ConsoleOptions::idle_exit: the player
// has gone, and the game says goodbye as at the title (run_game catches it).
struct IdleTimeout {};

[[noreturn]] void raise_error(int number, const CallSite& site);

}  // namespace quimble
