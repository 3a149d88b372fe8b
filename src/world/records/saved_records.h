#pragma once
// The saved-game records of live rooms and their instances. Loading fills fresh objects only;
// the caller swaps them into the world once the whole file has been read.
#include <cstdint>
#include <memory>

#include "stream/stream.h"

namespace brindle {

struct Game;
struct CInstance;
class CRoom;

constexpr int32_t kSavedRoomVersion = 540;

void Instance_SaveGame(const CInstance& inst, CStream& str);
// Sets every field directly (no setters, the box as stored) and looks the object up in game.
void Instance_LoadGame(CInstance& inst, CStream& str, Game& game);

void Room_SaveGame(const CRoom& room, CStream& str);
// Throws on a bad record; the room is a fresh one that nothing else refers to yet.
std::unique_ptr<CRoom> Room_LoadGame(CStream& str, Game& game);

}  // namespace brindle
