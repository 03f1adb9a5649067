// The SDL2 window: the device screen scaled by an integer factor and turned by quarter turns,
// with the host keyboard, mouse and game controllers as the device's keys and pen.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/sdl2/keymap.h"
#include "platform/sdl2/sdl2_backend.h"
#include "platform/text.h"
#include "platform/view_fit.h"
#include "platform/window_system.h"

namespace {

// Shortest gap between two presents caused by drawing alone, about 125 a second at most; a forced
// present ignores it.
constexpr uint32_t kPresentIntervalMs = 8;

struct View {
    HostViewOptions& options = host_view_state();  // kept by host_view.cpp
    bool started = false;
    bool failed = false;
    bool close_sent = false;
    SDL_Window* window = nullptr;
    uint32_t shown_generation = 0;
    uint32_t last_present = 0;
    bool force = true;
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    std::map<std::pair<SDL_JoystickID, int>, int> axis_state;  // -1, 0, +1 per stick axis
    std::map<int64_t, UINT> held;  // the device key each held host input pressed
    std::vector<uint32_t> lut;
    uint32_t lut_format = 0;
    std::vector<uint32_t> turned;  // the screen as shown, before scaling, in the window's format
    std::vector<int> columns;      // for each window column of the picture, its view column
    ViewFit fit;                   // where the picture lay at the last present
    bool filling = false;          // the window covers the desktop
    bool fill_pending = false;     // --fullscreen: once the window is up and has shown a picture
    SDL_Rect windowed{};           // its place and size before it did
    int windowed_rotation = 0;     // and the turn it had then
};

View& view() {
    static View v;
    return v;
}

// Window size in host pixels. An odd number of quarter turns swaps the sides: a 240 x 320 device
// at scale 2 and rotation 1 needs 640 x 480.
void view_size(int* w, int* h) {
    const auto& o = view().options;
    bool turned = o.rotation % 2 != 0;
    *w = (turned ? device().height : device().width) * o.scale;
    *h = (turned ? device().width : device().height) * o.scale;
}

void set_fullscreen(bool on);

bool start() {
    View& v = view();
    if (v.started) return !v.failed;
    v.started = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "vexo: cannot open the window: %s\n", SDL_GetError());
        v.failed = true;
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; only ask for them on purpose.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !std::getenv("SDL_VIDEODRIVER") &&
        (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        std::fprintf(stderr, "vexo: no display to open the window on (run with --headless)\n");
        v.failed = true;
        return false;
    }
    int w, h;
    view_size(&w, &h);
    v.window = SDL_CreateWindow(host_view_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!v.window) {
        std::fprintf(stderr, "vexo: cannot open the window: %s\n", SDL_GetError());
        v.failed = true;
        return false;
    }
    v.filling = false;
    v.fill_pending = v.options.fullscreen;
    SDL_StartTextInput();
    return true;
}

// Device pixel to view pixel before scaling, for a view turned r quarter turns clockwise.
void to_view(int x, int y, int* vx, int* vy) {
    const int W = device().width, H = device().height;
    // With a 240 x 320 device and rotation 1, device (0, 0) goes to view (319, 0), the top right
    // corner.
    switch (view().options.rotation) {
        case 1: *vx = H - 1 - y; *vy = x; break;
        case 2: *vx = W - 1 - x; *vy = H - 1 - y; break;
        case 3: *vx = y; *vy = W - 1 - x; break;
        default: *vx = x; *vy = y; break;
    }
}

// The turned screen's size, before scaling.
void turned_size(int* w, int* h) {
    const bool turned = view().options.rotation % 2 != 0;
    *w = turned ? device().height : device().width;
    *h = turned ? device().width : device().height;
}

ViewFit window_fit() {
    int ww = 0, wh = 0, tw, th;
    SDL_GetWindowSize(view().window, &ww, &wh);
    turned_size(&tw, &th);
    return view_fit(ww, wh, tw, th, view().options.smooth);
}

