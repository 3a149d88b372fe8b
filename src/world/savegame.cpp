/*
 * Writes and reads a saved game as one CStream: version, game id, counters, globals, a present
 * flag for each live room slot followed by that room's data, then the instance and tile id
 * counters. SaveGameWorld supplies the data and reports errors. A load reads into the
 * SaveGameStage from BeginLoad and commits only after the whole stream was read and the current
 * room was found, so any exception while reading reports a failure and skips the commit. Game_Save
 * and Game_Load add the file handling, the size limit and secure mode.
 */
#include "world/savegame.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files.h"
#include "world/records/record_io.h"

namespace brindle {

namespace {

// Saves never grow beyond what a load accepts, so every save written can be read back.
constexpr uint64_t kMaxSaveBytes = uint64_t{INT32_MAX};

}  // namespace

CStream SaveGame_Build(SaveGameWorld& world) {
    SavedCounters c = world.Counters();
    CStream str;
    // The read order in SaveGame_Apply must match this write order field for field.
    str.WriteInteger(kSaveVersion);
    str.WriteInteger(world.GameId());
    str.WriteInteger(c.room);
    str.WriteInteger(c.transition_kind);
    str.WriteInteger(c.score);
    str.WriteInteger(c.lives);
    str.WriteReal(c.health);
    str.WriteInteger(c.cursor_sprite);
    str.WriteInteger(c.stepcount);
    str.WriteBoolean(c.autodraw);
    world.WriteGlobals(str);
    int32_t n = world.LiveRoomCount();
    str.WriteInteger(n);
    for (int32_t i = 0; i < n; ++i) {
        // The present flag goes first; an empty slot writes nothing after it.
        size_t at = str.Position();
        str.WriteBoolean(true);
        if (!world.WriteLiveRoom(i, str)) {
            // When the room writes nothing, the stream is rewound to its flag, the flag is
            // rewritten false, and resize cuts off anything the room wrote partly.
            str.SetPosition(at);
            str.WriteBoolean(false);
            str.Data().resize(str.Position());
        }
    }
    str.WriteInteger(c.lastInstanceId);
    str.WriteInteger(c.lastTileId);
    return str;
}

bool SaveGame_Apply(SaveGameWorld& world, CStream& str, const std::string& fname) {
    try {
        // Version and game id are checked before anything else is read, each with its own message.
        if (str.ReadInteger() != kSaveVersion) {
            world.ReportError("Cannot load game saved with other version.");
            return false;
        }
        if (str.ReadInteger() != world.GameId()) {
            world.ReportError("This is a save file for a different game!");
            return false;
        }
        SavedCounters c;
        c.room = str.ReadInteger();
        c.transition_kind = str.ReadInteger();
        c.score = str.ReadInteger();
        c.lives = str.ReadInteger();
        c.health = str.ReadReal();
        c.cursor_sprite = str.ReadInteger();
        c.stepcount = str.ReadInteger();
        c.autodraw = str.ReadBoolean();
        std::unique_ptr<SaveGameStage> stage = world.BeginLoad();
        stage->ReadGlobals(str);
        int32_t n = Record_ReadCount(str, 4);
        bool current = false;
        // An absent slot has only its flag; current records whether the saved current room was
        // among the present ones.
        for (int32_t i = 0; i < n; ++i) {
            if (!str.ReadBoolean()) continue;
            stage->ReadRoom(i, str);
            current = current || i == c.room;
        }
        c.lastInstanceId = str.ReadInteger();
        c.lastTileId = str.ReadInteger();
        // The current room must be one of the saved live rooms, or there would be no world to run.
        if (!current) throw RecordError("current room not in the file");
        stage->Commit(c, n);
        return true;
    } catch (const std::exception&) {
        world.ReportError("Failed to load game from file " + fname);
        return false;
    }
}

void Game_Save(SaveGameWorld& world, const std::string& fname) {
    // Secure mode refuses names containing a slash or backslash.
    if (world.SecureMode() && fname.find_first_of("\\/") != std::string::npos) {
        world.ReportError("In secure mode you cannot save game to file " + fname);
        return;
    }
    // A record the format cannot hold (a length beyond 32 bits) or a failed write leaves the old
    // file as it was.
    bool ok = false;
    try {
        CStream content = SaveGame_Build(world);
        // A result over kMaxSaveBytes is not written at all and counts as a failure.
        ok = content.Size() <= kMaxSaveBytes && platform::WriteFileDurably(fname, content.Bytes());
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) world.ReportError("Failed to save game to file " + fname);
}

bool SaveGame_LooksLikeSave(const std::string& fname) {
    std::ifstream in(fname, std::ios::binary);
    unsigned char b[4] = {};
    // A file shorter than 4 bytes is not a save.
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    // The first 4 bytes are read little-endian: bytes 01 02 00 00 give 0x0201.
    const uint32_t version = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return version == static_cast<uint32_t>(kSaveVersion);
}

void Game_Load(SaveGameWorld& world, const std::string& fname) {
    std::error_code ec;
    // A missing path, or one that is not a regular file, returns without any report.
    if (!std::filesystem::is_regular_file(fname, ec)) return;
    std::vector<uint8_t> bytes;
    if (platform::ReadFileLimited(fname, kMaxSaveBytes, bytes) != platform::ReadResult::kOk) {
        world.ReportError("Failed to load game from file " + fname);
        return;
    }
    CStream content(std::move(bytes));
    SaveGame_Apply(world, content, fname);
}

std::string SaveGame_KeyFileName(int32_t gameId) {
    // Game id 42 gives "_save42.sav".
    return "_save" + std::to_string(gameId) + ".sav";
}

}  // namespace brindle
