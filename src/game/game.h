#pragma once
// The whole state of one loaded game, owned by one object so that tests can make a fresh one.
// Each subsystem keeps its "module-level" state as a member here rather than in globals.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "game/datafile.h"
#include "game/gamedata.h"
#include "game/run_hooks.h"
#include "game/settings.h"
#include "game/tempdir.h"
#include "script/constants.h"
#include "script/runtime.h"
#include "world/random.h"
#include "world/records/game_records.h"
#include "world/world.h"

namespace brindle {

// The particle system of the drag-and-drop actions, with its type and emitter slots (-1 empty).
struct ActionParticles {
    static constexpr int32_t kSlots = 16;
    int32_t system = -1;
    std::array<int32_t, kSlots> types;
    std::array<int32_t, kSlots> emitters;
    ActionParticles() {
        types.fill(-1);
        emitters.fill(-1);
    }
};
// The states of the modules: each is reached through its module's accessor (Graphics_Of,
// Sound_System, Dialogs_Of, DataStructures_Of, Host_Of), which makes it on first use, so that
// this header needs none of their definitions.
struct Graphics;        // graphics/graphics.h
struct SoundSystem;     // sound/sound.h
struct Dialogs;         // ui/dialog_state.h
struct DataStructures;  // data/ds.h
struct HostState;       // host/host.h
struct Multiplayer;     // net/net.h
struct Debugger;        // debug/debugger.h

struct Game {
    // Built-in constants first, then extension and game constants as they are defined.
    ConstantTable constants = ConstantTable::WithBuiltIns();
    // The game data's constant section, kept as text until the constants are defined.
    std::vector<GameConstant> constantDefs;
    // Resource and trigger names for constant lookup; set by the owner of the resource lists.
    const ResourceNameLookup* resourceNames = nullptr;

    // Run state shared by the main loop, the room functions and the window: the pending request.
    RunRequest Run_NewRoom;
    bool Run_Running = false;
    bool Run_Paused = false;
    bool Run_Debug = false;

    // The game id of the game data header (also names the F5/F6 save file) and secure mode,
    // which forbids exporting to folders and other file-system access outside the game.
    int32_t gameId = 0;
    bool secureMode = false;

    World world;
    GameRecords records;

    ActionParticles actionParticles;
    // The one random generator of the game.
    RandomGenerator random;
    // The game's stacks, queues, lists, maps, priority queues and grids (data/ds.h); made on
    // first use through DataStructures_Of.
    std::shared_ptr<DataStructures> ds;
    // Open files, the file search, the INI file, the registry root and the system services
    // (host/host.h); made on first use through Host_Of.
    std::shared_ptr<HostState> host;
    // Receives every debug message after it is printed; the debug window listens here.
    std::function<void(std::string_view)> onDebugMessage;
    // Shows a message box with an OK button (the runner's platform); unset, the message goes to
    // standard error.
    std::function<void(std::string_view)> onMessageBox;
    // A notice that must not stop the game (standard error, the trace log and a corner of the
    // window for a few seconds); unset, the text goes to standard error.
    std::function<void(std::string_view)> onNotice;
    // Asks the player in a modal message box with OK (yesNo false) or Yes and No; true for OK or
    // Yes. Unset, the text goes to standard error and the answer is yes.
    std::function<bool(std::string_view text, bool yesNo)> onAsk;
    // Loading: the settings, the container's contents (resource records kept as blocks until
    // their owners read them), the included files and the temporary directory.
    GameSettings settings;
    GameData data;
    std::vector<CDataFile> dataFiles;
    TempDir tempDir;
    // Where the standard keys and the close button reach the parts that carry out their effects.
    RunHooks run_hooks;
    // The sound table and engine (sound/sound.h); made when the run configures sound, or at the
    // first sound function.
    std::shared_ptr<SoundSystem> sound;
    // The scripting language: registries, globals, scripts, argument slots and error state.
    ScriptRuntime script;
    // Drawing state, window and renderer; made on first use.
    std::shared_ptr<Graphics> graphics;
    std::shared_ptr<Dialogs> dialogs;
    // The multiplayer connection, session, shared data and messages (net/net.h); made on first
    // use through Multiplayer_Of.
    std::shared_ptr<Multiplayer> net;
    // The debug window: watches, messages, commands and the profile (debug/debugger.h); made when
    // a run asks for debug mode or a profile.
    std::shared_ptr<Debugger> debugger;
};

}  // namespace brindle
