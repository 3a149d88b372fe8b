#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "commands.h"
#include "game/game.h"
#include "host/host.h"
#include "platform/files.h"
#include "runner/user_store.h"
#include "script/scripts.h"
#include "script/vm.h"

namespace brindle::app {

namespace {

// Errors print as the dialog shows them. A non-fatal error is answered Ignore, so the code goes on
// as in a game whose player ignores it; a fatal error ends the program at once, as it ends a game.
class ExecErrorHost : public StderrErrorHost {
  public:
    ExecErrorHost() { ignore = true; }
    void EndGameOnError() override {
        std::fflush(stdout);
        std::exit(1);
    }
};

// The scripts given on the command line are the only resources: their names are constants, as
// a game's script names are.
class ScriptNames : public ResourceNameLookup {
  public:
    explicit ScriptNames(const Game& game) : game_(game) {}
    int32_t FindName(ConstantSource source, std::string_view name) const override {
        if (source != ConstantSource::Script) return -1;
        const auto& scripts = game_.script.scripts;
        for (size_t i = 0; i < scripts.size(); ++i)
            if (scripts[i].exists && scripts[i].name == name) return static_cast<int32_t>(i);
        return -1;
    }

  private:
    const Game& game_;
};

struct ExecOptions {
    std::string file;
    std::string code;
    std::vector<std::string> args;
    std::vector<std::string> scripts;
    bool dump_bytecode = false;
    std::string engine = "vm";
    std::string userStore;
};

// Prints the bytecode of the scripts and of the code instead of running them.
int DumpBytecode(Game& game, const std::string& text) {
    for (const CScript& s : game.script.scripts) {
        if (!s.exists || !s.s_code.i_vm) continue;
        std::printf("; script %s\n%s\n", s.name.c_str(), vm::Dump(*s.s_code.i_vm, game.script).c_str());
    }
    CCode code(text, false);
    if (!code.Compile(game)) {
        std::fprintf(stderr, "%s\n", game.script.errmsg.c_str());
        return 1;
    }
    if (code.i_vm) std::printf("; code\n%s", vm::Dump(*code.i_vm, game.script).c_str());
    return 0;
}

bool ReadFile(const std::string& path, std::string& text) {
    switch (platform::ReadFileLimited(path, kMaxStringBytes, text)) {
        case platform::ReadResult::kOk:
            return true;
        case platform::ReadResult::kTooLarge:
            std::fprintf(stderr, "brindle exec: %s is larger than %zu bytes\n", path.c_str(), kMaxStringBytes);
            return false;
        default:
            std::fprintf(stderr, "brindle exec: cannot read %s\n", path.c_str());
            return false;
    }
}

// Script files are named after their file name up to the first dot ("fib.bscript" and "fib.lib.bscript" both define fib).
bool AddScripts(Game& game, const std::vector<std::string>& files) {
    for (const std::string& f : files) {
        CScript s;
        if (!ReadFile(f, s.s_text)) return false;
        std::string base = std::filesystem::path(f).filename().string();
        s.name = base.substr(0, base.find('.'));
        s.exists = true;
        game.script.scripts.push_back(std::move(s));
    }
    return true;
}

int RunExec(const ExecOptions& o) {
    std::string text;
    bool from_file = o.code.empty();
    if (from_file) {
        if (!ReadFile(o.file, text)) return 2;
    } else {
        text = o.code;
    }
    // Static, so that the exit of a fatal error (std::exit) still removes a fresh store.
    static std::optional<UserStore> store;
    store.emplace(o.userStore, true);
    auto game = std::make_unique<Game>();
    Host_Of(*game).files.registryDir = store->Dir();
    ExecErrorHost host;
    game->script.error_host = &host;
    Script_Init(*game);
    game->script.use_vm = o.engine == "vm";
    game->script.shortcuts = o.engine != "reference";
    if (!AddScripts(*game, o.scripts)) return 2;
    ScriptNames names(*game);
    game->resourceNames = &names;
    if (!Script_CompileAll(*game)) return 1;
    if (o.dump_bytecode) return DumpBytecode(*game, text);
    int status = Script_RunProgram(*game, text, from_file, o.args);
    std::fflush(stdout);
    return status;
}

}  // namespace

void AddExecCommand(CLI::App& app) {
    auto opts = std::make_shared<ExecOptions>();
    auto* cmd = app.add_subcommand(
        "exec", "Run a piece of game code without a game: FILE [ARGS...] or -e CODE [ARGS...]");
    cmd->add_option("-e,--eval", opts->code, "the code to run instead of a file");
    cmd->add_option("-s,--script", opts->scripts, "a script file the code may call, named after the file")
        ->allow_extra_args(false);
    cmd->add_flag("--dump-bytecode", opts->dump_bytecode, "print the compiled bytecode instead of running");
    cmd->add_option("--engine", opts->engine, "vm (default), tree, or reference (the tree's general routines)")
        ->check(CLI::IsMember({"vm", "tree", "reference"}));
    cmd->add_option("--user-store", opts->userStore,
                    "Folder of the registry values the code keeps (created when missing); default: a fresh, "
                    "empty one removed at exit, never your own");
    cmd->add_option("file_and_args", opts->args, "the file to run, then the arguments (argument0, ...)");
    cmd->footer(
        "Only debug messages (show_debug_message) go to standard output; errors go to standard error.\n"
        "A non-fatal error is shown and the code goes on; a fatal one ends it.\n"
        "Exit status: 0, 1 when any error was shown, 2 when the file cannot be read.");
    cmd->callback([opts] {
        ExecOptions o = *opts;
        if (o.code.empty()) {
            if (o.args.empty()) throw CLI::ValidationError("exec", "give a FILE or -e CODE");
            o.file = o.args.front();
            o.args.erase(o.args.begin());
        }
        int status = RunExec(o);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}

}  // namespace brindle::app
