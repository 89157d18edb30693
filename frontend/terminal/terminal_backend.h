// The game in a real terminal: the page drawn with damage tracking, keys decoded
// from the terminal's sequences, sleeping in poll() between.
//
// Output never blocks the game: a frame the terminal has not taken yet is held (at
// most one), later frames are skipped, and the newest page goes once it has been
// taken. A terminal that answered the status request at start gets one after each
// frame, so no new frame goes before it has read the last one, however large the
// buffers between; one that stops answering holds a frame up once, briefly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/backend.h"
#include "console/frame_gate.h"
#include "frontend/terminal/key_decoder.h"
#include "frontend/terminal/renderer.h"
#include "frontend/terminal/terminal_session.h"
#include "frontend/terminal/terminfo.h"

namespace quimble {

// The colour depth and traits from what the environment says of the terminal.
TerminalTraits traits_from_environment(const char* (*get)(const char*));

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
    void grow();
    void handle_signals();
    // Draws when the display changed and the frame rate allows; false while a frame waits.
    bool present(const Display& display, Duration now);
    Duration status_deadline() const;
    bool collect(Keyboard& keyboard, Duration now);
    // Takes the terminal's answers out of the input; what is left are keys.
    std::string take_answers(const std::string& bytes, Duration now);
    void update_give_back();

    Clock& clock_;
    TerminalSession session_;
    TerminalInfo terminfo_;  // $TERM's entry, read once
    KeyDecoder decoder_;
    TerminalTraits traits_;
    Renderer renderer_;
    FrameGate gate_;

    std::string unsent_;        // the part of the last frame the terminal has not taken
    std::string size_back_;     // the request that gives the terminal its size back
    std::string palette_back_;  // the sequence that gives it its palette back
    // Questions at start: answered (or given up) by probe_until_.
    bool probing_ = true;
    Duration probe_until_{0};
    std::string held_input_;  // input that may be the start of an answer
    Duration held_since_{0};
    std::string typed_early_;       // keys typed while the UTF-8 question waited
    bool status_answered_ = false;  // the start's status request was answered
    bool answers_ = false;          // the terminal answers status requests
    bool awaiting_status_ = false;
    Duration status_asked_at_{0};
    // What the terminal reads in a tenth of a second, learnt from the answers: a frame
    // goes in parts of that size, so a key's effect is never queued behind a long one.
    std::size_t budget_ = SIZE_MAX;
    std::size_t asked_after_ = 0;  // bytes sent with the status request in flight
};

}  // namespace quimble
