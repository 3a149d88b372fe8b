#include "runner/prepare.h"

#include <new>

#include "extensions/extensions.h"
#include "game/datafile.h"
#include "game/game.h"
#include "game/load_messages.h"
#include "game/load_ui.h"
#include "graphics/display.h"
#include "script/constant_eval.h"
#include "script/scripts.h"
#include "sound/sound.h"
#include "world/action_run.h"
#include "world/records/records_load.h"

namespace brindle {

namespace {

bool Nothing(Game&) {
    return true;
}

// Exporting never fails the start: problems are reported as runtime errors and the game goes on.
bool ExtractIncludedFiles(Game& game) {
    return DataFile_PrepareAll(game.dataFiles, DataFile_EnvFor(game));
}

// The records that carry code (triggers, time lines, objects, rooms) are read from the game data
// here, just before that code compiles; a bad record fails the stage. Trigger conditions are the
// first code compiled, so the scripts' names must be known by then (a condition may call one).
bool PrepareTriggers(Game& game) {
    Script_Init(game);
    // A script section that does not read fails later, at "Compiling scripts", with its own message.
    if (game.script.scripts.empty()) Script_LoadAll(game);
    if (!Records_ReadResources(game)) return false;
    return Trigger_PrepareGame(game);
}

bool PrepareExtensions(Game& game) {
    if (game.data.extensionPackages.empty()) return true;
    game.world.hooks.extension_init = Extension_RunInit;
    game.world.hooks.extension_final = [](Game& g) { Extension_RunFinal(g); };
    return Extension_Load(game) && Extension_Prepare(game);
}

}  // namespace

std::vector<PrepareStage> Prepare_Stages() {
    return {
        {50, "Extracting included files", ExtractIncludedFiles, "Failed to extract the included files."},
        {55, "Preparing extension packages", PrepareExtensions, "Failed to prepare extension packages."},
        {60, "Preparing constants", Constant_PrepareAll, "Failed to define the constants."},
        {61, "Preparing triggers", PrepareTriggers, "Failed to prepare triggers."},
        {62, "Compiling scripts", Script_PrepareAll, "Failed to compile the scripts."},
        {70, "Compiling time line actions", TimeLine_CompileAll,
         "Failed to compile the actions in the time lines."},
        {72, "Compiling object actions", Object_CompileAll, "Failed to compile the actions in the objects."},
        {80, "Preparing sounds", Sound_PrepareGame, "Failed to prepare the sounds."},
        {90, "Preparing graphics", Graphics_Init, ""},
        {100, "Ready", Nothing, ""},
    };
}

std::optional<std::string> Prepare_Run(Game& game, LoadUI& ui, const std::vector<PrepareStage>& stages) {
    try {
        for (const PrepareStage& stage : stages) {
            ui.Progress(stage.progress, stage.text);
            if (stage.work && !stage.work(game)) return stage.failure;
        }
    } catch (const std::bad_alloc&) {
        return std::string(kMsgOutOfMemory);
    }
    return std::nullopt;
}

}  // namespace brindle
