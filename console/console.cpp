// The console facade: the game's operations over the screen, keyboard and clock, and
// the one place where the program waits. (Tones and the palette are in console_sound.cpp.)
#include "console/console.h"

#include <algorithm>
#include <utility>

#include "console/frame_gate.h"
#include "console/screen_image.h"

namespace quimble {

namespace {

// VGA text blink: the character shows for 16 frames of 70 Hz and hides for 16.
constexpr std::int64_t blink_phase_numerator_ns = 16LL * 1'000'000'000;  // per 70 phases
constexpr std::int64_t blink_phases_per_numerator = 70;

std::int64_t blink_phase(Duration now) {
    return now.count() * blink_phases_per_numerator / blink_phase_numerator_ns;
}

Duration blink_phase_start(std::int64_t phase) {
    // Rounded up, so the phase has really begun at the returned time.
    return Duration{(phase * blink_phase_numerator_ns + blink_phases_per_numerator - 1) /
                    blink_phases_per_numerator};
}

constexpr std::uint8_t report_attribute = 0x07;  // light grey on black, readable over any picture
constexpr Duration report_pause = std::chrono::milliseconds(500);
// How long one wait for a key asks the back end to sleep; the loop simply asks again.
constexpr Duration key_wait_slice = std::chrono::hours(1);

}  // namespace

Console::Console(Clock& clock, Backend& backend, AudioSink* audio, ConsoleOptions options)
    : clock_(clock),
      backend_(backend),
      audio_(audio),
      options_(std::move(options)),
      last_key_at_(clock_.now()) {}

void Console::set_text_mode() {
    if (text_mode_set_) {
        return;
    }
    text_mode_set_ = true;
    std::array<std::uint8_t, page_bytes> blank_page;
    for (std::size_t i = 0; i < page_bytes; i += 2) {
        blank_page[i] = ' ';
        blank_page[i + 1] = 0x07;
    }
    screen_.store_bytes(0, blank_page);
    screen_.move_cursor(1, 1);
    palette_.reset();
    limiter_.reset(palette_, clock_.now());
}

void Console::clear_screen() {
    screen_.clear();
}

void Console::set_colours(std::optional<int> foreground, std::optional<int> background,
                          CallSite site) {
    if (!screen_.set_colours(foreground.value_or(screen_.foreground()),
                             background.value_or(screen_.background()))) {
        raise_error(error_number::illegal_function_call, site);
    }
}

void Console::move_cursor(std::optional<int> row, std::optional<int> column, CallSite site) {
    if (!screen_.move_cursor(row, column)) {
        raise_error(error_number::illegal_function_call, site);
    }
}

void Console::write_text(std::string_view text) {
    screen_.write_text(text);
}

void Console::write_line(std::string_view text) {
    screen_.write_line(text);
}

int Console::cursor_row() const {
    return screen_.cursor_row();
}

int Console::cursor_column() const {
    return screen_.cursor_column();
}

void Console::load_screen_image(std::string_view file_name, CallSite site) {
    if (const ImageResult error =
            quimble::load_screen_image(options_.image_folders, file_name, screen_);
        error != 0) {
        throw ConsoleError{error, code_address(site), std::string(file_name)};
    }
}

std::string Console::poll_key() {
    if (keyboard_.key_waiting()) {
        last_poll_.reset();
        backend_.pump(display(), keyboard_, clock_.now());  // the page is still presented
        return keyboard_.poll_key();
    }
    // The key loops are passes that do the same again until a key comes: when the pass
    // since the last poll changed nothing, the next will change nothing either, so the
    // poll may sleep until a key or until the shown palette may change (blinks and the
    // sound are tended inside the wait).
    const Duration now = clock_.now();
    Duration deadline = now + options_.poll_nap;
    if (last_poll_ == poll_state()) {
        deadline = now + key_wait_slice;
        if (const auto change = limiter_.next_change()) deadline = std::max(now, *change);
    }
    wait_until(deadline, true);
    last_poll_ = poll_state();
    return keyboard_.poll_key();
}

Console::PollState Console::poll_state() const {
    return {screen_.generation(), palette_.entries(), limiter_.shown(), limiter_.next_change(),
            tone_calls_};
}

std::string Console::read_key() {
    while (true) {
        if (const auto c = keyboard_.read_key_now()) {
            typing_ = true;  // a guess is under way: its tones may come at any key
            return std::string(1, *c);
        }
        wait_until(clock_.now() + key_wait_slice, true);
    }
}

void Console::set_soft_key(int number, std::string_view text, CallSite site) {
    if (!keyboard_.set_soft_key(number, text)) {
        raise_error(error_number::illegal_function_call, site);
    }
}

float Console::time_of_day() const {
    return quimble::time_of_day(clock_.local_time());
}

void Console::end_program() {
    stop_tones();
    throw ProgramEnd{};
}

void Console::report_error(const ConsoleError& error) {
    screen_.console_line_end(report_attribute);
    const std::string line = error_report_line(error.number, error.address);
    screen_.write_console_text(line, report_attribute);
    screen_.console_line_end(report_attribute);
    stop_tones();
    announce(line, "Error");
    if (!backend_.interactive()) {
        return;
    }
    screen_.console_line_end(report_attribute);
    constexpr std::string_view hit_any_key = "Hit any key to return to system";
    screen_.write_console_text(hit_any_key, report_attribute);
    announce(hit_any_key);
    try {
        wait_until(clock_.now() + report_pause);
        keyboard_.discard_pending();
        while (!keyboard_.read_key_now()) {
            wait_until(clock_.now() + key_wait_slice, true);
        }
    } catch (const IdleTimeout&) {
        // Nobody there to hit the key: the report stands as it is.
    }
    screen_.console_line_end(report_attribute);
}

void Console::finish() {
    backend_.finish(display());
    tell(clock_.now(), true);
}

void Console::announce(std::string_view sentence, std::string_view screen) {
    if (announcer_ != nullptr) unsaid_.push_back({std::string(sentence), std::string(screen), {}});
}

void Console::tell(Duration now, bool all) {
    while (!unsaid_.empty() &&
           (all || (unsaid_.front().pumped_from &&
                    now >= *unsaid_.front().pumped_from + FrameGate::frame_interval))) {
        announcer_->say(unsaid_.front().text, unsaid_.front().screen);
        unsaid_.pop_front();
    }
}

bool Console::page_blinks() {
    if (blink_checked_generation_ != screen_.generation()) {
        blink_checked_generation_ = screen_.generation();
        page_blinks_ = any_cell_blinks(screen_.page());
    }
    return page_blinks_;
}

void Console::wait_until(Duration deadline, bool until_key) {
    while (true) {
        const Duration now = clock_.now();
        Duration pump_deadline = deadline;
        if (until_key && keyboard_.key_waiting()) {
            pump_deadline = now;
        }
        if (const auto change = limiter_.next_change(); change && *change < pump_deadline) {
            pump_deadline = *change;
        }
        if (page_blinks()) {
            pump_deadline = std::min(pump_deadline, blink_phase_start(blink_phase(now) + 1));
        }
        tend_sound(now, pump_deadline);
        if (options_.idle_exit) {
            const Duration idle_end = last_key_at_ + *options_.idle_exit;
            if (now >= idle_end) throw IdleTimeout{};
            pump_deadline = std::min(pump_deadline, idle_end);
        }
        // A sentence waits for a frame interval of pumping, within which a back end
        // shows the page as it stood when the sentence was said.
        for (Sentence& s : unsaid_) {
            if (!s.pumped_from) s.pumped_from = now;
        }
        if (!unsaid_.empty()) {
            pump_deadline =
                std::min(pump_deadline, *unsaid_.front().pumped_from + FrameGate::frame_interval);
        }
        backend_.pump(display(), keyboard_, pump_deadline);
        if (keyboard_.keys_arrived() != keys_counted_) {
            keys_counted_ = keyboard_.keys_arrived();
            last_key_at_ = clock_.now();
        }
        if (!unsaid_.empty()) tell(clock_.now());
        if ((until_key && keyboard_.key_waiting()) || clock_.now() >= deadline) {
            return;
        }
    }
}

void Console::tend_sound(Duration now, Duration& pump_deadline) {
    if (audio_ == nullptr) return;
    const bool soon = typing_ || (sound_until_ && now < *sound_until_ + options_.sound_linger);
    if (soon != sound_expected_) {
        sound_expected_ = soon;
        audio_->expect_tones(soon);
    }
    if (soon && !typing_)
        pump_deadline = std::min(pump_deadline, *sound_until_ + options_.sound_linger);
}

Display Console::display() {
    const Duration now = clock_.now();
    static const Palette mode_palette;
    const auto& shown = limiter_.update(options_.steady_palette ? mode_palette : palette_, now);
    Display d{screen_, {}, blink_phase(now) % 2 == 0};
    for (std::size_t i = 0; i < d.colours.size(); ++i) {
        d.colours[i] = shown_rgb(shown[i], options_.high_contrast);
    }
    return d;
}

}  // namespace quimble
