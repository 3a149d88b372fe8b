/*
 * Connects a Dear ImGui debug window to the game. Overlay_Attach installs a draw hook on the
 * graphics and wraps the world's event handler, so that Overlay_Event sees each window event
 * before the game does. Key and mouse events update ImGui's IO state, which lives in a
 * DebugOverlay made on first use and kept on the Debugger. The return value of Overlay_Event says
 * whether the game must skip the event. Overlay_Draw runs one ImGui frame of the panels over the
 * window buffer, starting the GL back-end on first use and letting go of buttons released since
 * the last frame; Overlay_Shutdown destroys the context and removes the draw hook.
 */
#include "debug/overlay.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <chrono>

#include "debug/debugger.h"
#include "debug/overlay_panels.h"
#include "game/game.h"
#include "graphics/graphics.h"
#include "graphics/renderer.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "world/input_state.h"

namespace brindle {

// The ImGui context and what the overlay remembers between frames. Its platform side is fed from
// the window's own events (the platform opens SDL at run time, and headless runs have no SDL
// events at all); its drawing is ImGui's OpenGL 3 back-end over the window's buffer.
struct DebugOverlay {
    // Made by MakeContext on the first event or drawn frame, and destroyed by Overlay_Shutdown.
    ImGuiContext* context = nullptr;
    // Set once ImGui_ImplOpenGL3_Init has succeeded; until then Overlay_Draw tries the init again
    // on each shown frame.
    bool glReady = false;
    // Modifier state kept from key events and copied into ImGui's IO on every key event.
    bool ctrl = false, alt = false, shift = false;
    // Buttons actually held, at index event button minus one; io.MouseDown may stay set one frame
    // longer than this.
    bool mouseDown[3] = {};
    bool releaseAfterFrame[3] = {};  // a click that came and went between two frames
    bool headless = false;
    // Steady-clock time of the previous drawn frame in microseconds; zero until the first frame.
    int64_t lastFrameUs = 0;
    OverlayPanels panels;
};

namespace {

constexpr int32_t kF12 = 123;

// Makes the overlay state on first use and keeps it on the debugger, so every call for the same
// game shares one DebugOverlay.
DebugOverlay& OverlayOf(Game& game) {
    Debugger& d = Debugger_Of(game);
    if (!d.overlay) d.overlay = std::make_shared<DebugOverlay>();
    return *d.overlay;
}

// Tells ImGui which entry of io.KeysDown each navigation and editing key uses; the numbers are the
// platform's key codes, which KeyEvent writes into io.KeysDown unchanged.
void MapKeys(ImGuiIO& io) {
    const struct {
        ImGuiKey key;
        int vk;
    } keys[] = {{ImGuiKey_Tab, 9},       {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39},
                {ImGuiKey_UpArrow, 38},  {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 33},
                {ImGuiKey_PageDown, 34}, {ImGuiKey_Home, 36},      {ImGuiKey_End, 35},
                {ImGuiKey_Insert, 45},   {ImGuiKey_Delete, 46},    {ImGuiKey_Backspace, 8},
                {ImGuiKey_Space, 32},    {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},
                {ImGuiKey_A, 'A'},       {ImGuiKey_C, 'C'},        {ImGuiKey_V, 'V'},
                {ImGuiKey_X, 'X'},       {ImGuiKey_Y, 'Y'},        {ImGuiKey_Z, 'Z'}};
    for (const auto& k : keys) io.KeyMap[k.key] = k.vk;
}

void MakeContext(DebugOverlay& o) {
    // Later calls keep the existing context and its settings.
    if (o.context) return;
    o.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(o.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing is written beside the game
    io.LogFilename = nullptr;
    MapKeys(io);
    ImGui::StyleColorsDark();
    // The whole window is drawn slightly translucent, so the game stays visible beneath it.
    ImGui::GetStyle().Alpha = 0.92f;
}

// The debug window's own keys; the game still records them.
void Hotkeys(Game& game, DebugOverlay& o, int32_t key) {
    // F12 toggles on every press; Ctrl+E without Alt only shows the window and asks Controls to
    // focus the code line on the next frame.
    Debugger& d = Debugger_Of(game);
    if (key == kF12) d.shown = !d.shown;
    if (o.ctrl && !o.alt && key == 'E') {
        d.shown = true;
        o.panels.focusCode = true;
    }
    // Only Ctrl+Alt chords reach the run-control table; Ctrl+Alt+E matches neither the code-line
    // check nor any table entry.
    if (!o.ctrl || !o.alt) return;
    const struct {
        int32_t key;
        DebugAction action;
    } keys[] = {{'R', DebugAction::Run},
                {'P', DebugAction::Pause},
                {'S', DebugAction::Step},
                {'N', DebugAction::Restart}};
    for (const auto& k : keys)
        if (key == k.key) Panel_Post(game, o.panels, {k.action, {}});
}

bool KeyEvent(Game& game, DebugOverlay& o, const platform::Event& e, bool down) {
    // Modifiers are updated before Hotkeys runs, so a chord is seen when its letter arrives while
    // Ctrl and Alt are held.
    if (e.key == platform::vk::kControl) o.ctrl = down;
    if (e.key == platform::vk::kAlt) o.alt = down;
    if (e.key == platform::vk::kShift) o.shift = down;
    if (down) Hotkeys(game, o, e.key);
    ImGuiIO& io = ImGui::GetIO();
    // Codes outside 0 to 511 still count for hotkeys and modifiers but never reach ImGui's key
    // array.
    if (e.key >= 0 && e.key < 512) io.KeysDown[e.key] = down;
    io.KeyCtrl = o.ctrl;
    io.KeyAlt = o.alt;
    io.KeyShift = o.shift;
    // Overlay hotkeys (F12, Ctrl+E, any Ctrl+Alt key) are never reported as taken, so the game
    // records them too; other keys are kept from the game only while the window is shown and an
    // ImGui item wants the keyboard.
    const bool ours = e.key == kF12 || (o.ctrl && (e.key == 'E' || o.alt));
    return !ours && Debugger_Of(game).shown && io.WantCaptureKeyboard;
}

bool MouseEvent(Game& game, DebugOverlay& o, const platform::Event& e) {
    using platform::EventKind;
    ImGuiIO& io = ImGui::GetIO();
    const bool shown = Debugger_Of(game).shown;
    // WantCaptureMouse comes from the last drawn frame, so whether this event is swallowed depends
    // on what lay under the mouse then.
    const bool wanted = shown && io.WantCaptureMouse;
    // Event buttons count from one; only indices 0 to 2 are tracked, and any other button goes to
    // the game.
    const int b = e.button - 1;
    if (!shown && e.kind != EventKind::MouseMove) {
        // A hidden window draws no frame, so it takes no click: one kept for later would press
        // whatever lies under it on the first frame shown.
        if (e.kind == EventKind::MouseUp && b >= 0 && b <= 2)
            o.mouseDown[b] = io.MouseDown[b] = o.releaseAfterFrame[b] = false;
        return false;
    }
    switch (e.kind) {
        case EventKind::MouseMove:
            // Positions are recorded even while hidden, so the first shown frame knows where the
            // mouse is.
            io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
            return false;  // the game always knows where the mouse is
        case EventKind::MouseDown:
            if (b < 0 || b > 2) return false;
            o.mouseDown[b] = io.MouseDown[b] = true;
            return wanted;
        case EventKind::MouseUp:
            if (b < 0 || b > 2) return false;
            // io.MouseDown stays set until after the next frame, so a press and a release that
            // both arrive between two frames still count as a click; Overlay_Draw then clears it.
            o.mouseDown[b] = false;
            o.releaseAfterFrame[b] = true;
            return wanted;
        case EventKind::MouseWheel:
            // Summed, because several wheel events can arrive before one frame.
            io.MouseWheel += static_cast<float>(e.wheel);
            return wanted;
        default:
            return false;
    }
}

}  // namespace

bool Overlay_Event(Game& game, const platform::Event& e) {
    using platform::EventKind;
    // The context is made here too, because events can arrive before any frame is drawn, and it is
    // made current before the IO is touched.
    DebugOverlay& o = OverlayOf(game);
    MakeContext(o);
    ImGui::SetCurrentContext(o.context);
    // Records for Panel_Post whether the latest key or button came from the input script; mouse
    // moves leave the flag as it was.
    if (e.kind != EventKind::MouseMove) o.panels.scriptedInput = Debugger_Of(game).feedingScript;
    switch (e.kind) {
        case EventKind::KeyDown:
            return KeyEvent(game, o, e, true);
        case EventKind::KeyUp:
            return KeyEvent(game, o, e, false);
        case EventKind::Char:
            // Typed characters are taken only while the window is shown and a text field is
            // active, and then they never reach the game.
            if (!Debugger_Of(game).shown || !ImGui::GetIO().WantTextInput) return false;
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(e.ch));
            return true;
        default:
            return MouseEvent(game, o, e);
    }
}

void Overlay_Draw(Game& game, int32_t clientW, int32_t clientH) {
    Debugger& d = Debugger_Of(game);
    // A hidden window or a client size of zero or less draws nothing and leaves lastFrameUs as it
    // was, so the first frame after showing measures from the last drawn frame.
    if (!d.shown || clientW <= 0 || clientH <= 0) return;
    DebugOverlay& o = OverlayOf(game);
    MakeContext(o);
    ImGui::SetCurrentContext(o.context);
    if (!o.glReady) {
        // If the GL back-end cannot start, this frame is skipped and the init is tried again on
        // the next shown frame.
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return;
        o.glReady = true;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(clientW), static_cast<float>(clientH));
    // Headless frames are the same from run to run: every frame lasts as long as a step.
    const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Example: frames 16667 µs apart give a DeltaTime of 0.016667 s. The first frame and every
    // headless frame use 1/30 s, and the floor of 0.0001 s keeps the delta positive when two
    // frames share a timestamp.
    io.DeltaTime = o.headless || o.lastFrameUs == 0
                       ? 1.0f / 30.0f
                       : std::max(1e-4f, static_cast<float>(now - o.lastFrameUs) / 1e6f);
    o.lastFrameUs = now;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // Both panels must be built between NewFrame and Render.
    Panel_Debug(game, o.panels);
    Panel_Messages(game, o.panels);
    ImGui::Render();
    // Over the window's own buffer, whatever the renderer had bound; its state comes back after.
    Renderer* renderer = game.graphics ? game.graphics->renderer.get() : nullptr;
    if (renderer) renderer->BeginWindowOverlay(clientW, clientH);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (renderer) renderer->EndWindowOverlay();
    // Ends clicks that came and went within one frame: a button released and not pressed again is
    // now let go in ImGui as well, while a button pressed again stays down.
    for (int b = 0; b < 3; ++b) {
        if (o.releaseAfterFrame[b] && !o.mouseDown[b]) io.MouseDown[b] = false;
        o.releaseAfterFrame[b] = false;
    }
}

void Overlay_Attach(Game& game) {
    Graphics& g = Graphics_Of(game);
    DebugOverlay& o = OverlayOf(game);
    // Headless is read from the platform at attach time, and it fixes every DeltaTime at one step.
    o.headless = g.platform && g.platform->headless();
    g.overlay = [](Game& gm, int32_t w, int32_t h) { Overlay_Draw(gm, w, h); };
    WorldHooks& hooks = game.world.hooks;
    // Chains to the handler present at attach time, or straight to the world's input state when
    // there was none; an event the overlay swallows reaches neither.
    hooks.handle_event = [previous = hooks.handle_event](Game& gm, const platform::Event& e) {
        if (Overlay_Event(gm, e)) return;
        if (previous) {
            previous(gm, e);
        } else {
            Input_Apply(gm.world.input, e);
        }
    };
}

void Overlay_Shutdown(Game& game) {
    // Does nothing when no overlay or context was ever made; the GL objects are released only if
    // the back-end was started.
    if (!game.debugger || !game.debugger->overlay) return;
    DebugOverlay& o = *game.debugger->overlay;
    if (!o.context) return;
    ImGui::SetCurrentContext(o.context);
    if (o.glReady) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(o.context);
    o.context = nullptr;
    o.glReady = false;
    // Removes the draw hook, so no frame is drawn against the destroyed context.
    if (game.graphics) game.graphics->overlay = nullptr;
}

}  // namespace brindle
