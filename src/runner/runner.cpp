#include "runner/runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <thread>

#include "debug/overlay.h"
#include "game/game.h"
#include "game/gamedata.h"
#include "game/load_messages.h"
#include "graphics/display.h"
#include "graphics/graphics.h"
#include "host/host.h"
#include "host/registry.h"
#include "net/net.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "platform/stale_files.h"
#include "platform/trace.h"
#include "runner/debug_run.h"
#include "runner/game_source.h"
#include "runner/harness.h"
#include "runner/loadform.h"
#include "runner/prepare.h"
#include "runner/secure_mode.h"
#include "runner/standard_keys.h"
#include "runner/user_store.h"
#include "script/scripts.h"
#include "sound/sound.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "world/action_run.h"
#include "world/records/records_hooks.h"
#include "world/run.h"
#include "world/savegame.h"

namespace brindle {

namespace {

constexpr int64_t kTimerInterval = 100000;  // the main form's timers, in microseconds

StandardKeyOptions KeyOptions(const GameSettings& s) {
    return {s.opt_keyinfo, s.opt_keyend, s.opt_keyfullscreen, s.opt_keysaveload, s.opt_keyscreenshot};
}

void HandleEvent(Game& game, const platform::Event& e) {
    using platform::EventKind;
    switch (e.kind) {
        case EventKind::CloseRequest:
            Run_CloseButton(game, game.settings.opt_closeasesc);
            break;
        case EventKind::FocusGained:
            game.world.options.window_active = true;
            break;
        case EventKind::FocusLost:
            game.world.options.window_active = false;
            break;
        case EventKind::Resized:
            if (game.graphics) Window_OnResized(*game.graphics);
            break;
        case EventKind::Exposed:
            Graphics_Repaint(game);
            break;
        default:
            Input_Apply(game.world.input, e);
            break;
    }
}

// Runs of this user that were killed left their temporary folder, and maybe a half-written saved
// game in the folder games save to; nothing of a run still alive is touched.
void RemoveLeftovers(const Game& game, const TempDirOptions& options) {
    auto note = [](const std::string& path) { Trace_Write("Removed the leftover " + path); };
    const std::string& own = game.tempDir.Path();
    const std::string base =
        own.empty() ? TempDir::BaseFolder(options) : std::filesystem::path(own).parent_path().string();
    game.tempDir.RemoveStale(base, note);
    platform::RemoveStaleWriteTemporaries(".", SaveGame_LooksLikeSave, note);
}

void ShowFailure(Runner& runner, const LoadFailure& failure) {
    if (failure.silent) return;
    if (!failure.preceding.empty()) Runner_ShowMessage(runner, failure.preceding);
    if (!failure.message.empty()) Runner_ShowMessage(runner, failure.message);
}

}  // namespace

void Runner_ShowMessage(Runner& runner, std::string_view text) {
    if (!runner.platform.headless()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stderr);
    }
    runner.platform.ShowMessage(std::string(text), platform::MessageButtons::Ok, platform::MessageAnswer::Ok,
                                false);
}

void Runner_HandleException(Runner& runner, std::string_view what) {
    Trace_Exception(what);
    Runner_ShowMessage(runner, std::string("Exception: ") + std::string(what));
}

bool Runner_CarriesGame(const std::string& path) {
    const uint64_t imageEnd = platform::ExecutableImageEnd(path);
    const uint64_t size = platform::FileSize(path);
    if (size < kGameDataSearchStart + 8 || size <= imageEnd) return false;
    // The first marker is looked for piece by piece: a large game is not read whole to find it.
    constexpr size_t kPiece = size_t{1} << 20;
    std::vector<uint8_t> piece;
    for (uint64_t at = kGameDataSearchStart; at + 8 <= size; at += kPiece) {
        // Each piece reaches 7 bytes into the next, so no marker falls between two.
        if (platform::ReadRegularFilePart(path, at, kPiece + 7, piece) != platform::ReadResult::kOk) return false;
        if (std::optional<size_t> marker = GameFile_FindMarker(piece, 0)) return at + *marker >= imageEnd;
    }
    return false;
}

