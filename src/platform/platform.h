#pragma once
// The one layer between the runtime and the system's window, GL, event and dialog services.
// Nothing here exposes backend types, so the rest of the program never includes SDL or GL
// headers. Two modes share one backend: windowed, and headless (an offscreen video driver that
// still gives a real GL context, a virtual clock, scripted input and scripted dialog answers).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/events.h"

namespace brindle::platform {

enum class Mode { Windowed, Headless };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const Rect&) const = default;
};

struct Size {
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const Size&) const = default;
};

// Top-down rows of RGBA pixels (r, g, b, a bytes), borrowed for the length of a call.
struct ImageView {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* rgba = nullptr;
};

enum class Cursor { Arrow, Wait, Hidden };

// A display mode: size, bits per pixel (16 or 32) and refresh rate in Hz. In a request a field
// of 0 means "any".
struct DisplayMode {
    int32_t w = 0;
    int32_t h = 0;
    int32_t bpp = 0;
    int32_t hz = 0;
    bool operator==(const DisplayMode&) const = default;
};

// One joystick as the game reads it: axis positions 0 .. 65535 (x, y, z, r, u, v; 32767 in the
// middle), buttons (bit 0 = button 1), the point of view in hundredths of a degree (65535 centred).
struct JoystickInfo {
    std::string name;
    int32_t axes = 0;
    int32_t buttons = 0;
    bool hasPov = false;
    int32_t pos[6] = {32767, 32767, 32767, 32767, 32767, 32767};
    uint32_t buttonBits = 0;
    int32_t pov = 65535;
};

// The game window. Bounds are those of the client area, in screen coordinates.
class Window {
  public:
    virtual ~Window() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetBounds(Rect client) = 0;
    virtual Rect Bounds() const = 0;
    virtual void SetBorder(bool border) = 0;
    virtual void SetResizable(bool resizable) = 0;
    virtual void SetStayOnTop(bool onTop) = 0;
    // Full screen covers the desktop with a borderless window; the display mode is kept unless a
    // full-screen mode was chosen. The desktop's own mode comes back when the window leaves full
    // screen, when it closes, at exit and when the program crashes.
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual bool Fullscreen() const = 0;
    // The display mode used while the window is full screen; a mode with w == 0: the desktop's.
    virtual void SetFullscreenMode(const DisplayMode& mode) = 0;
    virtual DisplayMode FullscreenMode() const = 0;
    // The smallest client size the user can drag the window to.
    virtual void SetMinimumSize(Size min) = 0;
    virtual Size MinimumSize() const = 0;
    virtual void SetCursor(Cursor cursor) = 0;
    // Mouse position relative to the client area.
    virtual void SetMousePosition(int32_t x, int32_t y) = 0;

    // An OpenGL 3.3 core context for this window; functions are resolved through libepoxy.
    // Only windows opened with GL can have one.
    virtual bool CreateGLContext(std::string* error) = 0;
    virtual bool HasGLContext() const = 0;
    virtual void MakeCurrent() = 0;
    virtual Size DrawableSize() const = 0;
    // 1: wait for the display refresh before each present; 0: do not.
    virtual void SetSwapInterval(int interval) = 0;
    virtual int SwapInterval() const = 0;
    virtual void Present() = 0;
};

// A small borderless window drawn in software, centred by its caller: the loading form.
class Panel {
  public:
    virtual ~Panel() = default;
    // Keeps a copy of a picture for drawing; the result is its handle, or -1.
    virtual int AddImage(const ImageView& image) = 0;
    // Colours are 0xRRGGBB.
    virtual void Clear(uint32_t rgb) = 0;
    virtual void FillRect(Rect r, uint32_t rgb) = 0;
    // stretch: the picture fills dst; otherwise it is drawn at its own size, clipped to dst.
    virtual void DrawImage(int image, Rect dst, bool stretch) = 0;
    virtual void SetOpacity(double alpha) = 0;
    virtual void Show() = 0;
    virtual void Present() = 0;
};

class Platform {
  public:
    // Starts the backend. Fails with a message (never a crash) when, for example, no display
    // exists in windowed mode. Only one platform may exist at a time.
    static std::unique_ptr<Platform> Create(Mode mode, std::string* error);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Mode mode() const { return mode_; }
    bool headless() const { return mode_ == Mode::Headless; }
    Clock& clock() { return *clock_; }

    // The application title: captions of message boxes and of the game window.
    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& title() const { return title_; }

    // The game window, created hidden on first call; gl asks for a window that can hold a GL
    // context (decided at the first call). Null with a message when it cannot be made.
    Window* OpenMainWindow(bool gl, std::string* error);
    Window* MainWindow() const;
    // A hidden panel with the given screen bounds; null when it cannot be made (headless has none).
    std::unique_ptr<Panel> CreatePanel(Rect bounds, Cursor cursor, std::string* error);
    Size ScreenSize() const;
    // The mode the screen shows now, and every mode it can show. A headless run has one fixed
    // mode, 1920×1080, 32 bits, 60 Hz, so that runs repeat on every machine.
    DisplayMode CurrentDisplayMode() const;
    std::vector<DisplayMode> DisplayModes() const;

    void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
    // PumpMessages: hands every waiting event to the sink without waiting: first the window
    // system's, then the scripted ones.
    void PumpMessages();
    void QueueEvent(const Event& event) { scripted_.push_back(event); }
    // Run_Wait on this platform's clock, pumping messages.
    void Wait(int64_t us);

    // A modal message box. Headless: the text goes to standard error and the answer is the next
    // scripted one, else defaultAnswer. Windowed: when no box can be shown, likewise (echo false:
    // the caller has printed the text already).
    MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons,
                              MessageAnswer defaultAnswer = MessageAnswer::Ok, bool echo = true);
    void QueueAnswer(MessageAnswer answer) { answers_.push_back(answer); }

    // Joystick j (1 or 2, in the order the system lists them): false when there is none. A
    // headless run has none, so that it stays repeatable.
    bool ReadJoystick(int32_t j, JoystickInfo& out);

    void SetScreenSaverAllowed(bool allowed);
    // The system clipboard's text; headless runs keep a clipboard of their own in the process.
    bool HasClipboardText() const;
    std::string ClipboardText() const;
    void SetClipboardText(const std::string& text);
    // Raises the priority of the game's thread: 1 above normal, 2 highest. Refusals are ignored.
    void RaisePriority(int level);

    struct Backend;

  private:
    Platform(Mode mode, std::unique_ptr<Clock> clock);
    MessageAnswer DefaultAnswer(const std::string& text, MessageAnswer defaultAnswer, bool echo);

    Mode mode_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Backend> backend_;
    std::string title_ = "brindle";
    EventSink sink_;
    std::deque<Event> scripted_;
    std::deque<MessageAnswer> answers_;
    std::string clipboard_;
};

}  // namespace brindle::platform
