#pragma once
// Saved games: the whole world state that lives in the game (globals, every live room with its
// instances and tiles, a few counters) in one file.
//
// Saving writes to a temporary file beside the target and renames it into place, so a failed save
// never destroys the previous one. Loading reads the whole file into fresh structures first and
// only then replaces the world, so a truncated or corrupt file leaves the running game untouched.
#include <cstdint>
#include <memory>
#include <string>

#include "stream/stream.h"

namespace brindle {

constexpr int32_t kSaveVersion = 540;

struct SavedCounters {
    int32_t room = 0;
    int32_t transition_kind = 0;
    int32_t score = 0;
    int32_t lives = 0;
    double health = 0;
    int32_t cursor_sprite = -1;
    int32_t stepcount = 0;
    bool autodraw = true;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
};

// A world being loaded: filled from the file piece by piece, then committed in one go. Every
// Read may throw; nothing of the running game changes before Commit.
class SaveGameStage {
  public:
    virtual ~SaveGameStage() = default;
    virtual void ReadGlobals(CStream& str) = 0;
    // Reads live room `slot` (a saved room record) into the staged room array.
    virtual void ReadRoom(int32_t slot, CStream& str) = 0;
    // Replaces the world: the live-room array gets roomCount slots (those not read stay empty),
    // the current room becomes the live room at counters.room, and the window adapts to it.
    virtual void Commit(const SavedCounters& counters, int32_t roomCount) = 0;
};

// What saving and loading need of the running game.
class SaveGameWorld {
  public:
    virtual ~SaveGameWorld() = default;
    virtual int32_t GameId() = 0;
    virtual bool SecureMode() = 0;
    virtual void ReportError(const std::string& message) = 0;  // non-fatal runtime error
    virtual SavedCounters Counters() = 0;
    virtual void WriteGlobals(CStream& str) = 0;
    virtual int32_t LiveRoomCount() = 0;
    // Writes the saved record of live room index; false (writing nothing) for an empty slot.
    virtual bool WriteLiveRoom(int32_t index, CStream& str) = 0;
    virtual std::unique_ptr<SaveGameStage> BeginLoad() = 0;
};

// The save file's content for the current state.
CStream SaveGame_Build(SaveGameWorld& world);
// Parses content into a stage and commits it; reports and returns false when it is not a usable
// save of this game (nothing changes then).
bool SaveGame_Apply(SaveGameWorld& world, CStream& content, const std::string& fname);

void Game_Save(SaveGameWorld& world, const std::string& fname);
void Game_Load(SaveGameWorld& world, const std::string& fname);
// True when the file begins as a saved game of this format does (its version number).
bool SaveGame_LooksLikeSave(const std::string& fname);

// The file the F5 and F6 keys use: "_save" + game id + ".sav".
std::string SaveGame_KeyFileName(int32_t gameId);

}  // namespace brindle
