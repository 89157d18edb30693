// SDL2 is loaded at run time, like the sound, so the game runs in the terminal where
// SDL or a display is missing.
//
// The page is scaled in software and written straight into the window's surface,
// only where it changed. On a machine without a GPU (Xvfb, a VM, a remote display)
// this costs a fraction of what a GPU emulated in software does (a thread pool and a
// whole-page upload each frame), and with a GPU it costs no more: a few rectangles a
// second reach the display.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "frontend/sdl/sdl_library.h"
#include "frontend/window/key_map.h"
#include "frontend/window/page_renderer.h"
#include "frontend/window/window_backend.h"

namespace quimble {

bool toggles_fullscreen(int scancode, unsigned modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool gui = (modifiers & KMOD_GUI) != 0;
    if (scancode == SDL_SCANCODE_F11) return !shift && !ctrl && !alt && !gui;
    if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) {
        return alt && !ctrl && !gui;
    }
    return false;
}

namespace {

#define WINDOW_FUNCTIONS(X)     \
    X(SetHint)                  \
    X(InitSubSystem)            \
    X(QuitSubSystem)            \
    X(GetError)                 \
    X(CreateWindow)             \
    X(DestroyWindow)            \
    X(SetWindowMinimumSize)     \
    X(GetWindowSurface)         \
    X(UpdateWindowSurface)      \
    X(UpdateWindowSurfaceRects) \
    X(ConvertPixels)            \
    X(SetWindowFullscreen)      \
    X(GetWindowFlags)           \
    X(GetDesktopDisplayMode)    \
    X(ShowCursor)               \
    X(WaitEventTimeout)         \
    X(StartTextInput)           \
    X(PumpEvents)               \
    X(PeepEvents)               \
    X(GetCurrentVideoDriver)

struct SdlApi {
    QUIMBLE_SDL_TABLE(WINDOW_FUNCTIONS)
};

// The icon is left out where SDL lacks these.
#define ICON_FUNCTIONS(X) X(CreateRGBSurfaceWithFormatFrom) X(SetWindowIcon) X(FreeSurface)

struct IconApi {
    QUIMBLE_SDL_TABLE(ICON_FUNCTIONS)
};

// Pumps of the display's queue this close together find nothing the first did not.
constexpr Duration pump_gap = std::chrono::milliseconds(1);

// Whether the surface holds pixels as 0x??RRGGBB words, as the scaler writes them.
bool takes_our_pixels(const SDL_Surface& s) {
    return s.format->BytesPerPixel == 4 && s.format->Rmask == 0xFF0000u &&
           s.format->Gmask == 0x00FF00u && s.format->Bmask == 0x0000FFu;
}

}  // namespace

struct WindowBackend::Sdl {
    const SdlApi& api;
    SDL_Window* window = nullptr;

    explicit Sdl(const SdlApi& a) : api(a) {}
    ~Sdl() { close(); }
    void close() {
        if (window != nullptr) {
            api.DestroyWindow(window);
            api.QuitSubSystem(SDL_INIT_VIDEO);
        }
        window = nullptr;
    }
};

