#include "frontend/terminal/locale_message.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quimble {
namespace {

// The message names the variable the C library goes by, and suggests changing that
// one: a LANG set beneath an LC_ALL would change nothing.
TEST(LocaleMessage, NamesTheVariableThatDecidedAndSuggestsIt) {
    const struct {
        std::map<std::string, std::string> env;
        std::string named;
        std::string suggested;
    } cases[] = {
        {{{"LANG", "C"}}, "(LANG=C)", "LANG=C.UTF-8"},
        {{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, "(LC_ALL=C)", "LC_ALL=C.UTF-8"},
        {{{"LC_CTYPE", "POSIX"}, {"LANG", "C.UTF-8"}}, "(LC_CTYPE=POSIX)", "LC_CTYPE=C.UTF-8"},
        {{{"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}}, "(LC_ALL=C)", "LC_ALL=C.UTF-8"},
        // An empty one counts as unset.
        {{{"LC_ALL", ""}, {"LC_CTYPE", "C"}}, "(LC_CTYPE=C)", "LC_CTYPE=C.UTF-8"},
        {{}, "(none of LC_ALL, LC_CTYPE and LANG is set)", "LANG=C.UTF-8"},
    };
    for (const auto& c : cases) {
        const std::string said = not_utf8_message([&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_NE(said.find("for example " + c.suggested + ","), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace quimble
