#include "script/functions.h"

namespace brindle {

// Each family file ends with its own table and a Register function; the order here fixes the
// built-in indices.
void Functions_RegisterAll(FunctionRegistry& registry) {
    (void)registry;
}

}  // namespace brindle
