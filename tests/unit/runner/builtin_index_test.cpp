// The index of every built-in function and variable is fixed: saved games and the registry keep
// them. builtin_index.txt lists them in index order; a change of the family table or of the
// variable table that moves, renames or drops one fails here. New names go after the list.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/families.h"
#include "script/builtin_vars.h"
#include "script/functions.h"
#include "script/runtime.h"

namespace brindle {
namespace {

struct Listed {
    std::string kind;
    std::string name;
    int32_t value = 0;  // argument count, or whether the variable can be set
};

std::vector<Listed> ReadList() {
    std::ifstream f(std::string(BRINDLE_SOURCE_DIR) + "/tests/unit/runner/builtin_index.txt");
    std::vector<Listed> out;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        Listed l;
        in >> l.kind >> l.name >> l.value;
        out.push_back(l);
    }
    return out;
}

TEST(BuiltinIndex, EveryFunctionAndVariableKeepsItsIndex) {
    const std::vector<Listed> listed = ReadList();
    ASSERT_GT(listed.size(), 1000u);
    FunctionRegistry functions;
    Functions_RegisterAll(functions);
    ScriptRuntime rt;
    Variables_RegisterAll(rt.builtins);
    int32_t f = 0, v = 0;
    for (const Listed& l : listed) {
        if (l.kind == "function") {
            ASSERT_LT(f, functions.Count()) << l.name << " is no longer registered";
            EXPECT_EQ(functions.At(f).f_name, l.name) << "function index " << f;
            EXPECT_EQ(functions.At(f).f_argnumb, l.value) << l.name;
            // The compiler finds it by name (at its first registration, when there are two).
            const int32_t found = functions.FindBuiltIn(l.name);
            EXPECT_TRUE(found >= 0 && found <= f) << l.name << " is found at " << found;
            ++f;
        } else {
            const RBuiltInVariable* var = rt.builtins.At(v);
            ASSERT_NE(var, nullptr) << l.name << " is no longer registered";
            EXPECT_EQ(var->name, l.name) << "variable index " << v;
            EXPECT_EQ(var->canset ? 1 : 0, l.value) << l.name;
            EXPECT_NE(var->getter, nullptr) << l.name << " has no getter";
            // The compiler finds it by name (at its first registration, when there are two).
            const int32_t found = rt.builtins.Find(l.name);
            EXPECT_TRUE(found >= 0 && found <= v) << l.name << " is found at " << found;
            ++v;
        }
    }
    // Names that are no built-in variable: a near miss, a longer name, another case, nothing.
    for (const char* name : {"xx", "x_", "X", "", "image_indexx", "image_inde"})
        EXPECT_EQ(rt.builtins.Find(name), -1) << name;
}

}  // namespace
}  // namespace brindle
