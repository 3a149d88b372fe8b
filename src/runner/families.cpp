// The one table of built-in function families. Each family's file (in its module's lib/ folder)
// ends with its own table and a Register function; the order of this table fixes the built-in
// indices that saved games and the registry keep, so new families go at the end.
#include <span>

#include "runner/families.h"
#include "script/builtin_vars.h"
#include "script/functions.h"

namespace brindle {

// Each declaration has to match the definition in the file named beside it, in namespace brindle
// and in its one FunctionRegistry& parameter, or the program does not link.
void Functions_RegisterMath(FunctionRegistry& registry);  // script/lib/math.cpp
void Functions_RegisterStrings(FunctionRegistry& registry);  // script/lib/strings.cpp
void Functions_RegisterDebug(FunctionRegistry& registry);  // script/lib/debug.cpp
void Functions_RegisterEvents(FunctionRegistry& registry);  // world/lib/events.cpp
void Functions_RegisterInstances(FunctionRegistry& registry);  // world/lib/instances.cpp
void Functions_RegisterRooms(FunctionRegistry& registry);  // world/lib/rooms.cpp
void Functions_RegisterIncludeFiles(FunctionRegistry& registry);  // host/lib/include_files.cpp
void Functions_RegisterTimeLines(FunctionRegistry& registry);  // world/lib/timelines.cpp
void Functions_RegisterCode(FunctionRegistry& registry);  // script/lib/code_functions.cpp
void Functions_RegisterDialogs(FunctionRegistry& registry);  // ui/lib/dialogs.cpp
void Functions_RegisterHighscores(FunctionRegistry& registry);  // ui/lib/highscores.cpp
void Functions_RegisterSplash(FunctionRegistry& registry);  // ui/lib/splash.cpp
// The four action families sit between splash screens and drawing state in kFamilies; only their
// place in that table, not the order of these declarations, decides when they register.
void Functions_RegisterMotionActions(FunctionRegistry& registry);  // actions/actions_motion.cpp
void Functions_RegisterGameActions(FunctionRegistry& registry);  // actions/actions_game.cpp
void Functions_RegisterQuestionActions(FunctionRegistry& registry);  // actions/actions_motion.cpp
void Functions_RegisterScoreAndMoreActions(FunctionRegistry& registry);  // actions/actions_game.cpp
void Functions_RegisterDrawState(FunctionRegistry& registry);  // graphics/lib/draw_state.cpp
void Functions_RegisterDrawShapes(FunctionRegistry& registry);  // graphics/lib/draw_shapes.cpp
void Functions_RegisterWindow(FunctionRegistry& registry);  // graphics/lib/window.cpp
void Functions_RegisterDrawSprites(FunctionRegistry& registry);  // graphics/lib/draw_sprites.cpp
void Functions_RegisterDataStructures(FunctionRegistry& registry);  // data/lib/ds_functions.cpp
void Functions_RegisterFiles(FunctionRegistry& registry);  // host/lib/files.cpp
void Functions_RegisterFileSystem(FunctionRegistry& registry);  // host/lib/file_system.cpp
void Functions_RegisterIniRegistry(FunctionRegistry& registry);  // host/lib/ini_registry.cpp
void Functions_RegisterSystem(FunctionRegistry& registry);  // host/lib/system.cpp
void Functions_RegisterCollision(FunctionRegistry& registry);  // world/lib/collision.cpp
void Functions_RegisterPaths(FunctionRegistry& registry);  // world/lib/paths.cpp
void Functions_RegisterMotion(FunctionRegistry& registry);  // world/lib/motion.cpp
void Functions_RegisterPlanning(FunctionRegistry& registry);  // world/lib/planning.cpp
void Functions_RegisterSound(FunctionRegistry& registry);  // sound/lib/sound.cpp
void Functions_RegisterInput(FunctionRegistry& registry);  // world/lib/input.cpp
void Functions_RegisterDrawText(FunctionRegistry& registry);  // graphics/lib/draw_text.cpp
void Functions_RegisterFonts(FunctionRegistry& registry);  // graphics/lib/fonts.cpp
void Functions_RegisterDrawPaths(FunctionRegistry& registry);  // graphics/lib/draw_paths.cpp
void Functions_RegisterImageResources(FunctionRegistry& registry);  // graphics/lib/resources_images.cpp
void Functions_RegisterWorldResources(FunctionRegistry& registry);  // world/lib/resources_world.cpp
void Functions_RegisterTiles(FunctionRegistry& registry);  // world/lib/tiles.cpp
void Functions_RegisterSurfaces(FunctionRegistry& registry);  // graphics/lib/surfaces.cpp
void Functions_RegisterParticles(FunctionRegistry& registry);  // graphics/lib/particles.cpp
void Functions_RegisterParticleItems(FunctionRegistry& registry);  // graphics/lib/particles_items.cpp
void Functions_RegisterTransitions(FunctionRegistry& registry);  // graphics/lib/transitions.cpp
void Functions_RegisterD3D(FunctionRegistry& registry);  // graphics/lib/d3d.cpp
void Functions_RegisterD3DModels(FunctionRegistry& registry);  // graphics/lib/d3d_models.cpp
// External libraries and multiplayer are the last two entries of kFamilies, so they register after
// every other family.
void Functions_RegisterExternal(FunctionRegistry& registry);     // extensions/lib/external.cpp
void Functions_RegisterMultiplayer(FunctionRegistry& registry);  // net/lib/mplay.cpp

// Neither of these is a family: BuiltinVars_Register backs Variables_RegisterAll and Actions_Docs
// backs Functions_ActionDocs below.
void BuiltinVars_Register(BuiltInVariableRegistry& registry);  // world/lib/builtin_vars.cpp
std::span<const FunctionDoc> Actions_Docs();                  // actions/actions_docs.cpp

namespace {

// 45 entries, each pairing a name with its registration function. Functions_RegisterAll calls them
// from first to last, so an entry's position is its place in the registration order: math is
// position 0 and multiplayer position 44. Inserting, removing or swapping entries shifts every
// family after that point, while appending keeps all earlier positions. This file never reads the
// names itself; Functions_Families hands them out together with the functions.
constexpr Family kFamilies[] = {
    {"math", Functions_RegisterMath},
    {"strings", Functions_RegisterStrings},
    {"debug", Functions_RegisterDebug},
    {"events", Functions_RegisterEvents},
    {"instances", Functions_RegisterInstances},
    {"rooms", Functions_RegisterRooms},
    {"included files", Functions_RegisterIncludeFiles},
    {"time lines", Functions_RegisterTimeLines},
    {"code", Functions_RegisterCode},
    {"dialogs", Functions_RegisterDialogs},
    {"highscores", Functions_RegisterHighscores},
    {"splash screens", Functions_RegisterSplash},
    {"motion actions", Functions_RegisterMotionActions},
    {"game actions", Functions_RegisterGameActions},
    {"question actions", Functions_RegisterQuestionActions},
    {"score and other actions", Functions_RegisterScoreAndMoreActions},
    {"drawing state", Functions_RegisterDrawState},
    {"shapes", Functions_RegisterDrawShapes},
    {"window", Functions_RegisterWindow},
    {"sprites and backgrounds", Functions_RegisterDrawSprites},
    {"data structures", Functions_RegisterDataStructures},
    {"files", Functions_RegisterFiles},
    {"file system", Functions_RegisterFileSystem},
    {"INI and registry", Functions_RegisterIniRegistry},
    {"system", Functions_RegisterSystem},
    {"collisions", Functions_RegisterCollision},
    {"paths", Functions_RegisterPaths},
    {"motion", Functions_RegisterMotion},
    {"motion planning", Functions_RegisterPlanning},
    {"sound", Functions_RegisterSound},
    {"input", Functions_RegisterInput},
    {"text", Functions_RegisterDrawText},
    {"fonts", Functions_RegisterFonts},
    {"drawn paths", Functions_RegisterDrawPaths},
    {"image resources", Functions_RegisterImageResources},
    {"world resources", Functions_RegisterWorldResources},
    {"tiles", Functions_RegisterTiles},
    {"surfaces", Functions_RegisterSurfaces},
    {"particles", Functions_RegisterParticles},
    {"particle items and effects", Functions_RegisterParticleItems},
    {"room transitions", Functions_RegisterTransitions},
    {"3d", Functions_RegisterD3D},
    {"3d models", Functions_RegisterD3DModels},
    {"external libraries", Functions_RegisterExternal},
    {"multiplayer", Functions_RegisterMultiplayer},
};

}  // namespace

// A span over the constexpr static array, valid for the whole program, with its 45 entries in the
// same order that Functions_RegisterAll uses.
std::span<const Family> Functions_Families() {
    return kFamilies;
}

// Calls every reg pointer in table order with the same registry; calling this twice runs every
// family twice, and what that does is up to the registry.
void Functions_RegisterAll(FunctionRegistry& registry) {
    for (const Family& family : kFamilies) family.reg(registry);
}

// Passes the span from Actions_Docs through unchanged.
std::span<const FunctionDoc> Functions_ActionDocs() {
    return Actions_Docs();
}

// The built-in variables sit in one table of their own (world/lib/builtin_vars_table.cpp); its
// order fixes their indices.
void Variables_RegisterAll(BuiltInVariableRegistry& registry) {
    // Forwards to the single variable table; variables are not split into families here.
    BuiltinVars_Register(registry);
}

// Aggregate-initialises BuiltinTables with the two functions above, in the order its members are
// declared.
BuiltinTables Builtins_Tables() {
    return {Functions_RegisterAll, Variables_RegisterAll};
}

}  // namespace brindle
