// The page in words for screen readers: the game's sentences into the page's live
// region, the page's text into its text view, and the player's wish for less motion.
// The page's side is words.js (Module.words).
#pragma once

#include <string_view>

#include "console/announcer.h"
#include "console/text_screen.h"

namespace quimble {

// Each sentence into the live region; a screen's name labels the canvas.
class WebAnnouncer final : public Announcer {
public:
    void say(std::string_view sentence, std::string_view screen) override;
};

// The text view follows the page: called with each frame shown, it hands the page's
// words over when they changed.
void web_page_words_shown(const TextScreen& screen);

// The browser's prefers-reduced-motion, asked now.
bool page_prefers_reduced_motion();

}  // namespace quimble
