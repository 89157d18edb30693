// What the game says in words, for a player who does not see the page: a screen
// reader's live region on the web page, or a file (a speech tool's FIFO, a log) beside
// the terminal and the window. The DOS console had no such thing; a front end that
// does not announce simply has no announcer, and nothing else changes.
#pragma once

#include <string_view>

namespace quimble {

class Announcer {
public:
    virtual ~Announcer() = default;
    // One sentence, given once the page it belongs to has been shown. `screen` is the
    // name of the screen the sentence opens ("Title", "Puzzle"), or empty.
    virtual void say(std::string_view sentence, std::string_view screen) = 0;
};

}  // namespace quimble
