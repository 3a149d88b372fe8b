#pragma once
// The game settings: one record in the header of the game data, read once before anything else
// of the game. They fix how the window looks, which standard keys work, how the loading form
// looks, how errors are reported and two rules of the scripting language.
#include <cstdint>
#include <optional>

#include "stream/bitmap.h"

namespace brindle {

class CStream;

// Oldest settings version a game may carry, and the first one with the two last fields.
constexpr int32_t kSettingsMinVersion = 800;
constexpr int32_t kSettingsCreateFirstVersion = 820;
// Version the builder writes.
constexpr int32_t kSettingsVersion = 820;

struct GameSettings {
    bool opt_fullscreen = false;
    bool opt_interpolate = false;
    bool opt_noborder = false;
    bool opt_showcursor = true;
    int32_t opt_scale = 100;
    bool opt_sizeable = false;
    bool opt_stayontop = false;
    int32_t opt_windowcolor = 0xFFFFFF;
    bool opt_setresolution = false;
    int32_t opt_colordepth = 0;  // 0 keep, 1 16-bit, 2 32-bit
    int32_t opt_resolution = 0;  // 0 keep, 1 320x240 ... 6 1600x1200
    int32_t opt_frequency = 0;   // 0 keep, 1 60 Hz ... 5 120 Hz
    bool opt_nobuttons = false;
    int32_t opt_graphicsflags = 0;
    bool opt_noscreensaver = true;
    bool opt_keyfullscreen = true;
    bool opt_keyinfo = true;
    bool opt_keyend = true;
    bool opt_keysaveload = true;
    bool opt_keyscreenshot = true;
    bool opt_closeasesc = true;
    int32_t opt_priority = 0;  // 0 normal, 1 high, 2 highest
    bool opt_freeze = false;
    bool opt_showprogress = true;
    // The three pictures are held only until the loading form has taken them.
    std::optional<Bitmap> opt_backimage;   // only stored when opt_showprogress
    std::optional<Bitmap> opt_frontimage;  // only stored when opt_showprogress
    std::optional<Bitmap> opt_loadimage;
    bool opt_loadtransparent = false;
    int32_t opt_loadalpha = 255;
    bool opt_scaleprogress = true;
    bool opt_showerrors = true;
    bool opt_logerrors = false;
    bool opt_aborterrors = false;
    // Set from the error-flags word: bit 0 and bit 1. opt_argerrors starts true and is always
    // overwritten once a settings record is read.
    bool opt_uninitzero = false;
    bool opt_argerrors = true;
    int32_t opt_reserved820 = 0;
    bool opt_createfirst = false;
};

// Version the record carried, for tools that write it back (0 before a record is read).
struct SettingsRecordInfo {
    int32_t version = 0;
};

// Sets every default, then reads the record. False for a version below 800; a truncated or
// corrupt block throws StreamError.
bool Settings_Load(CStream& str, GameSettings& settings, SettingsRecordInfo* info = nullptr);

// Writes the record (version, then the compressed block of fields) as the builder stores it.
void Settings_Save(CStream& str, const GameSettings& settings, int32_t version = kSettingsVersion);

}  // namespace brindle
