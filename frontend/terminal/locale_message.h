// Which locale variable decides the character set, and what the game says when neither
// it nor the terminal is UTF-8. Kept apart from the start-up code that asks the
// terminal, so the message can be tested alone.
#pragma once

#include <optional>
#include <string>

#include "frontend/terminal/terminals.h"

namespace quimble {

// The variable that decides the character set, as the C library reads them: the first
// of LC_ALL, LC_CTYPE and LANG that is set and not empty.
struct LocaleVariable {
    std::string name;
    std::string value;
};
std::optional<LocaleVariable> deciding_locale_variable(const Environment& env);

// The one line said when neither the locale nor the terminal is UTF-8: it names the
// variable that decided and suggests a UTF-8 value for that one (LANG when none is set).
std::string not_utf8_message(const Environment& env);

}  // namespace quimble
