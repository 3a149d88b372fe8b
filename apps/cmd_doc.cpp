// `brindle doc-actions` (not listed in the help): the table of action functions in
// docs/making-a-game.md, made from the function registry so that the guide cannot drift from
// what games can call. scripts/update-guide.sh puts it into the guide; tests/guide_test.sh checks
// that the guide holds the table this prints.
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <string_view>

#include "commands.h"
#include "runner/families.h"
#include "script/functions.h"

namespace brindle::app {

namespace {

std::string Arguments(int32_t count) {
    if (count < 0) return "any number";
    return std::to_string(count);
}

void PrintActionTable() {
    fmt::print("| Family | Function | Arguments |\n|---|---|---|\n");
    for (const Family& family : Functions_Families()) {
        FunctionRegistry registry;
        family.reg(registry);
        for (int32_t i = 0; i < registry.Count(); ++i) {
            const RFunction& f = registry.At(i);
            if (!std::string_view(f.f_name).starts_with("action_")) continue;
            fmt::print("| {} | `{}` | {} |\n", family.name, f.f_name, Arguments(f.f_argnumb));
        }
    }
}

}  // namespace

void AddDocCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand("doc-actions", "Print the table of action functions for the guide");
    cmd->group("");  // for the guide's upkeep, not for users
    cmd->callback([] { PrintActionTable(); });
}

}  // namespace brindle::app
