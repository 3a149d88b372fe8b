/*
 * Loads and saves the game settings record: a version word followed by a compressed block of
 * fields. Both directions go through WalkFields, with Reader or Writer supplying the per-type
 * step, so field order and the conditional fields match by construction. Load resets to defaults
 * before reading; Save walks a copy.
 */
#include "game/settings.h"

#include "stream/stream.h"

namespace brindle {

namespace {

// One walk over the fields serves reading and writing, so the two can never disagree on order.
template <typename Io>
void WalkFields(Io& io, GameSettings& s, int32_t version) {
    io.Bool(s.opt_fullscreen);
    io.Bool(s.opt_interpolate);
    io.Bool(s.opt_noborder);
    io.Bool(s.opt_showcursor);
    io.Int(s.opt_scale);
    io.Bool(s.opt_sizeable);
    io.Bool(s.opt_stayontop);
    io.Int(s.opt_windowcolor);
    io.Bool(s.opt_setresolution);
    io.Int(s.opt_colordepth);
    io.Int(s.opt_resolution);
    io.Int(s.opt_frequency);
    io.Bool(s.opt_nobuttons);
    io.Int(s.opt_graphicsflags);
    io.Bool(s.opt_noscreensaver);
    io.Bool(s.opt_keyfullscreen);
    io.Bool(s.opt_keyinfo);
    io.Bool(s.opt_keyend);
    io.Bool(s.opt_keysaveload);
    io.Bool(s.opt_keyscreenshot);
    io.Bool(s.opt_closeasesc);
    io.Int(s.opt_priority);
    io.Bool(s.opt_freeze);
    io.Bool(s.opt_showprogress);
    // On load, the flag just read decides whether the two images follow. When it is false they are
    // neither read nor written.
    if (s.opt_showprogress) {
        io.Image(s.opt_backimage);
        io.Image(s.opt_frontimage);
    }
    io.Image(s.opt_loadimage);
    io.Bool(s.opt_loadtransparent);
    io.Int(s.opt_loadalpha);
    io.Bool(s.opt_scaleprogress);
    io.Bool(s.opt_showerrors);
    io.Bool(s.opt_logerrors);
    io.Bool(s.opt_aborterrors);
    // Two bools share one word. For example, uninitzero true and argerrors false gives 1, and a
    // read word of 3 sets both. On save, the two reassignments leave the values unchanged.
    int32_t errorFlags = (s.opt_uninitzero ? 1 : 0) | (s.opt_argerrors ? 2 : 0);
    io.Int(errorFlags);
    s.opt_uninitzero = (errorFlags & 1) != 0;
    s.opt_argerrors = (errorFlags & 2) != 0;
    // Records of version 800 to 819 end here, so these two fields keep their defaults (0 and
    // false) on load.
    if (version >= kSettingsCreateFirstVersion) {
        io.Int(s.opt_reserved820);
        io.Bool(s.opt_createfirst);
    }
}

struct Reader {
    CStream& str;
    void Bool(bool& v) { v = str.ReadBoolean(); }
    void Int(int32_t& v) { v = str.ReadInteger(); }
    void Image(std::optional<Bitmap>& v) { v = str.ReadBitmap(); }
};

struct Writer {
    CStream& str;
    void Bool(bool& v) { str.WriteBoolean(v); }
    void Int(int32_t& v) { str.WriteInteger(v); }
    void Image(std::optional<Bitmap>& v) { str.WriteBitmap(v); }
};

}  // namespace

bool Settings_Load(CStream& str, GameSettings& settings, SettingsRecordInfo* info) {
    // The reset means that fields a record does not carry (older versions, skipped images) hold
    // defaults rather than leftovers.
    settings = GameSettings{};
    int32_t version = str.ReadInteger();
    // The version is reported even when it is rejected, so a caller can see why the load failed.
    if (info) info->version = version;
    if (version < kSettingsMinVersion) return false;
    CStream block = str.ReadStreamC();
    Reader reader{block};
    WalkFields(reader, settings, version);
    return true;
}

void Settings_Save(CStream& str, const GameSettings& settings, int32_t version) {
    // WalkFields takes non-const references, so it walks a copy rather than the caller's settings.
    GameSettings copy = settings;
    CStream block;
    Writer writer{block};
    WalkFields(writer, copy, version);
    // The version goes before the block and outside it, the order Settings_Load reads.
    str.WriteInteger(version);
    str.WriteStreamC(block);
}

}  // namespace brindle
