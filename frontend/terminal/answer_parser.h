// Separates the terminal's answers to the game's questions from the keys typed among
// them.
//
// Pure: told which questions were asked, and fed the input bytes with the time they
// arrived, it gives back the answers and, as bytes for the key decoder, everything
// else. Answers come in the order the questions went, and the device attributes
// answer closes every question asked before it, so an answer is taken only while its
// question is open: a key that looks like one (Shift+F3 is `CSI 1;2R`, a cursor
// report) is a key at any other time. An answer may come late or in pieces, however
// far apart: once begun it is taken up to where its form ends, and input that may be
// the start of one is held while a question is open, so no part of it is typed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"

namespace quimble {

struct TerminalAnswer {
    enum class Kind { palette, status, cursor, sgr, attributes };
    Kind kind = Kind::status;
    // palette: the entry, and its colour in the terminal's own words ("rgb:cdcd/0000/0000",
    // "#cd0000", ...), empty when it is not a colour that can be written back as it is.
    int entry = -1;
    std::string colour;
    // cursor: where the cursor report put it (1-based).
    int row = 0;
    int column = 0;
    // sgr: the terminal kept a 24-bit colour as set (its answer to DECRQSS m).
    bool truecolor = false;
};

class AnswerParser {
public:
    // Input that may begin an answer is held this long once no question is waiting for
    // one; while one is, it is held until more shows what it is.
    static constexpr Duration hold_patience = std::chrono::milliseconds(250);
    // A palette answer longer than this is no answer; the longest real ones are about 40.
    static constexpr std::size_t longest_answer = 128;

    // A question has gone to the terminal (in this order): OSC 4;entry;?, CSI 5n,
    // CSI 6n, DECRQSS for SGR, CSI c.
    void asked(TerminalAnswer::Kind kind, int entry = -1);
    // No answer is awaited any longer: the open questions are still recognised when
    // their answers come, but what may begin one is no longer held back for them.
    void give_up();
    // Whether any question asked is still open.
    bool waiting() const { return !open_.empty(); }

    struct Result {
        std::string keys;  // for the key decoder, in arrival order
        std::vector<TerminalAnswer> answers;
    };
    // Bytes that arrived at `now`.
    Result feed(std::string_view bytes, Duration now);
    // Time passes: held input that turned out to be no answer is let go.
    Result advance(Duration now) { return feed("", now); }
    // When advance() will next have something to let go, if ever.
    std::optional<Duration> wake_at() const;

private:
    struct Question {
        TerminalAnswer::Kind kind;
        int entry;
        bool live;  // held input waits for it
    };
    // Each take_* looks at the front of `s`: the bytes it uses (answer or not), or 0
    // to wait for more.
    std::size_t take(std::string_view s, bool settle, Result& out);
    std::size_t take_csi(std::string_view s, Result& out);
    std::size_t take_string(std::string_view s, bool settle, Result& out);
    bool open(TerminalAnswer::Kind kind, int entry = -1) const;
    bool live() const;
    // Closes the first open question of that kind (and entry); false when none is open.
    bool close(TerminalAnswer::Kind kind, int entry = -1);

    std::vector<Question> open_;
    std::string pending_;  // input that may be (part of) an answer
    Duration pending_since_{0};
    bool settled_ = false;            // held input has had its time; only bytes settle it now
    bool after_lone_escape_ = false;  // an answer just ended with a lone ESC (urxvt)
};

}  // namespace quimble
