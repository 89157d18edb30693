// The locale variables read in the C library's order, and the one-line messages that
// name the one that decided.
#include "frontend/terminal/locale_message.h"

namespace quimble {

std::optional<LocaleVariable> deciding_locale_variable(const Environment& env) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = env(name);
        if (value != nullptr && *value != '\0') return LocaleVariable{name, value};
    }
    return std::nullopt;
}

std::string not_utf8_message(const Environment& env) {
    const std::optional<LocaleVariable> deciding = deciding_locale_variable(env);
    if (utf8_locale(env)) {
        return "the terminal does not show UTF-8, though the locale (" + deciding->name + "=" +
               deciding->value + ") says it does; start the game in a terminal that shows UTF-8";
    }
    // Setting LANG does nothing while LC_ALL or LC_CTYPE says otherwise.
    const std::string name = deciding ? deciding->name : "LANG";
    const std::string locale = deciding ? deciding->name + "=" + deciding->value
                                        : "none of LC_ALL, LC_CTYPE and LANG is set";
    return "the terminal does not show UTF-8 and the locale (" + locale +
           ") is not UTF-8 either; start the game with a UTF-8 locale, for example " + name +
           "=C.UTF-8, in a terminal that shows UTF-8";
}

}  // namespace quimble