WindowBackend::WindowBackend(Clock& clock) : clock_(clock), page_(page_pixels) {
    const SdlApi* api = load_sdl_table<SdlApi>();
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
    const bool driver_named = std::getenv("SDL_VIDEODRIVER") != nullptr;
    const std::string no_display =
        "cannot open a window: " +
        no_display_reason(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (init != 0) {
        throw std::runtime_error(
            driver_named ? std::string("cannot open a window: ") + api->GetError() : no_display);
    }
    // Without a display SDL falls back on drivers that show nothing; a game nobody
    // can see must not go on running. Asked for by name (tests), they are fine.
    const std::string driver = api->GetCurrentVideoDriver() ? api->GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !driver_named) {
        api->QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(no_display);
    }
    // X11 takes the surface as shared memory. Left alone, SDL would put a GPU renderer
    // behind it, under Xvfb one emulated in software. Other drivers (Wayland) have no
    // surface of their own and need that renderer. SDL_FRAMEBUFFER_ACCELERATION in the
    // environment still decides.
    if (driver == "x11" || driver == "offscreen" || driver == "dummy") {
        api->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }

    SDL_DisplayMode desktop{};
    const PixelRect size = api->GetDesktopDisplayMode(0, &desktop) == 0
                               ? default_window_size(desktop.w, desktop.h)
                               : PixelRect{0, 0, 960, 720};
    sdl_ = std::make_unique<Sdl>(*api);
    sdl_->window =
        api->CreateWindow("QUIMBLE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (sdl_->window == nullptr) {
        const std::string why = api->GetError();
        api->QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open a window: " + why);
    }
    api->SetWindowMinimumSize(sdl_->window, min_width, min_height);
    if (api->GetWindowSurface(sdl_->window) == nullptr) {
        throw std::runtime_error(std::string("cannot draw in the window: ") + api->GetError());
    }
    api->StartTextInput();
    font_ = load_cell_font(font_note_);
    pointer_hide_at_ = clock_.now() + pointer_timeout;
}

WindowBackend::~WindowBackend() = default;

void WindowBackend::draw(bool fresh, bool whole, const std::vector<CellArea>& changed) {
    const SdlApi& api = sdl_->api;
    SDL_Surface* surface = api.GetWindowSurface(sdl_->window);
    if (surface == nullptr) {
        throw std::runtime_error(std::string("cannot draw in the window: ") + api.GetError());
    }
    const PixelRect area = letterbox(surface->w, surface->h);
    if (area.empty()) return;  // a window of no size shows nothing
    if (!scaler_ || area_ != area) {
        area_ = area;
        scaler_.emplace(page_width_px, page_height_px, area.w, area.h);
        fresh = true;
    }

    const bool direct = takes_our_pixels(*surface);
    const std::size_t surface_pitch = static_cast<std::size_t>(surface->pitch) / 4;
    std::uint32_t* out;
    std::size_t pitch;
    if (direct) {
        out = static_cast<std::uint32_t*>(surface->pixels) +
              static_cast<std::size_t>(area.y) * surface_pitch + static_cast<std::size_t>(area.x);
        pitch = surface_pitch;
    } else {
        frame_.resize(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h));
        out = frame_.data();
        pitch = static_cast<std::size_t>(area.w);
    }
    // Into the surface, unless the scaler could write there itself.
    const auto deliver = [&](const PixelRect& r) {
        if (direct || r.empty()) return;
        const std::uint32_t* from = frame_.data() + static_cast<std::size_t>(r.y) * pitch + r.x;
        auto* to = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(area.y + r.y) * surface->pitch +
                   static_cast<std::ptrdiff_t>(area.x + r.x) * surface->format->BytesPerPixel;
        api.ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, from, static_cast<int>(pitch * 4),
                          surface->format->format, to, surface->pitch);
    };

    const PixelRect page{0, 0, page_width_px, page_height_px};
    if (fresh) {
        // Black around the page, then the page.
        std::fill_n(static_cast<std::uint8_t*>(surface->pixels),
                    static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h),
                    std::uint8_t{0});
        deliver(scaler_->scale(page_, page, out, pitch));
        api.UpdateWindowSurface(sdl_->window);
        return;
    }
    if (whole) {  // the black around it stays
        deliver(scaler_->scale(page_, page, out, pitch));
        const SDL_Rect rect{area.x, area.y, area.w, area.h};
        api.UpdateWindowSurfaceRects(sdl_->window, &rect, 1);
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const CellArea& cells : changed) {
        const PixelRect r = scaler_->scale(page_, pixels_of(cells), out, pitch);
        if (r.empty()) continue;
        deliver(r);
        rects.push_back({area.x + r.x, area.y + r.y, r.w, r.h});
    }
    if (!rects.empty()) {
        api.UpdateWindowSurfaceRects(sdl_->window, rects.data(), static_cast<int>(rects.size()));
    }
}