// A window point to the device pixel under it; false (and the nearest edge pixel) outside.
bool to_device(int px, int py, int* x, int* y) {
    const int W = device().width, H = device().height;
    int tw, th, vx, vy;
    turned_size(&tw, &th);
    const bool inside = view_point(window_fit(), tw, th, px, py, &vx, &vy);
    switch (view().options.rotation) {
        case 1: *x = vy; *y = H - 1 - vx; break;
        case 2: *x = W - 1 - vx; *y = H - 1 - vy; break;
        case 3: *x = W - 1 - vy; *y = vx; break;
        default: *x = vx; *y = vy; break;
    }
    return inside && *x >= 0 && *y >= 0 && *x < W && *y < H;
}

void present() {
    View& v = view();
    SDL_Surface* surf = SDL_GetWindowSurface(v.window);
    if (!surf) return;
    if (v.lut.empty() || v.lut_format != surf->format->format) {
        v.lut.resize(65536);
        for (uint32_t p = 0; p < 65536; ++p) {
            COLORREF c = color_of_565(uint16_t(p));
            v.lut[p] = SDL_MapRGB(surf->format, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
        }
        v.lut_format = surf->format->format;
    }
    if (surf->format->BytesPerPixel != 4) return;
    int tw, th;
    turned_size(&tw, &th);
    // The turn is the same for every pixel: where device (0, 0) lands, and how a step across or
    // down the device moves in the view.
    int ox, oy, ax, ay, dx, dy;
    to_view(0, 0, &ox, &oy);
    to_view(1, 0, &ax, &ay);
    to_view(0, 1, &dx, &dy);
    ax -= ox, ay -= oy, dx -= ox, dy -= oy;
    const int width = device().width, height = device().height;
    const ptrdiff_t step = device().gx_x_pitch / 2;
    v.turned.resize(size_t(tw) * size_t(th));
    for (int y = 0; y < height; ++y) {
        const uint16_t* src = device_pixel(0, y);
        int vx = ox + y * dx, vy = oy + y * dy;
        for (int x = 0; x < width; ++x, src += step, vx += ax, vy += ay) v.turned[size_t(vy) * size_t(tw) + size_t(vx)] = v.lut[*src];
    }

    const ViewFit fit = view_fit(surf->w, surf->h, tw, th, v.options.smooth);
    SDL_LockSurface(surf);
    if (v.force || fit.x != v.fit.x || fit.y != v.fit.y || fit.w != v.fit.w || fit.h != v.fit.h) {
        // The bands around the picture after a resize (and what an expose may have spoilt).
        for (int y = 0; y < surf->h; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surf->pixels) + size_t(y) * size_t(surf->pitch)),
                        surf->w, v.lut[0]);
        v.columns.resize(size_t(fit.w));
        for (int i = 0; i < fit.w; ++i) v.columns[size_t(i)] = int(int64_t(i) * tw / fit.w);
        v.fit = fit;
    }
    // Each window pixel takes the view pixel under it (whole steps repeat each one s times).
    const int x0 = std::max(0, -fit.x), x1 = std::min(fit.w, surf->w - fit.x);
    const int y0 = std::max(0, -fit.y), y1 = std::min(fit.h, surf->h - fit.y);
    auto* base = static_cast<uint8_t*>(surf->pixels);
    for (int j = y0; j < y1; ++j) {
        const uint32_t* from = v.turned.data() + size_t(int64_t(j) * th / fit.h) * size_t(tw);
        auto* row = reinterpret_cast<uint32_t*>(base + size_t(fit.y + j) * size_t(surf->pitch)) + fit.x;
        for (int i = x0; i < x1; ++i) row[i] = from[v.columns[size_t(i)]];
    }
    SDL_UnlockSurface(surf);
    SDL_UpdateWindowSurface(v.window);
    v.shown_generation = device_screen_generation();
    v.last_present = SDL_GetTicks();
    v.force = false;
}

void turn(int quarters) {
    View& v = view();
    v.options.rotation = (v.options.rotation + quarters + 4) % 4;
    // A window filling the desktop keeps its size; the picture is fitted again.
    if (!v.filling) {
        int w, h;
        view_size(&w, &h);
        SDL_SetWindowSize(v.window, w, h);
    }
    v.force = true;
}

