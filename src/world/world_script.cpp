/*
 * Connects the script compiler and interpreter to the world. It gives the compiler a name lookup
 * over the game data's lists and the trigger records, and installs the hooks that compile and run
 * creation code and clear the globals. World_AttachNames stores a raw pointer in
 * game.resourceNames to an object owned by world.name_lookup, so that pointer stays valid only
 * while name_lookup holds it.
 */
#include "world/world_script.h"

#include <memory>

#include "game/game.h"
#include "script/interpreter.h"

namespace brindle {

namespace {

// Compiles text; null with the compiler's message when it fails.
std::shared_ptr<CCode> CompileText(Game& game, const std::string& text, bool expression, std::string& error) {
    auto code = std::make_shared<CCode>(text, expression);
    if (code->Compile(game)) return code;
    // The compiler's message is copied before its error flag is cleared.
    error = game.script.errmsg;
    game.script.errflag = false;
    return nullptr;
}

CodeRunResult RunCode(Game& game, CInstance* self, CInstance* other, const std::string& text) {
    CodeRunResult r;
    std::string error;
    auto code = CompileText(game, text, false, error);
    // A compile failure reports both compiled and ran as false.
    if (!code) return {false, false, error};
    RValue result;
    if (!Code_Execute(game, self, other, *code, result)) {
        // A run failure keeps compiled true and carries the interpreter's message.
        r.ran = false;
        r.message = game.script.errmsg;
        game.script.errflag = false;
    }
    return r;
}

// Resource names for the compiler, from the game data's lists so that they are known before any
// code compiles (scripts compile before the world reads its objects and rooms).
class GameDataNames : public ResourceNameLookup {
  public:
    explicit GameDataNames(const Game& game) : game_(game) {}
    int32_t FindName(ConstantSource source, std::string_view name) const override {
        // Trigger names are matched against their constant names in the trigger records, not
        // against a resource list.
        if (source == ConstantSource::Trigger) return game_.records.triggers.FindConstName(name);
        const ResourceList& list = game_.data.List(KindOf(source));
        // The first entry with that name wins; empty entries are skipped, and -1 means no match.
        for (size_t i = 0; i < list.entries.size(); ++i)
            if (list.entries[i] && list.entries[i]->name == name) return static_cast<int32_t>(i);
        return -1;
    }

  private:
    static ResourceKind KindOf(ConstantSource s) {
        switch (s) {
            case ConstantSource::Sprite:
                return ResourceKind::kSprite;
            case ConstantSource::Sound:
                return ResourceKind::kSound;
            case ConstantSource::Background:
                return ResourceKind::kBackground;
            case ConstantSource::Path:
                return ResourceKind::kPath;
            case ConstantSource::Font:
                return ResourceKind::kFont;
            case ConstantSource::TimeLine:
                return ResourceKind::kTimeline;
            case ConstantSource::Script:
                return ResourceKind::kScript;
            case ConstantSource::Room:
                return ResourceKind::kRoom;
            default:
                // Any source not listed above is looked up among the objects.
                return ResourceKind::kObject;
        }
    }
    const Game& game_;
};

}  // namespace

void World_AttachNames(Game& game) {
    auto names = std::make_shared<GameDataNames>(game);
    // The shared pointer below owns the lookup; replacing name_lookup would leave this pointer
    // dangling.
    game.resourceNames = names.get();
    game.world.name_lookup = std::move(names);
}

void World_InstallScriptHooks(Game& game) {
    WorldHooks& h = game.world.hooks;
    h.run_code = RunCode;
    h.clear_globals = [](Game& g) { g.script.globals.Clear(); };
}

}  // namespace brindle
