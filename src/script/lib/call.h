#pragma once
// Calling built-in functions and variables of other families by name. Families that are thin
// layers over others (the action functions) use it, so that they do not depend on how, or
// whether yet, the engine behind a function is built. A name is looked up once and the index
// checked on every use; a function that is not registered does nothing and gives real 0.
#include <initializer_list>
#include <string_view>

#include "script/functions.h"
#include "script/value.h"

namespace brindle {

// Calls the built-in function name with args; false when no such function is registered.
bool Function_CallByName(CallContext& ctx, std::string_view name, std::initializer_list<RValue> args,
                         RValue& result);
// The same, returning the result (real 0 when the function is missing).
RValue Function_Call(CallContext& ctx, std::string_view name, std::initializer_list<RValue> args = {});
// Whether a built-in function of that name is registered.
bool Function_Registered(CallContext& ctx, std::string_view name);

// Reads or writes a built-in variable by name for self; false when there is no such variable.
bool Variable_GetByName(CallContext& ctx, std::string_view name, RValue& out);
bool Variable_SetByName(CallContext& ctx, std::string_view name, const RValue& value);

}  // namespace brindle
