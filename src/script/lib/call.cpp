/*
 * Lets built-in code call other built-in functions and variables by name. A name is turned into a
 * registry index through a cache and then checked against the registry, up to kMaxArguments
 * arguments are copied into slots, and the routine is called directly. Variables go through the
 * getter or setter of the built-in variable table, for ctx.self at array index 0.
 */
#include "script/lib/call.h"

#include <string>
#include <unordered_map>

#include "game/game.h"

namespace brindle {

namespace {

// Name to index, checked against the registry on use: every game registers the same families in
// the same order, but a test may build a registry of its own.
int32_t FindFunction(const FunctionRegistry& registry, std::string_view name) {
    // The cache is static and shared by every registry; an entry is used only when the registry
    // still has that name at that index, otherwise FindBuiltIn runs and the entry is replaced.
    static std::unordered_map<std::string, int32_t> cache;
    auto it = cache.find(std::string(name));
    if (it != cache.end() && it->second < registry.Count() && registry.At(it->second).f_name == name)
        return it->second;
    const int32_t index = registry.FindBuiltIn(name);
    cache[std::string(name)] = index;
    return index;
}

}  // namespace

bool Function_CallByName(CallContext& ctx, std::string_view name, std::initializer_list<RValue> args,
                         RValue& result) {
    result = RValue();
    if (!ctx.game) return false;
    const FunctionRegistry& registry = ctx.game->script.functions;
    const int32_t index = FindFunction(registry, name);
    if (index < 0) return false;
    // Arguments past kMaxArguments are dropped; the unused slots keep their default value.
    RValue slots[kMaxArguments];
    int argc = 0;
    for (const RValue& a : args) {
        if (argc == kMaxArguments) break;
        slots[argc++] = a;
    }
    registry.At(index).f_routine(ctx, argc, slots, result);
    return true;
}

RValue Function_Call(CallContext& ctx, std::string_view name, std::initializer_list<RValue> args) {
    RValue result;
    Function_CallByName(ctx, name, args, result);
    return result;
}

bool Function_Registered(CallContext& ctx, std::string_view name) {
    return ctx.game && FindFunction(ctx.game->script.functions, name) >= 0;
}

bool Variable_GetByName(CallContext& ctx, std::string_view name, RValue& out) {
    if (!ctx.game) return false;
    // Find's result goes straight to At, whose null return for no match is checked along with a
    // missing getter.
    const RBuiltInVariable* v = ctx.game->script.builtins.At(ctx.game->script.builtins.Find(name));
    return v && v->getter && v->getter(*ctx.game, ctx.self, 0, out);
}

bool Variable_SetByName(CallContext& ctx, std::string_view name, const RValue& value) {
    if (!ctx.game) return false;
    const RBuiltInVariable* v = ctx.game->script.builtins.At(ctx.game->script.builtins.Find(name));
    return v && v->setter && v->setter(*ctx.game, ctx.self, 0, value);
}

}  // namespace brindle
