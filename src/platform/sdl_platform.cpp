#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/platform.h"
#include "platform/sdl_api.h"
#include "platform/sdl_window.h"
#include "platform/signals.h"

namespace brindle::platform {

namespace {

bool g_platformAlive = false;

// The screen of a headless run: fixed, so that runs repeat on every machine.
constexpr DisplayMode kHeadlessMode{1920, 1080, 32, 60};

// Headless runs get a real GL context through Mesa's software rasteriser with no display and no
// sound card. The variables that pin the driver are always set, so that pictures are the same
// on every machine; the folders are only made when the caller has not chosen them.
std::string SetUpHeadlessEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const bool needRuntime = !std::getenv("XDG_RUNTIME_DIR");
    const bool needCache = !std::getenv("MESA_SHADER_CACHE_DIR") && !std::getenv("HOME");
    if (!needRuntime && !needCache) return {};
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindle-XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    if (needRuntime) setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    if (needCache) setenv("MESA_SHADER_CACHE_DIR", (pattern + "/mesa").c_str(), 1);
    return pattern;
}

void AppendUtf8Chars(const char* text, std::vector<char32_t>& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        char32_t c = *s;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= 0x3F >> extra;
        ++s;
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) c = (c << 6) | (*s & 0x3F);
        if (extra == 0) out.push_back(c);
    }
}

int32_t MouseButton(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return kMouseLeft;
        case SDL_BUTTON_RIGHT:
            return kMouseRight;
        case SDL_BUTTON_MIDDLE:
            return kMouseMiddle;
        default:
            return 0;
    }
}

// Turns one SDL event into our records; events of other windows than the game window (the
// loading form) only count for closing when they belong to the game window.
void Translate(const SDL_Event& e, uint32_t mainId, std::vector<Event>& out) {
    Event ev;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
            ev.key = KeyCodeFromBackend(e.key.keysym.sym);
            if (ev.key != 0) out.push_back(ev);
            // Text input carries printable characters only; the window system's character
            // messages also carry these control keys, and the typed string relies on backspace.
            if (e.type == SDL_KEYDOWN && (ev.key == vk::kBackspace || ev.key == vk::kTab ||
                                          ev.key == vk::kEnter || ev.key == vk::kEscape)) {
                out.push_back(Event{.kind = EventKind::Char, .ch = static_cast<char32_t>(ev.key)});
            }
            return;
        case SDL_TEXTINPUT: {
            std::vector<char32_t> chars;
            AppendUtf8Chars(e.text.text, chars);
            for (char32_t c : chars) out.push_back(Event{.kind = EventKind::Char, .ch = c});
            return;
        }
        case SDL_MOUSEMOTION:
            out.push_back(Event{.kind = EventKind::MouseMove, .x = double(e.motion.x), .y = double(e.motion.y)});
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
            ev.button = MouseButton(e.button.button);
            ev.x = e.button.x;
            ev.y = e.button.y;
            if (ev.button != 0) out.push_back(ev);
            return;
        case SDL_MOUSEWHEEL:
            if (e.wheel.y != 0) {
                int32_t w = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                out.push_back(Event{.kind = EventKind::MouseWheel, .wheel = w});
            }
            return;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != mainId) return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    ev.kind = EventKind::CloseRequest;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    ev.kind = EventKind::FocusGained;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ev.kind = EventKind::FocusLost;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    ev.kind = EventKind::Exposed;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    ev.kind = EventKind::Resized;
                    ev.x = e.window.data1;
                    ev.y = e.window.data2;
                    break;
                default:
                    return;
            }
            out.push_back(ev);
            return;
        default:
            return;
    }
}

}  // namespace

struct Platform::Backend {
    std::string privateDir;  // made for headless runs; removed at the end
    std::unique_ptr<SdlWindow> mainWindow;
    bool joystickTried = false;  // the joystick subsystem is opened at the first read
    SDL_Joystick* joysticks[2] = {nullptr, nullptr};

    ~Backend() {
        for (SDL_Joystick*& j : joysticks)
            if (j) Sdl().SDL_JoystickClose(j);
        mainWindow.reset();
        Sdl().SDL_Quit();
        if (!privateDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(privateDir, ec);
        }
    }
};

