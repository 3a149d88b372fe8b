// The highscore table: ten places kept in the registry store under the game's id, read afresh on
// every use, its window, and the functions that add to it, clear it, read it and draw it. A
// store that cannot be read or written changes nothing and reads as empty places.
#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "game/game.h"
#include "graphics/fonts.h"
#include "graphics/graphics.h"
#include "graphics/text_draw.h"
#include "graphics/text_layout.h"
#include "host/host.h"
#include "host/registry.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "ui/dialog_paint.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "world/input_state.h"

namespace brindle {

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
// The reader holds at most 256 bytes: 16 for the score, the rest for the name.
constexpr size_t kMaxEntryBytes = 256;
constexpr size_t kMaxName = kMaxEntryBytes - 16;

std::string Key(const Game& game) {
    return "\\Software\\Brindle\\Scores\\" + std::to_string(game.gameId);
}

RegistryStore Store(Game& game) {
    return RegistryStore(Host_Of(game).files.registryDir);
}

// Characters of a UTF-8 name, each kept to its low eight bits.
std::vector<uint8_t> NameBytes(const std::string& name) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < name.size() && out.size() < kMaxName;) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        uint32_t cp = c;
        size_t len = 1;
        if (c >= 0xF0 && i + 3 < name.size()) {
            cp = ((c & 0x07u) << 18) | ((name[i + 1] & 0x3Fu) << 12) | ((name[i + 2] & 0x3Fu) << 6) | (name[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < name.size()) {
            cp = ((c & 0x0Fu) << 12) | ((name[i + 1] & 0x3Fu) << 6) | (name[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < name.size()) {
            cp = ((c & 0x1Fu) << 6) | (name[i + 1] & 0x3Fu);
            len = 2;
        }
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
    for (int32_t i = 0; i < 10; ++i) t[static_cast<size_t>(i)] = Highscore_Entry(game, i + 1);
    return t;
}

// Where (name, score) goes: the first place whose score is lower (an equal score stays ahead);
// 0 when none. The places below move down and the table is written.
int32_t Insert(Game& game, const std::string& name, int32_t score) {
    std::array<HighscoreEntry, 10> t = Table(game);
    int32_t p = 0;
    for (int32_t i = 0; i < 10; ++i) {
        if (t[static_cast<size_t>(i)].score < score) {
            p = i + 1;
            break;
        }
    }
    if (p == 0) return 0;
    for (int32_t q = 9; q >= p; --q) t[static_cast<size_t>(q)] = t[static_cast<size_t>(q - 1)];
    t[static_cast<size_t>(p - 1)] = {name, score};
    for (int32_t i = p; i <= 10; ++i) WritePlace(game, i, t[static_cast<size_t>(i - 1)].name, t[static_cast<size_t>(i - 1)].score);
    return p;
}

}  // namespace

std::string Highscore_Encode(const std::string& name, int32_t score, int32_t gameId) {
    std::vector<uint8_t> bytes(16, 0);
    const uint32_t u = static_cast<uint32_t>(score);
    for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(u >> (8 * k));
    const std::vector<uint8_t> n = NameBytes(name);
    bytes.insert(bytes.end(), n.begin(), n.end());
    std::string out;
    out.reserve(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int64_t p = static_cast<int64_t>(i) + 1;
        const uint8_t stored = static_cast<uint8_t>(((bytes[i] + p + gameId) % 256 + 256) % 256);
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
    const size_t count = std::min(text.size() / 2, kMaxEntryBytes);
    std::vector<uint8_t> b(count);
    for (size_t i = 0; i < count; ++i) {
        const int stored = (text[2 * i] - 'A') * 16 + (text[2 * i + 1] - 'A');
        const int64_t p = static_cast<int64_t>(i) + 1;
        b[i] = static_cast<uint8_t>(((stored - p - gameId) % 256 + 256) % 256);
    }
    out.score = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    out.name = count > 16 && text.size() > 33 ? NameFromBytes(b.data() + 16, count - 16) : std::string();
    return true;
}

HighscoreEntry Highscore_Entry(Game& game, int32_t place) {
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
    Insert(game, name, score);
}

void Highscore_Clear(Game& game) {
    const std::string nobody = Dialogs_Of(game).highscore.nobody;
    for (int32_t i = 1; i <= 10; ++i) WritePlace(game, i, nobody, 0);
}

void Highscore_Show(Game& game, int32_t score) {
    const int32_t place = Insert(game, "", score);
    const HighscoreSettings& s = Dialogs_Of(game).highscore;
    std::array<ScoreRow, 10> rows;
    const std::array<HighscoreEntry, 10> t = Table(game);
    for (size_t i = 0; i < 10; ++i) rows[i] = {t[i].name, t[i].score};
    UiPicture back;
    Graphics& g = Graphics_Of(game);
    Frame f;
    if (s.background >= 0 && g.backgroundFrame && g.backgroundFrame(game, s.background, f) && f.texture >= 0)
        back = {f.texture, f.w, f.h};
    ScoreWindow window(s, back, rows, place > 0 ? place : -1);
    std::string echo = s.caption;
    for (size_t i = 0; i < 10; ++i) {
        const bool isNew = static_cast<int32_t>(i) + 1 == place;
        echo += fmt::format("\n{}. {} {}", i + 1, isNew ? std::string("(new)") : rows[i].name, rows[i].score);
    }
    Dialog_Show(game, window, echo);
    Input_ClearEverything(game.world.input);
    if (place > 0) WritePlace(game, place, window.TypedName(), score);
}

namespace {

HighscoreSettings* Settings(CallContext& ctx) {
    return &Dialogs_Of(ctx.game).highscore;
}

void F_highscore_show(CallContext& ctx, int, Args args, RValue&) {
    Highscore_Show(ctx.game, Arg_Int32(args[0]));
}

void F_highscore_set_background(CallContext& ctx, int, Args args, RValue&) {
    Highscore_SetBackground(ctx.game, Arg_Int(args[0]));
}

void F_highscore_set_border(CallContext& ctx, int, Args args, RValue&) {
    Highscore_SetBorder(ctx.game, Arg_Flag(args[0]));
}

void F_highscore_set_font(CallContext& ctx, int, Args args, RValue&) {
    Highscore_SetFont(ctx.game, Dialog_ShownText(args[0]), Arg_Int(args[1]), Arg_Int(args[2]));
}

void F_highscore_set_strings(CallContext& ctx, int, Args args, RValue&) {
    if (HighscoreSettings* s = Settings(ctx)) {
        s->caption = Dialog_ShownText(args[0]);
        s->nobody = Dialog_ShownText(args[1]);
        s->escape = Dialog_ShownText(args[2]);
    }
}

void F_highscore_set_colors(CallContext& ctx, int, Args args, RValue&) {
    Highscore_SetColors(ctx.game, Arg_Int(args[0]), Arg_Int(args[1]), Arg_Int(args[2]));
}

void F_highscore_show_ext(CallContext& ctx, int, Args args, RValue&) {
    HighscoreSettings* s = Settings(ctx);
    if (!s) return;
    s->background = Arg_Clamp(args[1], -1, INT32_MAX);
    s->border = Arg_Flag(args[2]);
    s->newColor = Arg_Colour(args[3]);
    s->otherColor = Arg_Colour(args[4]);
    s->fontName = Dialog_ShownText(args[5]);
    s->fontSize = Arg_Clamp(args[6], 0, 1000);
    Highscore_Show(ctx.game, Arg_Int32(args[0]));
}

void F_highscore_clear(CallContext& ctx, int, Args, RValue&) {
    Highscore_Clear(ctx.game);
}

void F_highscore_add(CallContext& ctx, int, Args args, RValue&) {
    Highscore_Add(ctx.game, Dialog_ShownText(args[0]), Arg_Int32(args[1]));
}

void F_highscore_add_current(CallContext& ctx, int, Args, RValue&) {
    Game& game = ctx.game;
    const double score = game.world.score;
    if (!(score > Highscore_Entry(game, 10).score)) return;
    const std::string name =
        Message_Input(game, "You reached a place in the highscore table.\rPlease provide your name.", "player");
    Highscore_Add(game, name, static_cast<int32_t>(std::clamp<int64_t>(Real_Round(score), INT32_MIN, INT32_MAX)));
    Input_ClearEverything(game.world.input);
}

void F_highscore_value(CallContext& ctx, int, Args args, RValue& result) {
    const int64_t place = Arg_Int(args[0]);
    result.setReal(place >= 1 && place <= 10 ? Highscore_Entry(ctx.game, static_cast<int32_t>(place)).score : 0);
}

void F_highscore_name(CallContext& ctx, int, Args args, RValue& result) {
    const int64_t place = Arg_Int(args[0]);
    result.setString(place >= 1 && place <= 10 ? Highscore_Entry(ctx.game, static_cast<int32_t>(place)).name
                                               : Dialogs_Of(ctx.game).highscore.nobody);
}

// Drawn with the game's own text drawing, so the current font, colour and alignment apply.
void F_draw_highscore(CallContext& ctx, int, Args args, RValue&) {
    Game& game = ctx.game;
    const double x1 = Arg_Real(args[0]), y1 = Arg_Real(args[1]), x2 = Arg_Real(args[2]), y2 = Arg_Real(args[3]);
    const int64_t w = Real_Round(x2 - x1), h = Real_Round((y2 - y1) / 10);
    const int64_t left = Real_Round(x1), top = Real_Round(y1);
    for (int32_t i = 1; i <= 10; ++i) {
        const HighscoreEntry e = Highscore_Entry(game, i);
        const double y = static_cast<double>(top + (i - 1) * h);
        Text_Draw(game, e.name, static_cast<double>(left), y, TextStyle{});
        const std::string score = std::to_string(e.score);
        const int32_t width = Text_Width(Text_CurrentFont(Graphics_Of(game)), score, -1);
        Text_Draw(game, score, static_cast<double>(left + w) - width, y, TextStyle{});
    }
}

constexpr FunctionDef kHighscoreFunctions[] = {
    {"highscore_show", F_highscore_show, 1},
    {"highscore_set_background", F_highscore_set_background, 1},
    {"highscore_set_border", F_highscore_set_border, 1},
    {"highscore_set_font", F_highscore_set_font, 3},
    {"highscore_set_strings", F_highscore_set_strings, 3},
    {"highscore_set_colors", F_highscore_set_colors, 3},
    {"highscore_show_ext", F_highscore_show_ext, 7},
    {"highscore_clear", F_highscore_clear, 0},
    {"highscore_add", F_highscore_add, 2},
    {"highscore_add_current", F_highscore_add_current, 0},
    {"highscore_value", F_highscore_value, 1},
    {"highscore_name", F_highscore_name, 1},
    {"draw_highscore", F_draw_highscore, 4},
};

}  // namespace

void Functions_RegisterHighscores(FunctionRegistry& registry) {
    registry.AddTable(kHighscoreFunctions);
}

}  // namespace brindle
