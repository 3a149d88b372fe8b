/*
 * Declares one Register function per built-in family and calls each of them once, in a fixed
 * sequence, to fill a single FunctionRegistry.
 */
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
void Functions_RegisterSound(FunctionRegistry& registry);
void Functions_RegisterInput(FunctionRegistry& registry);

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
    // Dialogs registers ahead of Actions, not in the declared order above, and moving either call
    // changes the built-in indices.
    Functions_RegisterDialogs(registry);
    Functions_RegisterActions(registry);
    Functions_RegisterSound(registry);
    Functions_RegisterInput(registry);
}

}  // namespace brindle
