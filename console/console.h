// The emulated PC as the game sees it, with the game's own operation names.
//
// A failing operation throws ConsoleError with its error number and the address of
// the call; end_program() throws ProgramEnd. Every wait (the tone queue's wait for
// room, read_key, counting pauses, the polls of the key loops) goes through
// wait_until(), which pumps the back end and sleeps; nothing here spins.
#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/announcer.h"
#include "console/audio_sink.h"
#include "console/backend.h"
#include "console/clock.h"
#include "console/error.h"
#include "console/keyboard.h"
#include "console/palette.h"
#include "console/random.h"
#include "console/text_screen.h"
#include "console/tone_queue.h"

namespace quimble {

struct ConsoleOptions {
    // Folders searched for screen images, in order (the current folder first).
    std::vector<std::filesystem::path> image_folders{"."};
    // How long one pass of a counting pause takes.
    Duration counting_pass = std::chrono::microseconds(200);
    // How long a poll that finds no key lets the back end sleep. When the game's pass
    // since the last poll changed nothing, the next poll sleeps until something is due.
    Duration poll_nap = std::chrono::milliseconds(10);
    // Green and brown shown in colours the red-green colour blind tell apart (shown_rgb).
    bool high_contrast = false;
    // The palette's changes are kept but not shown: every colour number shows the
    // display mode's own colour, so the win celebration's re-coloured black holds
    // still (for players who ask for reduced motion; the game sets no other entry).
    bool steady_palette = false;
    // A tone appended after a wait for room counts as appended at the step the room
    // came, when the thread woke no later than this: the sound's lead over the clock.
    Duration tone_catch_up = std::chrono::milliseconds(16);
    // The sound device is kept ready this long after the last tone ends.
    Duration sound_linger = std::chrono::seconds(3);
    // With no key for this long (counted from the start, then from the last key), every
    // wait throws IdleTimeout. None: the game waits for ever, as the PC did.
    std::optional<Duration> idle_exit = std::nullopt;
};

class Console {
public:
    Console(Clock& clock, Backend& backend, AudioSink* audio = nullptr,
            ConsoleOptions options = {});

    // Text screen.
    void set_text_mode();  // switches once; later calls change nothing
    void clear_screen();
    void set_colours(std::optional<int> foreground, std::optional<int> background,
                     CallSite site = CallSite::current());  // error 5 out of range
    void move_cursor(std::optional<int> row, std::optional<int> column,
                     CallSite site = CallSite::current());  // error 5 out of range
    void write_text(std::string_view text);
    void write_line(std::string_view text);
    int cursor_row() const;
    int cursor_column() const;
    void load_screen_image(std::string_view file_name,
                           CallSite site = CallSite::current());  // errors 53, 54, 70, 75, 76

    // Keyboard.
    std::string poll_key();  // never waits; "" when no key
    std::string read_key();  // waits for a key; one character
    void set_soft_key(int number, std::string_view text, CallSite site = CallSite::current());

    // Sound, palette and timing.
    void play_tone(int frequency_hz, float duration_ticks, CallSite site = CallSite::current());
    void stop_tones();
    void set_palette(int attribute, int colour, CallSite site = CallSite::current());
    // N passes of a loop that counts and does nothing else, each a fixed time, slept.
    void counting_pause(int passes);

    // Words, which the DOS console did not have: `sentence` goes to the announcer, if
    // there is one, once the page as it stands now has been shown (after the back end
    // has been pumped for a frame interval, or at finish()); `screen` names the screen
    // the sentence opens, or is empty. Waits for nothing and changes nothing seen or heard.
    void announce(std::string_view sentence, std::string_view screen = {});
    void set_announcer(Announcer* announcer) { announcer_ = announcer; }

    // Random source and clock.
    float random_unit() { return random_.random_unit(); }
    void seed_random(double value) { random_.seed_random(value); }
    float time_of_day() const;

    // Leaving.
    [[noreturn]] void end_program();  // stops tones, throws ProgramEnd
    // Writes the error report at the cursor, stops the tones and, with a player
    // there, waits for a key. The caller then ends the program.
    void report_error(const ConsoleError& error);
    // Shows the last page and hands the terminal or window back.
    void finish();

    // The one place that waits: pumps the back end until `deadline`, or until a key
    // is waiting when `until_key` is set. Throws IdleTimeout (see ConsoleOptions).
    void wait_until(Duration deadline, bool until_key = false);
    Display display();

    // The parts, for back ends, tools and tests.
    const TextScreen& screen() const { return screen_; }
    TextScreen& screen() { return screen_; }
    Keyboard& keyboard() { return keyboard_; }
    const Palette& palette() const { return palette_; }
    const ToneQueue& tones() const { return tones_; }
    RandomSource& random() { return random_; }

private:
    // What a pass of a key loop can change that matters to what is shown or heard.
    struct PollState {
        std::uint64_t generation;
        std::array<std::uint8_t, 16> palette;
        std::array<std::uint8_t, 16> shown;
        std::optional<Duration> next_shown_change;
        std::uint64_t tone_calls;
        friend bool operator==(const PollState&, const PollState&) = default;
    };
    PollState poll_state() const;
    // Tells the sink whether a tone may come soon; narrows `pump_deadline` to the
    // moment the answer changes.
    void tend_sound(Duration now, Duration& pump_deadline);
    // Whether any cell has the blink bit (checked again only when the page changed).
    bool page_blinks();
    // Gives the announcer the sentences whose page has been shown by `now` (all with `all`).
    void tell(Duration now, bool all = false);

    Clock& clock_;
    Backend& backend_;
    AudioSink* audio_;
    ConsoleOptions options_;
    TextScreen screen_;
    Keyboard keyboard_;
    Palette palette_;
    FlashLimiter limiter_;
    ToneQueue tones_;
    RandomSource random_;
    bool text_mode_set_ = false;
    std::uint64_t blink_checked_generation_ = ~std::uint64_t{0};
    bool page_blinks_ = false;
    std::optional<PollState> last_poll_;
    std::uint64_t tone_calls_ = 0;
    Duration tone_lag_{0};  // how far the tone queue's clock trails after late wake-ups
    std::optional<Duration> sound_until_;  // the last tone's end, or its stop
    bool typing_ = false;                  // keys were read since the last tone
    bool sound_expected_ = false;          // as last told to the sink
    struct Sentence {
        std::string text;
        std::string screen;
        std::optional<Duration> pumped_from;  // the first pump after it was said
    };
    Announcer* announcer_ = nullptr;
    std::deque<Sentence> unsaid_;
    Duration last_key_at_;                 // or the start, for idle_exit
    std::uint64_t keys_counted_ = 0;       // keyboard_.keys_arrived() at last_key_at_
};

}  // namespace quimble