Platform::Platform(Mode mode, std::unique_ptr<Clock> clock) : mode_(mode), clock_(std::move(clock)) {}

Platform::~Platform() {
    backend_.reset();
    g_platformAlive = false;
}

std::unique_ptr<Platform> Platform::Create(Mode mode, std::string* error) {
    if (g_platformAlive) {
        if (error) *error = "a platform already exists";
        return nullptr;
    }
    if (!Sdl_Load(error)) return nullptr;
    auto backend = std::make_unique<Backend>();
    if (mode == Mode::Headless) backend->privateDir = SetUpHeadlessEnvironment();
    // Ctrl+C ends the process the ordinary way; the close button is the game's to handle.
    Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Sdl().SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    Sdl().SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Panels (the loading form) paint through a window surface. SDL may back such a surface with
    // an OpenGL renderer of its own, whose context then replaces the game window's as the current
    // one; plain memory surfaces leave the game's context alone.
    Sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (Sdl().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) {
            *error = std::string("Cannot open a window: ") + Sdl().SDL_GetError() +
                     (mode == Mode::Windowed ? " (no display? --headless runs without one)" : "");
        }
        return nullptr;
    }
    // With no display SDL falls back to its offscreen driver; a windowed run must not pretend.
    const char* driver = Sdl().SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (mode == Mode::Windowed && driver && !asked &&
        (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        Sdl().SDL_Quit();
        if (error) *error = "Cannot open a window: no display found (--headless runs without one)";
        return nullptr;
    }
    std::unique_ptr<Clock> clock;
    if (mode == Mode::Headless) {
        clock = std::make_unique<VirtualClock>();
    } else {
        clock = std::make_unique<SystemClock>();
    }
    std::unique_ptr<Platform> p(new Platform(mode, std::move(clock)));
    p->backend_ = std::move(backend);
    g_platformAlive = true;
    return p;
}

Window* Platform::MainWindow() const {
    return backend_->mainWindow.get();
}

Window* Platform::OpenMainWindow(bool gl, std::string* error) {
    if (backend_->mainWindow) return backend_->mainWindow.get();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (gl) {
        flags |= SDL_WINDOW_OPENGL;
        Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    }
    // The window exists from the start but is not seen until the game sets it up. Headless, the
    // GL surface keeps the size the window is made with, so it is made as large as the screen.
    const Size screen{kHeadlessMode.w, kHeadlessMode.h};
    SDL_Window* w = headless() ? Sdl().SDL_CreateWindow(title_.c_str(), 0, 0, screen.w, screen.h, flags)
                               : Sdl().SDL_CreateWindow(title_.c_str(), 0, 0, 640, 480, flags);
    if (!w) {
        if (error) *error = std::string("Cannot create the game window: ") + Sdl().SDL_GetError();
        return nullptr;
    }
    backend_->mainWindow = std::make_unique<SdlWindow>(w, gl, headless(), screen);
    if (headless()) {
        backend_->mainWindow->SetBounds({0, 0, 640, 480});
        // Nobody has seen the window yet: its first size is no resize.
        Sdl().SDL_FlushEvent(SDL_WINDOWEVENT);
    }
    return backend_->mainWindow.get();
}

std::unique_ptr<Panel> Platform::CreatePanel(Rect bounds, Cursor cursor, std::string* error) {
    if (headless()) {
        if (error) *error = "no panels in headless mode";
        return nullptr;
    }
    SDL_Window* w =
        Sdl().SDL_CreateWindow(title_.c_str(), bounds.x, bounds.y, std::max(bounds.w, 1), std::max(bounds.h, 1),
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (!w) {
        if (error) *error = Sdl().SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* r = Sdl().SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        if (error) *error = Sdl().SDL_GetError();
        Sdl().SDL_DestroyWindow(w);
        return nullptr;
    }
    SDL_Cursor* c = cursor == Cursor::Wait ? Sdl().SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT) : nullptr;
    return std::make_unique<SdlPanel>(w, r, c);
}