void Runner_AttachClock(Runner& runner) {
    platform::Platform& p = runner.platform;
    WorldClock& clock = runner.game.world.clock;
    clock.now = [&p] { return p.clock().Now(); };
    clock.wait = [&p](Game&, int64_t us) { p.Wait(us); };
    clock.wall_us = [&p] { return p.clock().WallMicros(); };
    clock.tick_ms = [&p] { return p.clock().TickMs(); };
    WorldHooks& hooks = runner.game.world.hooks;
    hooks.pump_messages = [&p](Game& g) {
        p.PumpMessages();
        // A signal asks the game to end: as after a fatal error, at the end of this step.
        if (platform::Signals_EndPending()) g.Run_NewRoom = kRequestAbort;
    };
    hooks.inject_event = [&p](Game&, const platform::Event& e) { p.QueueEvent(e); };
    hooks.standard_keys = [](Game& g) { Run_StandardKeys(g, KeyOptions(g.settings), g.gameId); };
    // The clipboard and the application title go to the platform.
    SystemState& sys = Host_Of(runner.game).system;
    sys.clipboardHasText = [&p] { return p.HasClipboardText(); };
    sys.clipboardGetText = [&p] { return p.ClipboardText(); };
    sys.clipboardSetText = [&p](const std::string& t) { p.SetClipboardText(t); };
    sys.onApplicationTitle = [&p](const std::string& t) { p.SetTitle(t); };
    hooks.audio_step = [](Game& g) { Sound_Step(g); };
    // A session's connection is served every step, read or not (what arrives waits for a read).
    hooks.step_done = [previous = hooks.step_done](Game& g) {
        Mplay_Step(g);
        if (previous) previous(g);
    };
    hooks.audio_advance = [](Game& g, int64_t us) { Sound_Advance(g, us); };
    hooks.joystick_state = [&p](Game&, int32_t j, JoystickState& out) {
        platform::JoystickInfo info;
        if (!p.ReadJoystick(j, info)) return false;
        out.name = info.name;
        out.axes = info.axes;
        out.buttons = info.buttons;
        out.has_pov = info.hasPov;
        std::copy(std::begin(info.pos), std::end(info.pos), out.pos.begin());
        out.button_bits = info.buttonBits;
        out.pov = info.pov;
        return true;
    };
    // The joystick events read the same joysticks every step, into one kept record.
    hooks.read_joystick = [&p, info = platform::JoystickInfo{}](Game&, int32_t j, int32_t& x, int32_t& y,
                                                                 uint32_t& buttons) mutable {
        if (!p.ReadJoystick(j, info)) return false;
        x = info.pos[0];
        y = info.pos[1];
        buttons = info.buttonBits;
        return true;
    };
    // Actions, triggers, time lines and saved games.
    Actions_InstallHooks(runner.game);
    Records_InstallHooks(runner.game);
}

void Runner_AttachInput(Runner& runner) {
    Game& game = runner.game;
    Input_ClearAll(game.world.input);
    // Recording is one more consumer of the same event records: each line is written (and
    // flushed, so an aborted run keeps its record) before the event takes effect.
    std::shared_ptr<std::ofstream> record;
    if (!runner.options.record.empty()) {
        record = std::make_shared<std::ofstream>(runner.options.record, std::ios::binary | std::ios::trunc);
        if (!*record) {
            std::fprintf(stderr, "Cannot write the input record %s\n", runner.options.record.c_str());
            record.reset();
        }
    }
    // How each dialog closed goes to the record as the answer that closes it the same way.
    if (record) {
        Dialogs_Of(game).onAnswered = [record, &game](const DialogAnswer& a) {
            *record << game.world.steps_run << " dialog " << DialogAnswer_Text(a) << std::endl;
        };
    }
    // The debug window's commands go to the record as the debug lines that give them back, at the
    // loop round they came in: paused rounds count, as they do in the input file.
    if (record) {
        Debugger_Of(game).onPosted = [record, &game](const DebugCommand& c) {
            *record << DebugScript_Line(Debug_Round(game), c) << std::endl;
        };
    }
    game.world.hooks.handle_event = [record](Game& g, const platform::Event& e) {
        if (record && !e.injected) {
            const std::string line = InputScript_Line(Debug_Round(g), e);
            if (!line.empty()) *record << line << std::endl;
        }
        HandleEvent(g, e);
    };
    runner.platform.SetEventSink([&game](const platform::Event& e) { game.world.hooks.handle_event(game, e); });
}