// Filling the desktop is a borderless window over the whole display: it needs no window
// manager's help, and the window's own size and place come back afterwards.
void set_fullscreen(bool on) {
    View& v = view();
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(v.window);
    if (on == v.filling || SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    if (on) {
        SDL_GetWindowPosition(v.window, &v.windowed.x, &v.windowed.y);
        SDL_GetWindowSize(v.window, &v.windowed.w, &v.windowed.h);
        v.windowed_rotation = v.options.rotation;
        SDL_SetWindowBordered(v.window, SDL_FALSE);
        SDL_SetWindowSize(v.window, bounds.w, bounds.h);
        SDL_SetWindowPosition(v.window, bounds.x, bounds.y);
    } else {
        SDL_SetWindowBordered(v.window, SDL_TRUE);
        // Turned meanwhile across the other way: the window of that turn at the chosen zoom.
        if (v.windowed_rotation % 2 != v.options.rotation % 2) view_size(&v.windowed.w, &v.windowed.h);
        SDL_SetWindowSize(v.window, v.windowed.w, v.windowed.h);
        SDL_SetWindowPosition(v.window, v.windowed.x, v.windowed.y);
    }
    v.filling = on;
    v.options.fullscreen = on;
    v.force = true;
}

// The host keys the host program may take for itself.
bool host_key_of(SDL_Keycode sym, HostKey* key) {
    switch (sym) {
        case SDLK_TAB: *key = HostKey::Tab; return true;
        case SDLK_BACKSPACE: *key = HostKey::Backspace; return true;
        case SDLK_F5: *key = HostKey::F5; return true;
        case SDLK_F6: *key = HostKey::F6; return true;
        case SDLK_F7: *key = HostKey::F7; return true;
        case SDLK_F8: *key = HostKey::F8; return true;
        case SDLK_F9: *key = HostKey::F9; return true;
        default: return false;
    }
}

// A host input (key, button or stick direction, by `id`) pressed or released: its device key is
// taken at the press, so turning the view while it is held still releases the key it pressed.
void host_input(int64_t id, UINT vk, bool down) {
    View& v = view();
    auto it = v.held.find(id);
    if (down) {
        // Only the first press records the key; a second press without a release sends the
        // recorded one again.
        if (it == v.held.end()) it = v.held.emplace(id, vk_turned(vk, v.options.rotation)).first;
        device_key_event(it->second, true);
    } else if (it != v.held.end()) {
        device_key_event(it->second, false);
        v.held.erase(it);
    } else if (vk) {
        // A release with no recorded press is still passed on, mapped with the current rotation.
        device_key_event(vk_turned(vk, v.options.rotation), false);
    }
}

// While a text control has the focus the keys type (SDL_TEXTINPUT), and only the ones a dialog
// moves by keep their meaning; a letter mapped to a device button must not press it.
bool moves_in_dialogs(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_ESCAPE: case SDLK_TAB: case SDLK_BACKSPACE:
        case SDLK_UP: case SDLK_DOWN: case SDLK_LEFT: case SDLK_RIGHT: case SDLK_F1: case SDLK_F2:
            return true;
        default: return false;
    }
}

void key(SDL_Keycode sym, bool down) {
    if (down && !moves_in_dialogs(sym) && input_wants_text()) return;
    if (UINT vk = vk_for_host_key(int32_t(sym))) host_input(int64_t(uint32_t(sym)), vk, down);
}

void text(const char* utf8) {
    std::wstring typed;
    if (!wide_from_utf8(utf8, &typed)) return;
    for (wchar_t ch : typed) input_char(ch);
}

// Packs kind from bit 48, controller from bit 16 and button or direction below, so held inputs do
// not clash. Button 3 of controller 0 is 0x1000000000003.
int64_t controller_input_id(int kind, SDL_JoystickID which, int what) {
    return (int64_t(kind) << 48) | (int64_t(uint32_t(which)) << 16) | int64_t(what);
}

// Treats a stick axis as two keys, one for each direction, pressed once the value reaches the
// threshold.
void controller_axis(const SDL_ControllerAxisEvent& e) {
    for (const auto& b : controller_axis_bindings()) {
        if (b.sdl_axis != e.axis) continue;
        int now = e.value <= -controller_axis_threshold ? -1 : e.value >= controller_axis_threshold ? 1 : 0;
        int& before = view().axis_state[{e.which, e.axis}];
        // Sticks report many small movements; only a change between -1, 0 and +1 matters.
        if (now == before) return;
        // Each direction gets its own id: axis 1 uses 2 for negative and 3 for positive.
        auto id = [&](int side) { return controller_input_id(2, e.which, e.axis * 2 + (side > 0)); };
        // The old direction is released before the new one is pressed, so a jump from -1 to +1
        // never holds both.
        if (before) host_input(id(before), before < 0 ? b.vk_negative : b.vk_positive, false);
        if (now) host_input(id(now), now < 0 ? b.vk_negative : b.vk_positive, true);
        before = now;
    }
}

