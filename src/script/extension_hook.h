#pragma once
// The language's view of extension functions (index space 500000 + id): whoever loads the
// extension packages installs an implementation in the runtime; without one no name is an
// extension function.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/value.h"

namespace brindle {

struct Game;
struct CInstance;

class ExtensionFunctions {
  public:
    virtual ~ExtensionFunctions() = default;
    // The id of the first function of that exact name (packages, files, functions in order); -1.
    virtual int32_t Find(std::string_view name) const = 0;
    // Its declared argument count (-1 any); -100 when no function has the id.
    virtual int32_t ArgCount(int32_t id) const = 0;
    // Its name; empty when none.
    virtual std::string Name(int32_t id) const = 0;
    // Calls function id with argc arguments (args holds 16 slots); false fails the calling code
    // with the message left as the last error.
    virtual bool Call(Game& game, int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* args,
                      RValue& result) = 0;
};

}  // namespace brindle