Size Platform::ScreenSize() const {
    SDL_DisplayMode mode;
    if (Sdl().SDL_GetDesktopDisplayMode(0, &mode) != 0) return Size{1024, 768};
    return Size{mode.w, mode.h};
}

namespace {

// A display that does not tell its refresh rate (a virtual one) counts as 60 Hz.
DisplayMode FromSdl(const SDL_DisplayMode& m) {
    return DisplayMode{m.w, m.h, Sdl_GameBitsPerPixel(m.format), m.refresh_rate > 0 ? m.refresh_rate : 60};
}

}  // namespace

DisplayMode Platform::CurrentDisplayMode() const {
    if (headless()) return kHeadlessMode;
    SDL_DisplayMode mode;
    if (Sdl().SDL_GetCurrentDisplayMode(0, &mode) != 0) return DisplayMode{1024, 768, 32, 60};
    return FromSdl(mode);
}

std::vector<DisplayMode> Platform::DisplayModes() const {
    if (headless()) return {kHeadlessMode};
    std::vector<DisplayMode> out;
    const int n = Sdl().SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (Sdl().SDL_GetDisplayMode(0, i, &m) == 0) out.push_back(FromSdl(m));
    }
    return out;
}

bool Platform::ReadJoystick(int32_t j, JoystickInfo& out) {
    if (headless() || j < 1 || j > 2) return false;
    Backend& b = *backend_;
    if (!b.joystickTried) {
        b.joystickTried = true;
        if (Sdl().SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    }
    SDL_Joystick*& stick = b.joysticks[j - 1];
    if (stick && !Sdl().SDL_JoystickGetAttached(stick)) {
        Sdl().SDL_JoystickClose(stick);
        stick = nullptr;
    }
    if (!stick) {
        if (Sdl().SDL_NumJoysticks() < j) return false;
        stick = Sdl().SDL_JoystickOpen(j - 1);
        if (!stick) return false;
    }
    Sdl().SDL_JoystickUpdate();
    const char* name = Sdl().SDL_JoystickName(stick);
    // Assigned in place: reading a joystick every step allocates nothing once the name is held.
    out.name.assign(name ? name : "", name ? strnlen(name, 32) : 0);
    out.axes = std::max(Sdl().SDL_JoystickNumAxes(stick), 0);
    out.buttons = std::max(Sdl().SDL_JoystickNumButtons(stick), 0);
    out.hasPov = Sdl().SDL_JoystickNumHats(stick) > 0;
    for (int a = 0; a < 6; a++)
        out.pos[a] = a < out.axes ? Sdl().SDL_JoystickGetAxis(stick, a) + 32768 : 32767;
    out.buttonBits = 0;
    for (int k = 0; k < std::min(out.buttons, 32); k++)
        if (Sdl().SDL_JoystickGetButton(stick, k)) out.buttonBits |= 1u << k;
    out.pov = 65535;
    if (out.hasPov) {
        // Hat positions as compass points, clockwise from up, in hundredths of a degree.
        switch (Sdl().SDL_JoystickGetHat(stick, 0)) {
            case SDL_HAT_UP: out.pov = 0; break;
            case SDL_HAT_RIGHTUP: out.pov = 4500; break;
            case SDL_HAT_RIGHT: out.pov = 9000; break;
            case SDL_HAT_RIGHTDOWN: out.pov = 13500; break;
            case SDL_HAT_DOWN: out.pov = 18000; break;
            case SDL_HAT_LEFTDOWN: out.pov = 22500; break;
            case SDL_HAT_LEFT: out.pov = 27000; break;
            case SDL_HAT_LEFTUP: out.pov = 31500; break;
            default: break;
        }
    }
    return true;
}

void Platform::PumpMessages() {
    // The list is kept from one call to the next, so taking input allocates nothing in the steady
    // state; a handler that pumps again (io_handle in an event) starts a list of its own.
    static std::vector<Event> spare;
    std::vector<Event> events = std::move(spare);
    events.clear();
    const SDL_Window* main = backend_->mainWindow ? backend_->mainWindow->handle() : nullptr;
    const uint32_t mainId = main ? Sdl().SDL_GetWindowID(const_cast<SDL_Window*>(main)) : 0;
    SDL_Event e;
    while (Sdl().SDL_PollEvent(&e)) Translate(e, mainId, events);
    while (!scripted_.empty()) {
        events.push_back(scripted_.front());
        scripted_.pop_front();
    }
    if (sink_)
        for (const Event& ev : events) sink_(ev);
    events.clear();
    if (events.capacity() > spare.capacity()) spare = std::move(events);
}

void Platform::Wait(int64_t us) {
    Run_Wait(*clock_, us, [this] { PumpMessages(); });
}

MessageAnswer Platform::DefaultAnswer(const std::string& text, MessageAnswer defaultAnswer, bool echo) {
    if (echo) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    if (answers_.empty()) return defaultAnswer;
    MessageAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

MessageAnswer Platform::ShowMessage(const std::string& text, MessageButtons buttons,
                                    MessageAnswer defaultAnswer, bool echo) {
    if (headless()) return DefaultAnswer(text, defaultAnswer, true);
    struct Choice {
        MessageAnswer answer;
        const char* label;
    };
    std::vector<Choice> choices;
    switch (buttons) {
        case MessageButtons::Ok:
            choices = {{MessageAnswer::Ok, "OK"}};
            break;
        case MessageButtons::OkCancel:
            choices = {{MessageAnswer::Ok, "OK"}, {MessageAnswer::Cancel, "Cancel"}};
            break;
        case MessageButtons::YesNo:
            choices = {{MessageAnswer::Yes, "Yes"}, {MessageAnswer::No, "No"}};
            break;
        case MessageButtons::YesNoCancel:
            choices = {
                {MessageAnswer::Yes, "Yes"}, {MessageAnswer::No, "No"}, {MessageAnswer::Cancel, "Cancel"}};
            break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < choices.size(); ++i) {
        Uint32 flags = 0;
        if (choices[i].answer == defaultAnswer) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (choices[i].answer == MessageAnswer::Cancel || choices[i].answer == MessageAnswer::No)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, static_cast<int>(i), choices[i].label});
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window =
        backend_->mainWindow && backend_->mainWindow->Visible() ? backend_->mainWindow->handle() : nullptr;
    box.title = title_.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    // SDL waits for its box with no way out: the box is shown from a child process, so that an end
    // signal still ends the game. A hidden cursor comes back for it, here on the game's own
    // connection, as SDL would do.
    const int cursor = Sdl().SDL_ShowCursor(SDL_ENABLE);
    const int status =
        Signals_RunInChild([&box](int* answer) { return Sdl().SDL_ShowMessageBox(&box, answer); }, &pressed);
    Sdl().SDL_ShowCursor(cursor);
    if (status != 0) return DefaultAnswer(text, defaultAnswer, echo);
    if (pressed < 0 || pressed >= static_cast<int>(choices.size())) {
        // Closed without a button: the escape choice, as a dialog's close box would.
        return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
               : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                  : MessageAnswer::Cancel;
    }
    return choices[static_cast<size_t>(pressed)].answer;
}

void Platform::SetScreenSaverAllowed(bool allowed) {
    if (allowed) {
        Sdl().SDL_EnableScreenSaver();
    } else {
        Sdl().SDL_DisableScreenSaver();
    }
}

bool Platform::HasClipboardText() const {
    if (headless()) return !clipboard_.empty();
    return Sdl().SDL_HasClipboardText() == SDL_TRUE;
}

std::string Platform::ClipboardText() const {
    if (headless()) return clipboard_;
    char* text = Sdl().SDL_GetClipboardText();
    std::string out = text ? text : "";
    Sdl().SDL_free(text);
    return out;
}

void Platform::SetClipboardText(const std::string& text) {
    if (headless()) {
        clipboard_ = text;
        return;
    }
    Sdl().SDL_SetClipboardText(text.c_str());
}

void Platform::RaisePriority(int level) {
    if (level <= 0) return;
    Sdl().SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    // A higher process priority needs privileges most players lack; a refusal changes nothing.
    if (level >= 2) setpriority(PRIO_PROCESS, 0, -5);
}

}  // namespace brindle::platform