bool Runner_Execute(Runner& runner) {
    Game& game = runner.game;
    runner.platform.SetTitle(platform::FileStem(runner.options.game));
    // Every built-in function and variable is registered before the game data is read.
    Script_Init(game);
    try {
        std::optional<std::vector<uint8_t>> file =
            runner.source ? runner.source->Take() : platform::ReadWholeFile(runner.options.game);
        if (!file) {
            // A source has said why it has no game.
            if (!runner.source) Runner_ShowMessage(runner, kMsgCannotRead);
            return false;
        }
        std::optional<LoadFailure> failure = Runner_ReadGameFile(game, std::move(*file), runner.load);
        // --strict: every error is shown (printed) and fatal, whatever the game's settings.
        if (runner.options.strict) {
            game.script.opts.showerrors = true;
            game.script.opts.aborterrors = true;
        }
        if (!failure) failure = Runner_ReadRecords(game);
        if (failure) {
            ShowFailure(runner, *failure);
            return false;
        }
    } catch (const std::bad_alloc&) {
        Runner_ShowMessage(runner, kMsgOutOfMemory);
        return false;
    } catch (const std::exception&) {
        Runner_ShowMessage(runner, kMsgCorrupted);
        return false;
    }
    try {
        if (!Runner_Prepare(runner)) return false;
        // The debug window is not built yet: a debug game runs like any other.
        Trace_Write("Starting the game");
        if (runner.runGame) runner.exitStatus = runner.runGame(runner);
        return true;
    } catch (const std::exception& e) {
        Runner_HandleException(runner, e.what());
        Runner_ShowMessage(runner, kMsgUnexpectedError);
        return false;
    }
}

bool Runner_Prepare(Runner& runner) {
    Game& game = runner.game;
    runner.platform.RaisePriority(game.settings.opt_priority);
    runner.platform.SetScreenSaverAllowed(!game.settings.opt_noscreensaver);
    Runner_SetUpExtensions(runner);
    std::optional<std::string> failure = Prepare_Run(game, runner.load, Prepare_Stages());
    if (failure) {
        // A stage with no failure text (graphics) has reported its own problem.
        if (!failure->empty()) Runner_ShowMessage(runner, *failure);
        return false;
    }
    Runner_AttachInput(runner);
    runner.load.Done();
    return true;
}

void Runner_Finish(Runner& runner) {
    Trace_Write("Finishing");
    Sound_Shutdown(runner.game);
    Overlay_Shutdown(runner.game);
    Graphics_Shutdown(runner.game);
    DataFile_RemoveAll(runner.game.dataFiles, DataFile_EnvFor(runner.game));
    runner.platform.SetEventSink({});
}

namespace {

bool SameFile(int a, int b) {
    struct stat sa{}, sb{};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A source with a new game ends the running one at the end of this step, as an abort would, so
// that nothing more of it runs. True once the game is to end so.
bool TakeNewGame(Runner& runner, Game& g) {
    if (!runner.restart && runner.source->Poll()) {
        runner.restart = true;
        g.Run_NewRoom = kRequestAbort;
    }
    return runner.restart;
}

// The source is looked at between steps, and while a dialog waits for the player (the dialog
// then closes, and the step ends as after any answer).
void WatchSource(Runner& runner) {
    WorldHooks& hooks = runner.game.world.hooks;
    hooks.pump_messages = [&runner, pump = hooks.pump_messages](Game& g) {
        if (pump) pump(g);
        // A watched headless game leaves the processor to others: its steps never wait on the
        // virtual clock, and a watched run goes on until it is ended.
        if (runner.platform.headless()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TakeNewGame(runner, g);
    };
    Dialogs_Of(runner.game).endModal = [&runner](Game& g) { return TakeNewGame(runner, g); };
    // The errors of a failed rebuild stay over the old game until a rebuild succeeds.
    Graphics_Of(runner.game).overWindow = [&runner](Game& g) {
        Problems_PaintOver(g, runner.source->Problems());
    };
}

// One game from start-up to shutdown on a platform that outlives it. restart is set when the
// game ended for a new one from the source.
int RunOneGame(const RunOptions& options, const std::function<void(Runner&)>& setup, platform::Platform& p,
               const UserStore& store, GameSource* source, bool& restart) {
    // Modules initialise: the temporary directory exists before anything else of the game.
    Game game;
    Host_Of(game).files.registryDir = store.Dir();
    game.secureMode = SecureMode_AtStart(options.secure, RegistryStore(Host_Of(game).files.registryDir));
    TempDirOptions tempOptions;
    tempOptions.exeDir = platform::ExecutableDir();
    tempOptions.error = [&p](std::string_view text) {
        p.ShowMessage(std::string(text), platform::MessageButtons::Ok);
    };
    game.tempDir.Create(tempOptions);
    RemoveLeftovers(game, tempOptions);

    LoadForm form(&p);
    Runner runner{game, p, form, options, {}};
    runner.source = source;
    game.onMessageBox = [&runner](std::string_view text) { Runner_ShowMessage(runner, text); };
    game.onNotice = [&game](std::string_view text) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stderr);
        Trace_Write(std::string("Notice: ") + std::string(text));
        Notice_Show(game, std::string(text));
    };
    // Nobody sees a headless run's window: its debug messages also go to standard error, unless
    // that is where standard output goes too (a terminal would show each line twice).
    if (options.headless && !SameFile(STDOUT_FILENO, STDERR_FILENO)) {
        game.onDebugMessage = [](std::string_view text) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        };
    }
    game.onAsk = [&runner](std::string_view text, bool yesNo) {
        using platform::MessageAnswer;
        const MessageAnswer first = yesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        const auto buttons = yesNo ? platform::MessageButtons::YesNo : platform::MessageButtons::Ok;
        return runner.platform.ShowMessage(std::string(text), buttons, first) == first;
    };
    Runner_AttachClock(runner);
    // Headless runs never open the audio device: sound is mixed by the loopback device in step
    // with the virtual clock, and written to the capture file when there is one.
    SoundConfig sound;
    sound.output = options.headless ? sound::Output::Loopback : sound::Output::Device;
    if (options.headless) sound.captureFile = options.captureAudio;
    Sound_Configure(game, sound);
    game.sound->random = [&game](int32_t k) { return Random_Int(game, k); };
    game.world.options.player_input = !options.headless;
    if (options.frames >= 0)
        game.world.max_steps = static_cast<int32_t>(std::min<int64_t>(options.frames, INT32_MAX));
    if (setup) setup(runner);
    if (source && source->Watching()) WatchSource(runner);

