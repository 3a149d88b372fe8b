#include "graphics/transition.h"

#include <algorithm>
#include <memory>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/color.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/graphics.h"
#include "graphics/surfaces.h"
#include "graphics/transition_geometry.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/interpreter.h"
#include "world/instance.h"
#include "world/run.h"

namespace brindle {

namespace {

constexpr const char* kMsgNoFunction = "Transition Function does not exist.";
constexpr const char* kMsgFunctionError = "ERROR in transition function ";

// The two pictures live in surfaces of the surface table, each known by its id and serial.
int32_t NewPicture(Game& game, int32_t w, int32_t h, uint64_t& serial) {
    const int32_t surface = Surface_Create(Graphics_Of(game), w, h);
    serial = Surface_Serial(Graphics_Of(game), surface);
    return surface;
}

int32_t PictureTexture(Game& game, int32_t surface) {
    return Surface_Texture(Graphics_Of(game), surface);
}

// A game's function may free a picture's surface, and a new surface of the game's may take its
// id: only the picture's own surface is freed.
void FreePicture(Game& game, int32_t& surface, uint64_t& serial) {
    Graphics& g = Graphics_Of(game);
    if (surface >= 0 && Surface_Serial(g, surface) == serial) Surface_Free(g, surface);
    surface = -1;
    serial = 0;
}

void FreePictures(Game& game, TransitionState& t) {
    FreePicture(game, t.oldSurface, t.oldSerial);
    FreePicture(game, t.newSurface, t.newSerial);
}

// The region as it is now, copied into a picture (scaled to the picture's size).
void TakeRegion(Game& game, int32_t surface) {
    if (Renderer* r = Graphics_Renderer(game)) r->CopyRegionTo(PictureTexture(game, surface));
}

bool Playable(const TransitionState& t, int32_t kind) {
    return t.defined.contains(kind) || Transition_IsBuiltIn(kind);
}

int64_t ClockNow(const Game& game) {
    const WorldClock& c = game.world.clock;
    return c.now ? c.now() : c.virtual_now;
}

// Waits on the game's clock for the display's next refresh (a headless run's virtual clock moves
// on to the next 60th of a second).
void WaitVerticalBlank(Game& game, int64_t period) {
    const int64_t now = ClockNow(game);
    Run_Wait(game, period - ((now % period) + period) % period);
}

// Between two frames the window is handled as between steps: its messages, a signal, and the
// standard keys (Esc, or the close button acting as Esc). Any request they make (the game's end
// above all) stops the transition.
bool RequestBetweenFrames(Game& game) {
    WorldHooks& h = game.world.hooks;
    if (h.pump_messages) h.pump_messages(game);
    if (h.standard_keys) h.standard_keys(game);
    return game.Run_NewRoom.Pending();
}

// A script or an extension function is called; a built-in function does nothing. False when the
// function cannot be called at all: an index that names no script or extension function.
bool Callable(Game& game, const TransitionDefinition& d) {
    const ScriptRuntime& rt = game.script;
    if (d.function >= 0 && d.function < rt.functions.Count()) return true;
    if (d.function >= kExtensionIndexBase) return rt.Function_ArgCount(d.function) != -100;
    return d.function >= kScriptIndexBase && rt.Script_Exists(d.function - kScriptIndexBase);
}

void CallDefined(Game& game, const TransitionState& t, const TransitionDefinition& d, double f) {
    ScriptRuntime& rt = game.script;
    if (d.function < kScriptIndexBase) return;
    RValue args[kMaxArguments];
    args[0] = RValue(static_cast<double>(t.oldSurface));
    args[1] = RValue(static_cast<double>(t.newSurface));
    args[2] = RValue(static_cast<double>(t.w));
    args[3] = RValue(static_cast<double>(t.h));
    args[4] = RValue(f);
    CInstance temp;
    temp.Create(&game, 0, 0, 0, 0);
    RValue result;
    // An extension function goes through the same hook as a call from game code, which leaves
    // its message as the last error when it fails.
    if (d.function >= kExtensionIndexBase) {
        if (!rt.Extension_Call(game, &temp, &temp, d.function, 5, args, result)) rt.errflag = true;
    } else {
        Script_Call(game, d.function - kScriptIndexBase, &temp, &temp, 5, args, false, result);
    }
    if (!rt.errflag) return;
    const std::string message = rt.errmsg;
    rt.errflag = false;
    Error_Show(game, kMsgFunctionError + d.name + "\r" + message, false);
}

void DrawBuiltIn(Game& game, const TransitionState& t, double f, int64_t steps) {
    Graphics& g = Graphics_Of(game);
    const TransitionFrame fr = Transition_Frame(t.kind, t.w, t.h, f, steps);
    g.renderer->SetBlend(5, 6);
    if (fr.clearBlack) g.renderer->Clear(0xFF000000, true, false);
    for (const TransitionDraw& d : fr.draws) {
        const int32_t surface = d.picture == TransitionPicture::Old ? t.oldSurface : t.newSurface;
        GR_Texture_Draw_Part(g, PictureTexture(game, surface), d.left, d.top, d.width, d.height, d.x, d.y,
                             d.xscale, d.yscale, d.angle * kDegToRad, c_white, d.alpha);
    }
}

// The pictures' w×h onto the whole region, which may have another size now.
void FrameView(Renderer& r, const TransitionState& t) {
    r.SetViewport(0, 0, r.RegionW(), r.RegionH());
    r.SetProjection(Projection_View(0, 0, t.w, t.h, 0, r.RegionW(), r.RegionH()));
}

void PlayFrames(Game& game, TransitionState& t, const TransitionDefinition* d) {
    Graphics& g = Graphics_Of(game);
    Renderer& r = *g.renderer;
    // A display that does not tell its refresh rate is taken as 60 Hz.
    const int32_t hz = Display_Current(g).hz;
    const int64_t period = 1000000 / (hz > 0 ? hz : 60);
    const bool headless = !g.platform || g.platform->headless();
    const int64_t steps = std::max<int64_t>(game.world.transition_steps, 1);
    for (int64_t count = 0; count <= steps; ++count) {
        const double f = static_cast<double>(count) / static_cast<double>(steps);
        Surface_ResetTarget(g);
        FrameView(r, t);
        if (d)
            CallDefined(game, t, *d, f);
        else
            DrawBuiltIn(game, t, f, steps);
        // A game's function may leave a surface as the target: the frame is shown all the same.
        Surface_ResetTarget(g);
        const int64_t before = ClockNow(game);
        WaitVerticalBlank(game, period);
        Graphics_PresentTransitionFrame(game, t.played, count);
        // A window's present waits for the refresh itself when synchronised; a headless one
        // moves its clock as that wait would.
        if (g.vsync && headless) WaitVerticalBlank(game, period);
        if (game.world.hooks.audio_advance) game.world.hooks.audio_advance(game, ClockNow(game) - before);
        if (RequestBetweenFrames(game)) break;
    }
    r.SetBlend(g.blendSrc, g.blendDest);
    r.ResetView();
}

}  // namespace

TransitionState& Transition_Of(Game& game) {
    Graphics& g = Graphics_Of(game);
    if (!g.transitions) g.transitions = std::make_unique<TransitionState>();
    return *g.transitions;
}

bool Transition_Exists(Game& game, int64_t kind) {
    if (Transition_IsBuiltIn(kind)) return true;
    return kind >= 1 && kind <= kTransitionMaxDefinedKind &&
           Transition_Of(game).defined.contains(static_cast<int32_t>(kind));
}

bool Transition_Define(Game& game, int64_t kind, const std::string& name) {
    const int32_t function = game.script.Function_Find(name);
    if (function < 0) return false;
    if (kind >= 1 && kind <= kTransitionMaxDefinedKind)
        Transition_Of(game).defined[static_cast<int32_t>(kind)] = {function, name};
    return true;
}

void Transition_Capture(Game& game, int32_t kind) {
    TransitionState& t = Transition_Of(game);
    // A capture that was never played (the new room was left before its first drawing) goes.
    FreePictures(game, t);
    t.kind = kind;
    if (!Playable(t, kind)) return;
    Renderer* r = Graphics_Renderer(game);
    const int32_t w = r ? r->RegionW() : 0, h = r ? r->RegionH() : 0;
    t.oldSurface = NewPicture(game, w, h, t.oldSerial);
    if (t.oldSurface < 0) {
        t.kind = -1;
        return;
    }
    // The room is drawn as the screen shows it, whatever surface the game left as the target.
    Surface_ResetTarget(Graphics_Of(game));
    const RunRequest saved = game.Run_NewRoom;
    game.Run_NewRoom = kRequestNone;
    Run_DrawRoom(game);
    game.Run_NewRoom = saved;
    TakeRegion(game, t.oldSurface);
    t.newSurface = NewPicture(game, w, h, t.newSerial);
    if (t.newSurface < 0) {
        FreePicture(game, t.oldSurface, t.oldSerial);
        t.kind = -1;
        return;
    }
    t.w = w;
    t.h = h;
}

void Transition_Run(Game& game) {
    TransitionState& t = Transition_Of(game);
    const bool ready = Graphics_Renderer(game) && t.oldSurface >= 0 && t.newSurface >= 0 && Playable(t, t.kind);
    if (ready) {
        const auto def = t.defined.find(t.kind);
        const TransitionDefinition* d = def == t.defined.end() ? nullptr : &def->second;
        if (d && !Callable(game, *d)) {
            Error_Show(game, kMsgNoFunction, false);
        } else {
            TakeRegion(game, t.newSurface);
            t.played += 1;
            PlayFrames(game, t, d);
        }
    }
    FreePictures(game, t);
    t.kind = 0;
}

void Transition_InstallHooks(Game& game) {
    WorldHooks& h = game.world.hooks;
    h.transition_capture = [](Game& g, int32_t kind) { Transition_Capture(g, kind); };
    h.transition_run = [](Game& g) { Transition_Run(g); };
}

}  // namespace brindle
