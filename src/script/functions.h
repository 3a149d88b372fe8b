#pragma once
// The built-in function registry: one table of {name, handler, argument count}, filled once at
// start-up from each family's own table, in the order the families register.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/value.h"

namespace brindle {

struct Game;
struct CInstance;

// What a handler gets besides its arguments: the game it runs in (always there) and the two
// instances of the running event (either may be null, e.g. for code run without a room).
struct CallContext {
    Game& game;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
};

// A handler receives up to 16 arguments (the first argc are given) and a result preset to real 0.
// It never fails the calling code: problems are reported as runtime errors and it returns.
using TRoutine = void (*)(CallContext& ctx, int argc, const RValue* args, RValue& result);

struct FunctionDef {
    const char* name;
    TRoutine routine;
    int32_t argnumb;  // -1: any number from 0 to 16
};

// What the guide says of a built-in function: its argument names ("x, y, speed"; empty for none)
// and what it does, in one line.
struct FunctionDoc {
    const char* name;
    const char* args;
    const char* about;
};

constexpr int32_t kMaxArguments = 16;
constexpr int32_t kScriptIndexBase = 100000;
constexpr int32_t kExtensionIndexBase = 500000;

struct RFunction {
    std::string f_name;
    TRoutine f_routine = nullptr;
    int32_t f_argnumb = 0;
};

class FunctionRegistry {
  public:
    void Add(std::string_view name, TRoutine routine, int32_t argnumb);
    void AddTable(std::span<const FunctionDef> table);
    // Built-in functions only; scripts and extension functions are looked up before this by the
    // compiler's name resolution.
    int32_t FindBuiltIn(std::string_view name) const;
    const RFunction& At(int32_t index) const { return functions_[static_cast<size_t>(index)]; }
    int32_t Count() const { return static_cast<int32_t>(functions_.size()); }

  private:
    // Hashes a name given as a view without making a string of it.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<RFunction> functions_;
    // Name -> index of its first registration; the compiler asks for every call, so the lookup
    // must not scan the whole table.
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> index_;
};

class BuiltInVariableRegistry;

// The tables of built-in functions and variables. The language knows none itself: the program
// that links the engines (the executable, the tests' and the fuzzers' mains) installs the
// runner's tables (runner/families.h) once at start, and a game's registries are filled from
// them when it starts running code.
struct BuiltinTables {
    void (*functions)(FunctionRegistry& registry) = nullptr;
    void (*variables)(BuiltInVariableRegistry& registry) = nullptr;
};
void Builtins_Install(BuiltinTables tables);
const BuiltinTables& Builtins_Installed();

}  // namespace brindle
