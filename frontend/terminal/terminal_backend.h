// The game in a real terminal: the page drawn with damage tracking, keys decoded
// from the terminal's sequences, sleeping in ppoll() between.
//
// Its parts: the questions at start and their answers (answer_parser.h), the pace of
// frames (frame_pacer.h), what is known of each terminal (terminals.h), the bytes of a
// frame (renderer.h), the keys (key_decoder.h), holding the terminal and giving it
// back (terminal_session.h). This class runs them: the one round of questions before
// the screen is taken, growing the window, job control, present and collect.
//
// Output never blocks the game: a frame the terminal has not taken yet is held (at
// most one), later frames are skipped, and the newest page goes once it has been
// taken.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "console/backend.h"
#include "console/frame_gate.h"
#include "frontend/terminal/answer_parser.h"
#include "frontend/terminal/frame_pacer.h"
#include "frontend/terminal/key_decoder.h"
#include "frontend/terminal/renderer.h"
#include "frontend/terminal/terminal_session.h"
#include "frontend/terminal/terminals.h"
#include "frontend/terminal/terminfo.h"

namespace quimble {

class TerminalBackend final : public Backend {
public:
    // Takes over the terminal (std::runtime_error when there is none, or when it
    // cannot show the game's characters).
    explicit TerminalBackend(Clock& clock);
    // Gives the terminal back if finish() has not.
    ~TerminalBackend() override = default;

    // Throws TerminalLost when the terminal has gone away.
    void pump(const Display& display, Keyboard& keyboard, Duration deadline) override;
    bool interactive() const override { return true; }
    // The terminal as it was, and below the shell's command the page down to the cursor.
    void finish(const Display& display) override;

private:
    // The questions at start, all in one write (`utf8_check` first), and their answers
    // awaited before anything else is sent; throws where the terminal cannot show UTF-8.
    void ask_at_start(std::string_view utf8_check);
    void take_answer(const TerminalAnswer& answer, Duration now);
    void grow();
    void size_changed();
    void handle_signals();
    // Draws when the display changed and the frame rate allows; false while a frame waits.
    bool present(const Display& display, Duration now);
    // The bytes read: answers taken, keys to the keyboard; whether there were keys.
    bool take_input(std::string_view bytes, Duration now, Keyboard* keyboard);
    bool collect(Keyboard& keyboard, Duration now);
    void update_give_back();
    // Waits for `events` on `fd` until `until` on the clock; whether they came.
    bool wait_for(int fd, short events, Duration until);

    Clock& clock_;
    TerminalSession session_;
    TerminalInfo terminfo_;  // $TERM's entry, read once
    KnownTerminal known_;
    KeyDecoder decoder_;
    TerminalTraits traits_;
    Renderer renderer_;
    FrameGate gate_;
    AnswerParser answers_;
    FramePacer pacer_;

    std::string unsent_;  // the part of the last frame the terminal has not taken
    // The size the window had before the game grew it, the size it grew to: asked back
    // only while nobody has changed it since.
    std::pair<int, int> size_before_{0, 0};
    std::pair<int, int> size_wanted_{0, 0};
    bool size_changed_by_us_ = false;
    std::string palette_back_;  // the sequence that gives it its palette back
    std::array<std::string, 16> colours_at_start_;  // the palette's answers, each entry
    // The answers at start; what comes after asking_ is late.
    bool asking_ = true;
    Duration asked_at_{0};
    Duration round_trip_{0};
    bool start_status_open_ = false;
    bool status_answered_ = false;
    ColourAnswers colour_answers_;
    int utf8_column_ = 0;          // where the two-byte character left the cursor
    std::string typed_early_;      // keys typed while the questions waited
};

}  // namespace quimble
