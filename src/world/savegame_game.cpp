/*
 * Adapts a Game to the saved-game interfaces so the generic save and load code can run over the
 * live world. GameSaveWorld answers what saving needs (counters, globals, each live room) straight
 * from the game. Its BeginLoad hands out a Stage that keeps the globals and rooms read from a file
 * in its own storage, and only Stage::Commit touches the game, swapping them in and copying the
 * counters. The free functions build a GameSaveWorld on the stack for each call and forward to the
 * generic save, load, build and apply functions; the key variants use the file name derived from
 * the game id.
 */
#include "world/savegame_game.h"

#include <map>

#include "game/game.h"
#include "script/errors.h"
#include "script/value.h"
#include "world/records/saved_records.h"
#include "world/savegame.h"

namespace brindle {

namespace {

class Stage : public SaveGameStage {
  public:
    explicit Stage(Game& game) : game_(game) {}
    // Globals are read into a store of their own and only replace the game's at commit, so a
    // damaged file leaves the running game's globals as they were.
    void ReadGlobals(CStream& str) override {
        if (!globals_.LoadFromStream(str)) throw StreamError("global variables");
    }
    // rooms_ is keyed by slot, so slots may arrive in any order or be absent, and a slot read
    // twice keeps only the later room.
    void ReadRoom(int32_t slot, CStream& str) override { rooms_[slot] = Room_LoadGame(str, game_); }
    // Example: roomCount 5 with rooms read at slots 0 and 3 leaves slots 1, 2 and 4 null after the
    // resize and moves.
    void Commit(const SavedCounters& c, int32_t roomCount) override {
        World& w = game_.world;
        game_.script.globals = std::move(globals_);
        // Cleared before the old rooms are destroyed, so the current-room pointer never refers to
        // a freed room.
        w.room = nullptr;
        w.live_rooms.clear();
        w.live_rooms.resize(static_cast<size_t>(roomCount));
        for (auto& [slot, room] : rooms_) w.live_rooms[static_cast<size_t>(slot)] = std::move(room);
        w.room_index = c.room;
        w.room = w.live_rooms[static_cast<size_t>(c.room)].get();
        w.transition_kind = c.transition_kind;
        w.score = c.score;
        w.lives = c.lives;
        w.health = c.health;
        w.cursor_sprite = c.cursor_sprite;
        w.Run_StepCount = c.stepcount;
        w.Run_AutoDraw = c.autodraw;
        w.last_instance_id = c.lastInstanceId;
        w.last_tile_id = c.lastTileId;
        // Runs after every counter is in place, so the hook sees the loaded world.
        if (w.hooks.room_entered) w.hooks.room_entered(game_, false);
    }

  private:
    Game& game_;
    GlobalStore globals_;
    std::map<int32_t, std::unique_ptr<CRoom>> rooms_;
};

class GameSaveWorld : public SaveGameWorld {
  public:
    explicit GameSaveWorld(Game& game) : game_(game) {}
    int32_t GameId() override { return game_.data.gameId; }
    bool SecureMode() override { return game_.secureMode; }
    void ReportError(const std::string& message) override {
        CallContext ctx{game_, nullptr, nullptr};
        Error_ShowAction(ctx, message, false);
    }
    SavedCounters Counters() override {
        const World& w = game_.world;
        SavedCounters c;
        c.room = w.room_index;
        c.transition_kind = w.transition_kind;
        // Score and lives are stored as integers through Real_RoundInt, while health keeps its
        // double value.
        c.score = Real_RoundInt(w.score);
        c.lives = Real_RoundInt(w.lives);
        c.health = w.health;
        c.cursor_sprite = w.cursor_sprite;
        c.stepcount = w.Run_StepCount;
        c.autodraw = w.Run_AutoDraw;
        c.lastInstanceId = w.last_instance_id;
        c.lastTileId = w.last_tile_id;
        return c;
    }
    void WriteGlobals(CStream& str) override { game_.script.globals.SaveToStream(str); }
    int32_t LiveRoomCount() override { return static_cast<int32_t>(game_.world.live_rooms.size()); }
    bool WriteLiveRoom(int32_t index, CStream& str) override {
        const CRoom* r = game_.world.live_rooms[static_cast<size_t>(index)].get();
        // An empty slot writes nothing and reports false, as the interface asks for an empty slot.
        if (!r) return false;
        Room_SaveGame(*r, str);
        return true;
    }
    // Each load gets a new stage bound to this game, holding its own globals and rooms until
    // Commit.
    std::unique_ptr<SaveGameStage> BeginLoad() override { return std::make_unique<Stage>(game_); }

  private:
    Game& game_;
};

}  // namespace

void Game_Save(Game& game, const std::string& fname) {
    GameSaveWorld w(game);
    // The cast sends the call to the overload over SaveGameWorld, which does the file work.
    Game_Save(static_cast<SaveGameWorld&>(w), fname);
}

void Game_Load(Game& game, const std::string& fname) {
    GameSaveWorld w(game);
    Game_Load(static_cast<SaveGameWorld&>(w), fname);
}

std::vector<uint8_t> Game_SaveToBytes(Game& game) {
    GameSaveWorld w(game);
    // The result holds the same content Game_Save would write to a file.
    return std::move(SaveGame_Build(w).Data());
}

bool Game_LoadFromBytes(Game& game, std::vector<uint8_t> bytes, const std::string& name) {
    GameSaveWorld w(game);
    CStream content(std::move(bytes));
    // False, with the world left as it was, when the bytes are not a usable save of this game;
    // name only appears in messages.
    return SaveGame_Apply(w, content, name);
}

void Game_SaveKey(Game& game) {
    // The name comes from the game id, so each game has its own key save file.
    Game_Save(game, SaveGame_KeyFileName(game.data.gameId));
}
void Game_LoadKey(Game& game) {
    Game_Load(game, SaveGame_KeyFileName(game.data.gameId));
}

}  // namespace brindle