void handle(const SDL_Event& e) {
    View& v = view();
    switch (e.type) {
        case SDL_QUIT: input_host_close(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) input_host_close();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_host_focus(false);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input_host_focus(true);
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) v.force = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            if (e.key.repeat) break;
            SDL_Keycode sym = e.key.keysym.sym;
            HostKey host_key;
            if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
                if (down) set_fullscreen(!v.filling);
            } else if (host_key_of(sym, &host_key) && host_key_taken(host_key, down)) {
            } else if (sym == SDLK_F11 || sym == SDLK_F12) {
                if (down) turn(sym == SDLK_F12 ? 1 : -1);
            } else if (sym == SDLK_F10) {
                if (down && !v.options.dump_path.empty()) host_dump_screen(v.options.dump_path);
            } else {
                key(sym, down);
            }
            break;
        }
        case SDL_TEXTINPUT: text(e.text.text); break;
        case SDL_MOUSEWHEEL:
            // The wheel scrolls a list as the arrow keys step through it.
            for (int i = 0; i < std::min(std::abs(e.wheel.y), 8); ++i) {
                const UINT vk = e.wheel.y > 0 ? VK_UP : VK_DOWN;
                input_key(vk, true);
                input_key(vk, false);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) break;
            int x, y;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // A release off the screen still ends the tap, at the nearest edge.
            if (to_device(e.button.x, e.button.y, &x, &y) || !down)
                input_tap(std::clamp(x, 0, device().width - 1), std::clamp(y, 0, device().height - 1), down);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                v.controllers[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = v.controllers.find(e.cdevice.which); it != v.controllers.end()) {
                SDL_GameControllerClose(it->second);
                v.controllers.erase(it);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (UINT vk = vk_for_controller_button(e.cbutton.button))
                host_input(controller_input_id(1, e.cbutton.which, e.cbutton.button), vk,
                           e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: controller_axis(e.caxis); break;
        default: break;
    }
}

void view_configured() {
    if (view().window) turn(0);
}

void view_refit() { view().force = true; }

void view_retitled() {
    if (view().window) SDL_SetWindowTitle(view().window, host_view_title().c_str());
}

void pump(int wait_ms, bool*) {
    View& v = view();
    if (!start()) {
        // Without a window the application would wait for input forever: it is closed, once.
        if (!v.close_sent) input_host_close();
        v.close_sent = true;
        return;
    }
    uint32_t now = SDL_GetTicks();
    if (v.force || (device_screen_generation() != v.shown_generation && now - v.last_present >= kPresentIntervalMs))
        present();
    if (v.fill_pending && v.last_present) {
        // A window just made is not placed yet: moved and resized then, it lands where it was.
        v.fill_pending = false;
        set_fullscreen(true);
    }
    SDL_Event e;
    if (wait_ms > 0 && SDL_WaitEventTimeout(&e, wait_ms)) handle(e);
    while (SDL_PollEvent(&e)) handle(e);
}

void raise_window() {
    if (view().window) {
        SDL_RestoreWindow(view().window);
        SDL_RaiseWindow(view().window);
    }
}

void shut_down() {
    View& v = view();
    for (auto& [id, c] : v.controllers) SDL_GameControllerClose(c);
    v.controllers.clear();
    if (v.window) SDL_DestroyWindow(v.window);
    v.window = nullptr;
    if (v.started && !v.failed) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    v.started = false;
}

bool failed() { return view().failed; }

const BackendOps ops{
    .kind = Backend::Sdl2,
    .pump = pump,
    .raise = raise_window,
    .hold_screen_saver = sdl_hold_screen_saver,
    .audio_open = sdl_audio_open,
    .audio_close = sdl_audio_close,
    .view_configured = view_configured,
    .view_refit = view_refit,
    .view_retitled = view_retitled,
    .view_close = shut_down,
    .view_failed = failed,
};

}  // namespace

const BackendOps& sdl2_backend() { return ops; }
