// SDL2 is loaded at run time, like the sound, so the game runs in the terminal where
// SDL or a display is missing.
#include "frontend/window/window_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "frontend/sdl/sdl_library.h"
#include "frontend/window/key_map.h"
#include "frontend/window/page_renderer.h"

namespace quimble {

#ifdef QUIMBLE_HAVE_SDL_HEADERS

namespace {

#define QUIMBLE_SDL_FUNCTIONS(X)                                                                  \
    X(SetHint)                                                                                    \
    X(InitSubSystem)                                                                              \
    X(QuitSubSystem) X(GetError) X(CreateWindow) X(DestroyWindow) X(SetWindowMinimumSize)         \
        X(CreateRenderer) X(DestroyRenderer) X(GetRendererOutputSize) X(CreateTexture)            \
            X(DestroyTexture) X(UpdateTexture) X(SetRenderDrawColor) X(RenderClear) X(RenderCopy) \
                X(RenderPresent) X(PollEvent) X(WaitEventTimeout) X(StartTextInput) X(PumpEvents) \
                    X(PeepEvents) X(GetCurrentVideoDriver)

struct SdlApi {
#define QUIMBLE_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
    QUIMBLE_SDL_FUNCTIONS(QUIMBLE_SDL_MEMBER)
#undef QUIMBLE_SDL_MEMBER
};

const SdlApi* load_sdl() {
    static const std::optional<SdlApi> api = []() -> std::optional<SdlApi> {
        SdlApi a;
        bool all = true;
#define QUIMBLE_SDL_FIND(name) all = find_sdl_function("SDL_" #name, a.name) && all;
        QUIMBLE_SDL_FUNCTIONS(QUIMBLE_SDL_FIND)
#undef QUIMBLE_SDL_FIND
        if (all) return a;
        return std::nullopt;
    }();
    return api ? &*api : nullptr;
}

// Pumps of the display's queue this close together find nothing the first did not.
constexpr Duration pump_gap = std::chrono::milliseconds(1);
constexpr int default_width = 640;  // the page in a 4:3 area: 640 x 400 shown as 640 x 480
constexpr int default_height = 480;

// The largest 4:3 rectangle in the middle of the output.
SDL_Rect letterbox(int width, int height) {
    const int w = std::min(width, height * 4 / 3);
    const int h = std::min(height, w * 3 / 4);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace

struct WindowBackend::Sdl {
    const SdlApi& api;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_scale = 0;

    explicit Sdl(const SdlApi& a) : api(a) {}
    ~Sdl() { close(); }
    void close() {
        if (texture != nullptr) api.DestroyTexture(texture);
        if (renderer != nullptr) api.DestroyRenderer(renderer);
        if (window != nullptr) {
            api.DestroyWindow(window);
            api.QuitSubSystem(SDL_INIT_VIDEO);
        }
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
    }
};

WindowBackend::WindowBackend(Clock& clock) : clock_(clock), page_(page_pixels) {
    const SdlApi* api = load_sdl();
    if (api == nullptr)
        throw std::runtime_error("cannot open a window: SDL2 (libSDL2-2.0.so.0) is not installed");
    // Closing the window ends the game; SIGINT and SIGTERM keep their usual meaning.
    api->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A game that waits on its title should not keep the screen saver away.
    api->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const int init = [&] {
        QuietStderr quiet;
        return api->InitSubSystem(SDL_INIT_VIDEO);
    }();
    if (init != 0) {
        throw std::runtime_error(std::string("cannot open a window: ") + api->GetError());
    }
    // Without a display SDL falls back on drivers that show nothing; a game nobody
    // can see must not go on running. Asked for by name (tests), they are fine.
    const std::string driver = api->GetCurrentVideoDriver() ? api->GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        api->QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(
            "cannot open a window: no display (DISPLAY or WAYLAND_DISPLAY is not set)");
    }
    sdl_ = std::make_unique<Sdl>(*api);
    sdl_->window =
        api->CreateWindow("QUIMBLE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, default_width,
                          default_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (sdl_->window == nullptr) {
        const std::string why = api->GetError();
        api->QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open a window: " + why);
    }
    api->SetWindowMinimumSize(sdl_->window, 320, 240);
    sdl_->renderer = api->CreateRenderer(sdl_->window, -1, 0);
    if (sdl_->renderer == nullptr) {
        throw std::runtime_error(std::string("cannot draw in the window: ") + api->GetError());
    }
    api->StartTextInput();
    font_ = load_cell_font(font_note_);
}

WindowBackend::~WindowBackend() = default;

bool WindowBackend::present(const Display& display, Duration now) {
    const bool changed = dirty_ || display.screen.generation() != shown_generation_ ||
                         display.colours != shown_colours_ ||
                         (shown_blinks_ && display.blink_visible != shown_blink_);
    if (!changed) return true;
    if (now < next_frame_at_) return false;
    const SdlApi& api = sdl_->api;

    int out_w = 0;
    int out_h = 0;
    api.GetRendererOutputSize(sdl_->renderer, &out_w, &out_h);
    const SDL_Rect area = letterbox(out_w, out_h);
    // Crisp and even: the page is blown up by whole pixels as far as the area allows,
    // and only the last step, less than one pixel's worth, is smoothed.
    const int scale = std::max(1, std::min(area.w / page_width_px, area.h / page_height_px));
    if (sdl_->texture == nullptr || sdl_->texture_scale != scale) {
        if (sdl_->texture != nullptr) api.DestroyTexture(sdl_->texture);
        api.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        sdl_->texture =
            api.CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              page_width_px * scale, page_height_px * scale);
        if (sdl_->texture == nullptr) {
            throw std::runtime_error(std::string("cannot draw in the window: ") + api.GetError());
        }
        sdl_->texture_scale = scale;
        scaled_.assign(scale > 1 ? page_pixels * static_cast<std::size_t>(scale * scale) : 0, 0);
    }

    shown_blinks_ = render_page(display, font_, page_);
    const std::uint32_t* pixels = page_.data();
    if (scale > 1) {
        scale_pixels(page_, scale, scaled_);
        pixels = scaled_.data();
    }
    api.UpdateTexture(sdl_->texture, nullptr, pixels,
                      page_width_px * scale * static_cast<int>(sizeof(std::uint32_t)));
    api.SetRenderDrawColor(sdl_->renderer, 0, 0, 0, 255);
    api.RenderClear(sdl_->renderer);
    api.RenderCopy(sdl_->renderer, sdl_->texture, nullptr, &area);
    api.RenderPresent(sdl_->renderer);

    dirty_ = false;
    shown_generation_ = display.screen.generation();
    shown_colours_ = display.colours;
    shown_blink_ = display.blink_visible;
    next_frame_at_ = now + frame_interval;
    return true;
}

bool WindowBackend::handle_event(const void* raw, Keyboard& keyboard) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    switch (event.type) {
        case SDL_QUIT:
            throw WindowClosed{};
        case SDL_KEYDOWN: {
            const SdlKeyPress press{event.key.keysym.scancode, event.key.keysym.sym,
                                    event.key.keysym.mod};
            swallow_text_ = press_swallows_text(press);
            if (const auto key = key_from_press(press)) {
                keyboard.push(*key);
                return true;
            }
            return false;
        }
        case SDL_TEXTINPUT: {
            if (swallow_text_) return false;
            const auto keys = keys_from_text(event.text.text);
            for (const KeyEvent& key : keys) keyboard.push(key);
            return !keys.empty();
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                    dirty_ = true;
                    break;
                default:
                    break;
            }
            return false;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The texture may be gone with the device: make it anew.
            if (sdl_->texture != nullptr) sdl_->api.DestroyTexture(sdl_->texture);
            sdl_->texture = nullptr;
            dirty_ = true;
            return false;
        default:
            return false;
    }
}

void WindowBackend::pump(const Display& display, Keyboard& keyboard, Duration deadline) {
    const SdlApi& api = sdl_->api;
    bool got_keys = false;
    for (bool first = true;; first = false) {
        SDL_Event event;
        // Each look at the display's queue costs a dozen system calls; a poll that
        // follows a wait at once has nothing new to find.
        const Duration before = clock_.now();
        if (!first || deadline > before || before - last_pumped_ >= pump_gap) {
            api.PumpEvents();
            last_pumped_ = before;
            while (api.PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
                got_keys = handle_event(&event, keyboard) || got_keys;
            }
        }
        const Duration now = clock_.now();
        const bool drawn = present(display, now);
        if (got_keys || now >= deadline) return;

        const Duration wake = drawn ? deadline : std::min(deadline, next_frame_at_);
        // Whole milliseconds, rounded up so that we never wake just short of the deadline.
        const auto wait_ms = std::clamp<std::int64_t>(
            (std::chrono::duration_cast<std::chrono::microseconds>(wake - now).count() + 999) /
                1000,
            1, 60'000);
        if (api.WaitEventTimeout(&event, static_cast<int>(wait_ms)) != 0) {
            got_keys = handle_event(&event, keyboard) || got_keys;
        } else if (drawn && clock_.now() >= deadline) {
            last_pumped_ = clock_.now();
            return;  // a quiet wait: nothing new to collect or show
        }
    }
}

void WindowBackend::finish(const Display&) {
    if (sdl_) sdl_->close();
}

void WindowBackend::set_icon(std::span<const std::uint32_t> argb, int size) {
    decltype(&SDL_CreateRGBSurfaceWithFormatFrom) make = nullptr;
    decltype(&SDL_SetWindowIcon) set = nullptr;
    decltype(&SDL_FreeSurface) free = nullptr;
    if (!sdl_ || argb.size() != static_cast<std::size_t>(size) * size ||
        !find_sdl_function("SDL_CreateRGBSurfaceWithFormatFrom", make) ||
        !find_sdl_function("SDL_SetWindowIcon", set) || !find_sdl_function("SDL_FreeSurface", free))
        return;
    // SDL copies the pixels for the window; it only reads them here.
    if (SDL_Surface* icon = make(const_cast<std::uint32_t*>(argb.data()), size, size, 32, size * 4,
                                 SDL_PIXELFORMAT_ARGB8888)) {
        set(sdl_->window, icon);
        free(icon);
    }
}

#else  // built without the SDL headers

struct WindowBackend::Sdl {};

WindowBackend::WindowBackend(Clock& clock) : clock_(clock) {
    throw std::runtime_error("cannot open a window: this quimble was built without SDL2");
}
WindowBackend::~WindowBackend() = default;
bool WindowBackend::present(const Display&, Duration) {
    return true;
}
bool WindowBackend::handle_event(const void*, Keyboard&) {
    return false;
}
void WindowBackend::pump(const Display&, Keyboard&, Duration) {}
void WindowBackend::finish(const Display&) {}
void WindowBackend::set_icon(std::span<const std::uint32_t>, int) {}

#endif

}  // namespace quimble
