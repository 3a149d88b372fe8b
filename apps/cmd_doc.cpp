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

const FunctionDoc* FindDoc(std::string_view name) {
    for (const FunctionDoc& doc : Functions_ActionDocs()) {
        if (name == doc.name) return &doc;
    }
    return nullptr;
}

// Every action function has its line: one without (a new action whose names were not written
// down) stops the table rather than leaving a gap in the guide.
void PrintActionTable() {
    fmt::print("| Family | Function | What it does |\n|---|---|---|\n");
    for (const Family& family : Functions_Families()) {
        FunctionRegistry registry;
        family.reg(registry);
        for (int32_t i = 0; i < registry.Count(); ++i) {
            const RFunction& f = registry.At(i);
            if (!std::string_view(f.f_name).starts_with("action_")) continue;
            const FunctionDoc* doc = FindDoc(f.f_name);
            if (doc == nullptr) {
                fmt::print(stderr, "{}: no argument names in actions/actions_docs.cpp\n", f.f_name);
                throw CLI::RuntimeError(1);
            }
            fmt::print("| {} | `{}({})` | {} |\n", family.name, f.f_name, doc->args, doc->about);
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
