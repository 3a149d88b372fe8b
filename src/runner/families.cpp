#include "script/builtin_vars.h"
#include "script/functions.h"

namespace brindle {

void Functions_RegisterMath(FunctionRegistry& registry);
void Functions_RegisterStrings(FunctionRegistry& registry);
void Functions_RegisterDebug(FunctionRegistry& registry);
void Functions_RegisterEvents(FunctionRegistry& registry);
void Functions_RegisterInstances(FunctionRegistry& registry);
void Functions_RegisterRooms(FunctionRegistry& registry);
void Functions_RegisterIncludeFiles(FunctionRegistry& registry);
void Functions_RegisterTimeLines(FunctionRegistry& registry);
void Functions_RegisterCode(FunctionRegistry& registry);
void Functions_RegisterActions(FunctionRegistry& registry);
void Functions_RegisterDialogs(FunctionRegistry& registry);
void Functions_RegisterDrawState(FunctionRegistry& registry);
void Functions_RegisterDrawShapes(FunctionRegistry& registry);
void Functions_RegisterWindow(FunctionRegistry& registry);
void Functions_RegisterDrawSprites(FunctionRegistry& registry);
void Functions_RegisterDataStructures(FunctionRegistry& registry);
void Functions_RegisterFiles(FunctionRegistry& registry);
void Functions_RegisterFileSystem(FunctionRegistry& registry);
void Functions_RegisterIniRegistry(FunctionRegistry& registry);
void Functions_RegisterSystem(FunctionRegistry& registry);
void Functions_RegisterCollision(FunctionRegistry& registry);
void Functions_RegisterPaths(FunctionRegistry& registry);
void Functions_RegisterMotion(FunctionRegistry& registry);
void Functions_RegisterPlanning(FunctionRegistry& registry);
void Functions_RegisterDrawPaths(FunctionRegistry& registry);
void Functions_RegisterSound(FunctionRegistry& registry);
void Functions_RegisterInput(FunctionRegistry& registry);
void Functions_RegisterDrawText(FunctionRegistry& registry);
void Functions_RegisterFonts(FunctionRegistry& registry);
void Functions_RegisterImageResources(FunctionRegistry& registry);
void Functions_RegisterWorldResources(FunctionRegistry& registry);
void Functions_RegisterTiles(FunctionRegistry& registry);
void BuiltinVars_Register(BuiltInVariableRegistry& registry);

// Each family file ends with its own table and a Register function; the order here fixes the
// built-in indices.
void Functions_RegisterAll(FunctionRegistry& registry) {
    Functions_RegisterMath(registry);
    Functions_RegisterStrings(registry);
    Functions_RegisterDebug(registry);
    Functions_RegisterEvents(registry);
    Functions_RegisterInstances(registry);
    Functions_RegisterRooms(registry);
    Functions_RegisterIncludeFiles(registry);
    Functions_RegisterTimeLines(registry);
    Functions_RegisterCode(registry);
    Functions_RegisterDialogs(registry);
    Functions_RegisterActions(registry);
    Functions_RegisterDrawState(registry);
    Functions_RegisterDrawShapes(registry);
    Functions_RegisterWindow(registry);
    Functions_RegisterDrawSprites(registry);
    Functions_RegisterDataStructures(registry);
    Functions_RegisterFiles(registry);
    Functions_RegisterFileSystem(registry);
    Functions_RegisterIniRegistry(registry);
    Functions_RegisterSystem(registry);
    Functions_RegisterCollision(registry);
    Functions_RegisterPaths(registry);
    Functions_RegisterMotion(registry);
    Functions_RegisterPlanning(registry);
    Functions_RegisterSound(registry);
    Functions_RegisterInput(registry);
    Functions_RegisterDrawText(registry);
    Functions_RegisterFonts(registry);
    Functions_RegisterDrawPaths(registry);
    Functions_RegisterImageResources(registry);
    Functions_RegisterWorldResources(registry);
    Functions_RegisterTiles(registry);
}

// The built-in variables sit in one table of their own; its order fixes their indices.
void Variables_RegisterAll(BuiltInVariableRegistry& registry) {
    BuiltinVars_Register(registry);
}

}  // namespace brindle
