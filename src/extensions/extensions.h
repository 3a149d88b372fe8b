#pragma once
// Extension packages of a game: their files unpacked into the temporary folder, their constants,
// their functions (native ones through the external function table, code ones compiled), and
// the init and final functions run at every game start, restart and end.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "extensions/native.h"
#include "game/extension_records.h"
#include "script/code.h"
#include "script/extension_hook.h"

namespace brindle {

struct Game;

inline constexpr std::string_view kMsgSecureExtensions = "In secure mode you cannot use extension packages.";
inline constexpr std::string_view kMsgSecureDlls = "In secure mode you cannot use DLLs";

// One function id of the index space: its native entry or its compiled code.
struct ExtensionSlot {
    int32_t native = -1;  // external function id, -1 when none
    bool isCode = false;
    std::shared_ptr<CCode> code;
    int32_t argcount = -1;
    std::string name;
};

class ExtensionState : public ExtensionFunctions {
  public:
    std::vector<CExtensionPackage> packages;
    std::vector<std::string> folders;  // each package's unpacked folder (empty when not unpacked)
    std::unordered_map<int32_t, ExtensionSlot> slots;
    NativeTable natives;

    int32_t Find(std::string_view name) const override;
    int32_t ArgCount(int32_t id) const override;
    std::string Name(int32_t id) const override;
    bool Call(Game& game, int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* args,
              RValue& result) override;

    // Fills the slots and the name index from the packages.
    void Index();

  private:
    std::unordered_map<std::string, int32_t> byName_;  // first function of each name
};

// The game's extension state, made (and installed in the language) on first use.
ExtensionState& Extensions_Of(Game& game);

// Where native libraries are looked for and whether game-supplied ones may load; set by the
// runner before the packages are prepared.
struct NativeOptions {
    std::string gameDir;
    std::string userDir;  // empty: Native_UserDir()
    std::function<bool(const std::string& path)> allowGameCode;
};
void Extensions_SetNativeOptions(Game& game, NativeOptions options);
// $XDG_DATA_HOME/brindle/native (or ~/.local/share/brindle/native).
std::string Native_UserDir();

// Extension_Load: reads the packages kept by the loader and unpacks their files; false after a
// message box when a package does not read.
bool Extension_Load(Game& game);
// Extension_Prepare: the packages' constants, then their functions; false stops start-up.
bool Extension_Prepare(Game& game);
// Extension_RunInit / Extension_RunFinal: false after a fatal error.
bool Extension_RunInit(Game& game);
bool Extension_RunFinal(Game& game);

// Where a package's file goes below its folder: the name with "\" as "/", refused (empty) when
// it is absolute, empty or climbs out with "..".
std::string Extension_SafeRelativeName(const std::string& name);

}  // namespace brindle