    // The start timer fires once, 100 ms after the main form exists.
    p.Wait(kTimerInterval);
    if (!Runner_Execute(runner)) {
        Graphics_Shutdown(game);
        restart = runner.restart;
        if (const int sig = platform::Signals_EndRequested()) return 128 + sig;
        return kExitLoadFailure;
    }
    // In debug mode the debug window may keep a paused game alive; wait until it stops.
    while (game.Run_Debug && game.Run_Running && !platform::Signals_EndPending()) p.Wait(kTimerInterval);
    Runner_Finish(runner);
    restart = runner.restart;
    // Ended by a signal: the status a shell expects for it.
    if (const int sig = platform::Signals_EndRequested()) return 128 + sig;
    return runner.exitStatus;
}

constexpr int64_t kIdleWaitUs = 50000;

// A watched project with no game to run (its first build failed, or its game ended through an
// error) waits for the next change; false when the program is asked to end meanwhile.
bool WaitForChange(platform::Platform& p, GameSource& source) {
    std::fprintf(stderr, "Waiting for a change to the project (Ctrl+C ends).\n");
    std::fflush(stderr);
    bool closed = false;
    p.SetEventSink([&closed](const platform::Event& e) {
        closed = closed || e.kind == platform::EventKind::CloseRequest ||
                 (e.kind == platform::EventKind::KeyDown && e.key == 27);
    });
    bool changed = false;
    while (!changed && !closed && !platform::Signals_EndPending()) {
        p.PumpMessages();
        changed = source.Poll();
        if (!changed) std::this_thread::sleep_for(std::chrono::microseconds(kIdleWaitUs));
    }
    p.SetEventSink({});
    return changed;
}

}  // namespace

int Runner_Main(const RunOptions& options, const std::function<void(Runner&)>& setup, GameSource* source) {
    platform::Signals_Install();
    // The store outlives the game, which may write it until its very end, and every game a
    // watched project restarts with.
    const UserStore store(options.userStore, options.headless);
    std::string error;
    const platform::Mode mode = options.headless ? platform::Mode::Headless : platform::Mode::Windowed;
    Trace_Write("Creating forms");
    std::unique_ptr<platform::Platform> p = platform::Platform::Create(mode, &error);
    if (!p) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return kExitLoadFailure;
    }
    for (;;) {
        bool restart = false;
        const int status = RunOneGame(options, setup, *p, store, source, restart);
        const bool watching = source && source->Watching();
        const bool failed = status == kExitLoadFailure || status == kExitFatal;
        if (!restart && !(watching && failed && WaitForChange(*p, *source))) {
            if (p->MainWindow()) p->MainWindow()->Hide();
            if (const int sig = platform::Signals_EndRequested()) return 128 + sig;
            return status;
        }
        Trace_Write("Restarting with the rebuilt game");
        std::fprintf(stderr, "Restarting the game.\n");
        std::fflush(stderr);
    }
}

}  // namespace brindle
