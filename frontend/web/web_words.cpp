// The announcer of the web page: sentences and the page's text handed to words.js
// (Module.words) through EM_JS calls.
#include "frontend/web/web_words.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "frontend/web/page_words.h"

// clang-format off
EM_JS(void, words_say, (const char* sentence, const char* screen),
      { Module.words.say(UTF8ToString(sentence), UTF8ToString(screen)); });
EM_JS(void, words_page, (const char* rows), { Module.words.page(UTF8ToString(rows)); });
EM_JS(int, words_reduced_motion, (), { return Module.words.reducedMotion() ? 1 : 0; });
// clang-format on

namespace quimble {

void WebAnnouncer::say(std::string_view sentence, std::string_view screen) {
    words_say(std::string(sentence).c_str(), std::string(screen).c_str());
}

void web_page_words_shown(const TextScreen& screen) {
    static std::uint64_t generation = ~std::uint64_t{0};
    static std::string shown;
    if (screen.generation() == generation) return;
    generation = screen.generation();
    std::string text;
    for (const std::string& row : page_words(screen.page())) {
        text += row;
        text += '\n';
    }
    if (text == shown) return;
    shown = std::move(text);
    words_page(shown.c_str());
}

bool page_prefers_reduced_motion() {
    return words_reduced_motion() != 0;
}

}  // namespace quimble
