#include "script/functions.h"

namespace brindle {

void Functions_RegisterMath(FunctionRegistry& registry);
void Functions_RegisterStrings(FunctionRegistry& registry);
void Functions_RegisterDebug(FunctionRegistry& registry);

// Each family file ends with its own table and a Register function; the order here fixes the
// built-in indices.
void Functions_RegisterAll(FunctionRegistry& registry) {
    Functions_RegisterMath(registry);
    Functions_RegisterStrings(registry);
    Functions_RegisterDebug(registry);
}

}  // namespace brindle