bool WindowBackend::present(const Display& display, Duration now) {
    const bool differs = redraw_ || gate_.changed(display);
    if (!differs && !repaint_) return true;
    if (!differs) {
        sdl_->api.UpdateWindowSurface(sdl_->window);  // the surface still holds the page
        repaint_ = false;
        return true;
    }
    if (!gate_.due(now)) return false;

    // A new colour may show anywhere; otherwise only the cells that changed are drawn.
    const bool whole = redraw_ || display.colours != gate_.shown_colours();
    const auto page = display.screen.page();
    std::vector<CellArea> changed;
    if (whole) {
        render_page(display, font_, page_);
    } else {
        changed =
            changed_cells(page, shown_page_, display.blink_visible != gate_.shown_blink_visible());
        for (const CellArea& cells : changed) render_page(display, font_, page_, cells);
    }
    draw(redraw_, whole, changed);
    std::copy(page.begin(), page.end(), shown_page_.begin());

    redraw_ = false;
    repaint_ = false;
    gate_.shown(display, any_cell_blinks(page));
    gate_.sent(now);
    return true;
}

bool WindowBackend::handle_event(const void* raw, Keyboard& keyboard) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    switch (event.type) {
        case SDL_QUIT:
            throw WindowClosed{};
        case SDL_KEYDOWN: {
            // Window keys are taken before the game's key map sees them.
            if (toggles_fullscreen(event.key.keysym.scancode, event.key.keysym.mod)) {
                swallow_text_ = true;
                if (event.key.repeat == 0) {
                    const SdlApi& api = sdl_->api;
                    const bool full =
                        (api.GetWindowFlags(sdl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
                    api.SetWindowFullscreen(sdl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    redraw_ = true;
                }
                return false;
            }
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
        case SDL_MOUSEMOTION:
            if (!pointer_shown_) sdl_->api.ShowCursor(SDL_ENABLE);
            pointer_shown_ = true;
            pointer_hide_at_ = clock_.now() + pointer_timeout;
            return false;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    repaint_ = true;
                    break;
                default:
                    break;
            }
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
        // Each look at the display's queue costs a dozen system calls; a pump that
        // follows a look at once (the wait below looks too) has nothing new to find.
        const Duration before = clock_.now();
        if (!first || before - last_pumped_ >= pump_gap) {
            api.PumpEvents();
            last_pumped_ = before;
            while (api.PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
                got_keys = handle_event(&event, keyboard) || got_keys;
            }
        }
        const Duration now = clock_.now();
        if (pointer_shown_ && now >= pointer_hide_at_) {
            api.ShowCursor(SDL_DISABLE);
            pointer_shown_ = false;
        }
        const bool drawn = present(display, now);
        if (got_keys || now >= deadline) return;

        Duration wake = drawn ? deadline : std::min(deadline, gate_.next_at());
        if (pointer_shown_) wake = std::min(wake, pointer_hide_at_);
        // Whole milliseconds, rounded up so that we never wake just short of the deadline.
        const auto wait_ms = std::clamp<std::int64_t>(
            (std::chrono::duration_cast<std::chrono::microseconds>(wake - now).count() + 999) /
                1000,
            1, 60'000);
        const int got = api.WaitEventTimeout(&event, static_cast<int>(wait_ms));
        last_pumped_ = clock_.now();
        if (got != 0) {
            got_keys = handle_event(&event, keyboard) || got_keys;
        } else if (drawn && last_pumped_ >= deadline) {
            return;  // a quiet wait: nothing new to collect or show
        }
    }
}

void WindowBackend::finish(const Display&) {
    if (sdl_) sdl_->close();
}

void WindowBackend::set_icon(std::span<const std::uint32_t> argb, int size) {
    const IconApi* api = load_sdl_table<IconApi>();
    if (!sdl_ || argb.size() != static_cast<std::size_t>(size) * size || api == nullptr) return;
    // SDL copies the pixels for the window; it only reads them here.
    if (SDL_Surface* icon =
            api->CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb.data()), size, size,
                                                32, size * 4, SDL_PIXELFORMAT_ARGB8888)) {
        api->SetWindowIcon(sdl_->window, icon);
        api->FreeSurface(icon);
    }
}

}  // namespace quimble
