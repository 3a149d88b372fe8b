// The highscore table: ten places kept in the registry store under the game's id, read afresh on
// every use, its window, and the settings of that window as the game sets them. A store that
// cannot be read or written changes nothing and reads as empty places.
#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "game/game.h"
#include "graphics/graphics.h"
#include "host/host.h"
#include "host/registry.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "world/input_state.h"

namespace brindle {

namespace {

// Every place is read and written under this root, the key from Key and a value name "Rank1" ..
// "Rank10".
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
// The reader holds at most 256 bytes: 16 for the score, the rest for the name.
constexpr size_t kMaxEntryBytes = 256;
// 240 bytes of name, so an encoded entry is at most 16 + 240 = 256 bytes, which Highscore_Encode
// writes as at most 512 letters.
constexpr size_t kMaxName = kMaxEntryBytes - 16;

// One key per game id, so games with different ids keep separate tables.
std::string Key(const Game& game) {
    return "\\Software\\Brindle\\Scores\\" + std::to_string(game.gameId);
}

// A store over the host's registry folder, made afresh for each read and write and never kept
// between calls.
RegistryStore Store(Game& game) {
    return RegistryStore(Host_Of(game).files.registryDir);
}

// Characters of a UTF-8 name, each kept to its low eight bits.
std::vector<uint8_t> NameBytes(const std::string& name) {
    std::vector<uint8_t> out;
    // The limit counts characters written, not bytes read: a name of 300 ASCII letters keeps its
    // first 240.
    for (size_t i = 0; i < name.size() && out.size() < kMaxName;) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        uint32_t cp = c;
        size_t len = 1;
        // A lead byte with too few bytes after it falls through to a shorter form or, at the end,
        // to itself. Continuation bytes are masked but not checked.
        if (c >= 0xF0 && i + 3 < name.size()) {
            cp = ((c & 0x07u) << 18) | ((name[i + 1] & 0x3Fu) << 12) | ((name[i + 2] & 0x3Fu) << 6) | (name[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < name.size()) {
            cp = ((c & 0x0Fu) << 12) | ((name[i + 1] & 0x3Fu) << 6) | (name[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < name.size()) {
            // For C3 A9 the code point is (0x03 << 6) | 0x29 = 0xE9, kept whole; for E2 82 AC it
            // is 0x20AC and only 0xAC is kept.
            cp = ((c & 0x1Fu) << 6) | (name[i + 1] & 0x3Fu);
            len = 2;
        }
        // A byte that starts no multi-byte form, ASCII or not, goes out as itself.
        out.push_back(static_cast<uint8_t>(cp & 0xFF));
        i += len;
    }
    return out;
}

// Character codes 0 .. 255 as UTF-8.
std::string NameFromBytes(const uint8_t* b, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (b[i] < 0x80) {
            out += static_cast<char>(b[i]);
        } else {
            // Codes 0x80 .. 0xFF become two bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
            // 0xA9, undoing NameBytes for codes below 256.
            out += static_cast<char>(0xC0 | (b[i] >> 6));
            out += static_cast<char>(0x80 | (b[i] & 0x3F));
        }
    }
    return out;
}

void WritePlace(Game& game, int32_t place, const std::string& name, int32_t score) {
    RegistryValue v;
    v.string = Highscore_Encode(name, score, game.gameId);
    // Registry failures are silent.
    Store(game).Write(kRoot, Key(game), "Rank" + std::to_string(place), v);
}

std::array<HighscoreEntry, 10> Table(Game& game) {
    std::array<HighscoreEntry, 10> t;
    // Places are 1-based in the store and 0-based in the array; an unreadable place comes back as
    // the nobody name with score 0.
    for (int32_t i = 0; i < 10; ++i) t[static_cast<size_t>(i)] = Highscore_Entry(game, i + 1);
    return t;
}

// Where (name, score) goes: the first place whose score is lower (an equal score stays ahead);
// 0 when none. The places below move down and the table is written.
int32_t Insert(Game& game, const std::string& name, int32_t score) {
    std::array<HighscoreEntry, 10> t = Table(game);
    int32_t p = 0;
    for (int32_t i = 0; i < 10; ++i) {
        // Strict less-than: with 500, 400, 300 in places 1 .. 3, a score of 400 gets p = 3 and 300
        // moves to place 4.
        if (t[static_cast<size_t>(i)].score < score) {
            p = i + 1;
            break;
        }
    }
    if (p == 0) return 0;
    // Copies from the bottom up, so each entry is copied before it is overwritten; place 10's old
    // entry drops out.
    for (int32_t q = 9; q >= p; --q) t[static_cast<size_t>(q)] = t[static_cast<size_t>(q - 1)];
    t[static_cast<size_t>(p - 1)] = {name, score};
    // Only places p .. 10 changed, so only those are rewritten; the places above p keep their
    // stored text.
    for (int32_t i = p; i <= 10; ++i) WritePlace(game, i, t[static_cast<size_t>(i - 1)].name, t[static_cast<size_t>(i - 1)].score);
    return p;
}

}  // namespace

std::string Highscore_Encode(const std::string& name, int32_t score, int32_t gameId) {
    // 16 bytes: the score in the first four, low byte first, then twelve zeros; the name starts at
    // byte 16.
    std::vector<uint8_t> bytes(16, 0);
    const uint32_t u = static_cast<uint32_t>(score);
    for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(u >> (8 * k));
    const std::vector<uint8_t> n = NameBytes(name);
    bytes.insert(bytes.end(), n.begin(), n.end());
    std::string out;
    out.reserve(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int64_t p = static_cast<int64_t>(i) + 1;
        // Each byte is shifted by its 1-based position plus the game id, mod 256; the second mod
        // keeps a negative sum in 0 .. 255. Byte 0x05 at position 1 with game id 10 becomes 16 =
        // 0x10.
        const uint8_t stored = static_cast<uint8_t>(((bytes[i] + p + gameId) % 256 + 256) % 256);
        // Each byte becomes two letters from A .. P, high nibble first, so 0x10 is written "BA".
        out += static_cast<char>('A' + (stored >> 4));
        out += static_cast<char>('A' + (stored & 15));
    }
    return out;
}

bool Highscore_Decode(const std::string& text, int32_t gameId, HighscoreEntry& out) {
    // A text that is not pairs of the letters A .. P, or too short for the score, is damaged.
    if (text.size() % 2 != 0 || text.size() < 8) return false;
    for (char c : text) {
        if (c < 'A' || c > 'P') return false;
    }
    // At most 256 bytes are decoded; any text beyond is ignored.
    const size_t count = std::min(text.size() / 2, kMaxEntryBytes);
    std::vector<uint8_t> b(count);
    for (size_t i = 0; i < count; ++i) {
        const int stored = (text[2 * i] - 'A') * 16 + (text[2 * i + 1] - 'A');
        const int64_t p = static_cast<int64_t>(i) + 1;
        // Undoes the shift of Highscore_Encode: "BA" at position 1 with game id 10 gives 16 - 1 -
        // 10 = 5.
        b[i] = static_cast<uint8_t>(((stored - p - gameId) % 256 + 256) % 256);
    }
    // The first four bytes rebuild the 32-bit score, so a negative score such as -1 (FF FF FF FF)
    // comes back unchanged.
    out.score = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    // Only a text of 34 letters or more carries name bytes; a shorter one decodes to an empty
    // name.
    out.name = count > 16 && text.size() > 33 ? NameFromBytes(b.data() + 16, count - 16) : std::string();
    return true;
}

HighscoreEntry Highscore_Entry(Game& game, int32_t place) {
    // An out-of-range place, a missing value, a value that is not a string and damaged text all
    // read as the nobody name with score 0.
    const HighscoreEntry empty{Dialogs_Of(game).highscore.nobody, 0};
    if (place < 1 || place > 10) return empty;
    const RegistryStore store = Store(game);
    std::optional<RegistryValue> v = store.Read(kRoot, Key(game), "Rank" + std::to_string(place));
    if (!v || v->type != RegistryValue::Type::String) return empty;
    HighscoreEntry e;
    if (!Highscore_Decode(v->string, game.gameId, e)) return empty;
    return e;
}

void Highscore_Add(Game& game, const std::string& name, int32_t score) {
    // The place Insert returns is dropped; a score that places nowhere changes nothing.
    Insert(game, name, score);
}

void Highscore_Clear(Game& game) {
    const std::string nobody = Dialogs_Of(game).highscore.nobody;
    // Each place gets the nobody name and score 0, the same entry an unreadable place reads as.
    for (int32_t i = 1; i <= 10; ++i) WritePlace(game, i, nobody, 0);
}

void Highscore_Show(Game& game, int32_t score) {
    // Stored first under an empty name so the table read back shows the new score at its place;
    // the typed name replaces it once the window closes.
    const int32_t place = Insert(game, "", score);
    const HighscoreSettings& s = Dialogs_Of(game).highscore;
    std::array<ScoreRow, 10> rows;
    const std::array<HighscoreEntry, 10> t = Table(game);
    for (size_t i = 0; i < 10; ++i) rows[i] = {t[i].name, t[i].score};
    UiPicture back;
    Graphics& g = Graphics_Of(game);
    Frame f;
    // A background is drawn only when one is set, the backgroundFrame callback exists and
    // succeeds, and the frame has a texture; otherwise back stays empty.
    if (s.background >= 0 && g.backgroundFrame && g.backgroundFrame(game, s.background, f) && f.texture >= 0)
        back = {f.texture, f.w, f.h};
    // -1 when the score placed nowhere, so no row is marked as new.
    ScoreWindow window(s, back, rows, place > 0 ? place : -1);
    std::string echo = s.caption;
    for (size_t i = 0; i < 10; ++i) {
        const bool isNew = static_cast<int32_t>(i) + 1 == place;
        // The echo is the caption, then one line per place such as "3. (new) 450"; the new place
        // shows "(new)" since its stored name is still empty.
        echo += fmt::format("\n{}. {} {}", i + 1, isNew ? std::string("(new)") : rows[i].name, rows[i].score);
    }
    Dialog_Show(game, window, echo);
    // Clears the input left over from the window before the game carries on.
    Input_ClearEverything(game.world.input);
    // Writes the name typed in the window over the empty name; a score that placed nowhere writes
    // nothing.
    if (place > 0) WritePlace(game, place, window.TypedName(), score);
}

namespace {

int32_t Colour(int64_t c) {
    // Keeps the low 24 bits: 0x1FF0000 becomes 0xFF0000.
    return static_cast<int32_t>(c & 0xFFFFFF);
}

}  // namespace

void Highscore_SetBackground(Game& game, int64_t back) {
    // Any negative value becomes -1, which Highscore_Show treats as no background; values above
    // INT32_MAX are held there.
    Dialogs_Of(game).highscore.background = static_cast<int32_t>(std::clamp<int64_t>(back, -1, INT32_MAX));
}

void Highscore_SetBorder(Game& game, bool border) {
    Dialogs_Of(game).highscore.border = border;
}

void Highscore_SetColors(Game& game, int64_t window, int64_t newEntry, int64_t others) {
    HighscoreSettings& s = Dialogs_Of(game).highscore;
    s.windowColor = Colour(window);
    s.newColor = Colour(newEntry);
    s.otherColor = Colour(others);
}

void Highscore_SetFont(Game& game, const std::string& name, int64_t size, int64_t style) {
    HighscoreSettings& s = Dialogs_Of(game).highscore;
    s.fontName = name;
    // Size is clamped to 0 .. 1000; a style outside 0 .. 3 leaves the current style in place.
    s.fontSize = static_cast<int32_t>(std::clamp<int64_t>(size, 0, 1000));
    if (style >= 0 && style <= 3) s.fontStyle = static_cast<int32_t>(style);
}

}  // namespace brindle
