// The parts of loading that fill a Game; kept apart so that the container reader itself builds
// without the rest of the runtime (the loader fuzzer links only the reader).
#include <fstream>
#include <iterator>
#include <new>

#include "game/datafile.h"
#include "game/game.h"
#include "game/gamedata.h"
#include "game/load_messages.h"
#include "graphics/fonts.h"
#include "script/errors.h"
#include "script/scripts.h"
#include "world/records/image_resources.h"
#include "world/records/records_load.h"

namespace brindle {

namespace {

// Builds a failure holding only a message, false as its second member and the third left empty;
// every read failure in this file has that shape.
LoadFailure Fail(std::string_view message) {
    return LoadFailure{std::string(message), false, {}};
}

}  // namespace

std::optional<LoadFailure> Runner_ReadGameFile(Game& game, std::vector<uint8_t> file, LoadUI& ui) {
    GameFileContents contents;
    // The container is read into a local first; only when that succeeds is anything moved into
    // game.
    std::optional<LoadFailure> failure = GameFile_Read(std::move(file), contents, ui);
    if (failure) return failure;
    game.settings = std::move(contents.settings);
    Settings_ApplyToLanguage(game.settings, game.script.opts);
    game.gameId = contents.data.gameId;
    game.Run_Debug = contents.data.debug;
    game.data = std::move(contents.data);
    game.constantDefs = std::move(contents.constants);
    game.dataFiles = std::move(contents.dataFiles);
    // Images, then fonts, load from data already moved into game; if either fails, game stays
    // partly filled, with settings, data and constants already set.
    if (std::optional<std::string> bad = World_LoadImages(game))
        return LoadFailure{std::string(kMsgResourceData) + " (" + *bad + ")", false, {}};
    if (std::optional<std::string> bad = Font_LoadAll(game))
        return LoadFailure{std::string(kMsgResourceData) + " (" + *bad + ")", false, {}};
    return std::nullopt;
}

std::optional<LoadFailure> Runner_ReadGameFile(Game& game, std::span<const uint8_t> file, LoadUI& ui) {
    // Copies the bytes into a vector so that the owning overload does the work.
    return Runner_ReadGameFile(game, std::vector<uint8_t>(file.begin(), file.end()), ui);
}

std::optional<LoadFailure> Runner_ReadGameFileFromPath(Game& game, const std::string& path, LoadUI& ui) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(kMsgCannotRead);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open and a read error give the same message; a short or empty file goes on to the
    // container reader.
    if (in.bad()) return Fail(kMsgCannotRead);
    return Runner_ReadGameFile(game, std::move(bytes), ui);
}

std::optional<LoadFailure> Runner_ReadRecords(Game& game) {
    try {
        // Records are read only when every script loaded. A false from either, or any other
        // std::exception, gives the resource data message; only bad_alloc gives the out-of-memory
        // one.
        if (Script_LoadAll(game) && Records_ReadResources(game)) return std::nullopt;
    } catch (const std::bad_alloc&) {
        return Fail(kMsgOutOfMemory);
    } catch (const std::exception&) {  // an allocation size a corrupt record got wrong
    }
    return Fail(kMsgResourceData);
}

void Settings_ApplyToLanguage(const GameSettings& s, ScriptOptions& opts) {
    opts.uninitzero = s.opt_uninitzero;
    opts.argerrors = s.opt_argerrors;
    opts.showerrors = s.opt_showerrors;
    opts.logerrors = s.opt_logerrors;
    opts.aborterrors = s.opt_aborterrors;
}

}  // namespace brindle
