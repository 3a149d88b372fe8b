/*
 * Keeps the game's font list in the Graphics' FontState: fonts read from the game's font records,
 * fonts added or replaced at run time from an outline face or a sprite, and fonts deleted. Each
 * font's atlas texture is freed before its CFont is dropped or replaced. Fonts_Of makes the state
 * on first call, so every function here works before any font exists. A texture id of -1 means
 * none. The Text_ functions pick the current font and fall back to a default font, made on first
 * need, when the stored index is not a live font.
 */
#include "graphics/fonts.h"

#include "game/game.h"
#include "graphics/graphics.h"
#include "stream/stream.h"
#include "world/sprites.h"

namespace brindle {

namespace {

// Added fonts are named this prefix plus their slot index, e.g. "__newfont7" for slot 7.
constexpr const char* kNewFontPrefix = "__newfont";

// The texture is freed only when an id is set and a renderer exists, but the id is reset to -1
// either way, so a later free or init never acts on a stale id.
void FreeTexture(Graphics& g, CFont& f) {
    if (f.s_tex >= 0 && g.renderer) g.renderer->TextureFree(f.s_tex);
    f.s_tex = -1;
}

// New fonts always go one past the current count, so a deleted slot inside the list is never
// reused here; with Count() of 5 the font lands in slot 5.
int32_t Append(Graphics& g, std::unique_ptr<CFont> f) {
    NamedList<CFont>& list = Fonts_Of(g).list;
    const int32_t ind = list.Count();
    Font_InitTexture(g, *f);
    list.Set(ind, std::move(f), kNewFontPrefix + std::to_string(ind));
    return ind;
}

// Puts a new font into an existing slot, keeping the slot's name.
bool Store(Graphics& g, int64_t ind, std::unique_ptr<CFont> f) {
    NamedList<CFont>& list = Fonts_Of(g).list;
    if (ind < 0 || ind >= list.Count()) return false;
    const auto i = static_cast<int32_t>(ind);
    // The name is copied into a string before Set replaces the slot; a hole keeps an empty name.
    const std::string name(list.Exists(i) ? list.Name(i) : std::string_view());
    // Only the old font's texture is released here; the old CFont goes when Set replaces it.
    if (CFont* old = list.Data(i)) FreeTexture(g, *old);
    Font_InitTexture(g, *f);
    list.Set(i, std::move(f), name);
    return true;
}

}  // namespace

FontState& Fonts_Of(Graphics& g) {
    if (!g.fonts) g.fonts = std::make_unique<FontState>();
    return *g.fonts;
}

// Rebuilds the list from scratch, each present record going to its own index and absent entries
// staying holes. A StreamError counts as a failed read. The first failure stops the loop and
// returns "font N" for that record, leaving the earlier fonts in the list.
std::optional<std::string> Font_LoadAll(Game& game) {
    Graphics& g = Graphics_Of(game);
    Font_ClearAll(g);
    const ResourceList& res = game.data.List(ResourceKind::kFont);
    NamedList<CFont>& list = Fonts_Of(g).list;
    for (size_t i = 0; i < res.entries.size(); ++i) {
        if (!res.entries[i]) continue;
        CStream record(res.entries[i]->record.Bytes());
        auto f = std::make_unique<CFont>();
        bool ok = false;
        try {
            ok = f->LoadFromStream(record);
        } catch (const StreamError&) {
        }
        if (!ok) return "font " + std::to_string(i);
        list.Set(static_cast<int32_t>(i), std::move(f), res.entries[i]->name);
    }
    // Holes at the end of the list still count as indices.
    if (static_cast<int32_t>(res.entries.size()) > list.Count())
        list.Set(static_cast<int32_t>(res.entries.size()) - 1, nullptr, "");
    return std::nullopt;
}

void Font_ClearAll(Graphics& g) {
    NamedList<CFont>& list = Fonts_Of(g).list;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (CFont* f = list.Data(i)) FreeTexture(g, *f);
    list.Clear();
}

bool Font_Exists(Graphics& g, int64_t ind) {
    // Indices beyond int32 are rejected before narrowing, so 2^32+3 cannot wrap round to slot 3.
    return ind >= 0 && ind <= INT32_MAX && Fonts_Of(g).list.Exists(static_cast<int32_t>(ind));
}

CFont* Font_Data(Graphics& g, int64_t ind) {
    return Font_Exists(g, ind) ? Fonts_Of(g).list.Data(static_cast<int32_t>(ind)) : nullptr;
}

std::string Font_Name(Graphics& g, int64_t ind) {
    return Font_Exists(g, ind) ? std::string(Fonts_Of(g).list.Name(static_cast<int32_t>(ind)))
                               : "<undefined>";
}

int32_t Font_Find(Graphics& g, std::string_view name) {
    return Fonts_Of(g).list.Find(name);
}

int32_t Font_Add(Graphics& g, std::string_view name, int32_t size, bool bold, bool italic, int32_t first,
                 int32_t last) {
    auto f = std::make_unique<CFont>();
    f->CreateFont(name, size, bold, italic, first, last);
    return Append(g, std::move(f));
}

int32_t Font_AddSprite(Game& game, int32_t spr, int32_t first, bool prop, int32_t sep) {
    auto f = std::make_unique<CFont>();
    f->CreateFromSprite(game.world.sprites.Data(spr), spr, first, prop, sep);
    return Append(Graphics_Of(game), std::move(f));
}

bool Font_Replace(Graphics& g, int64_t ind, std::string_view name, int32_t size, bool bold, bool italic,
                  int32_t first, int32_t last) {
    // Checked before CreateFont so an out-of-range index builds no font; any slot below Count, a
    // hole included, can be replaced.
    if (ind < 0 || ind >= Fonts_Of(g).list.Count()) return false;
    auto f = std::make_unique<CFont>();
    f->CreateFont(name, size, bold, italic, first, last);
    return Store(g, ind, std::move(f));
}

bool Font_ReplaceSprite(Game& game, int64_t ind, int32_t spr, int32_t first, bool prop, int32_t sep) {
    Graphics& g = Graphics_Of(game);
    if (ind < 0 || ind >= Fonts_Of(g).list.Count()) return false;
    auto f = std::make_unique<CFont>();
    f->CreateFromSprite(game.world.sprites.Data(spr), spr, first, prop, sep);
    return Store(g, ind, std::move(f));
}

bool Font_Delete(Graphics& g, int64_t ind) {
    CFont* f = Font_Data(g, ind);
    if (!f) return false;
    FreeTexture(g, *f);
    Fonts_Of(g).list.Delete(static_cast<int32_t>(ind));
    return true;
}

// Freeing first makes a repeated call replace the texture rather than add one. The atlas must hold
// at least s_bw·s_bh bytes, e.g. 32768 for 256×128.
void Font_InitTexture(Graphics& g, CFont& f) {
    FreeTexture(g, f);
    if (!g.renderer || f.IsSpriteFont() || f.s_name.empty()) return;
    if (f.s_bw <= 0 || f.s_bh <= 0 ||
        f.s_bytes.size() < static_cast<size_t>(f.s_bw) * static_cast<size_t>(f.s_bh))
        return;
    f.s_tex = g.renderer->TextureCreateFromAlpha(f.s_bw, f.s_bh, f.s_bytes.data(), true);
}

void Font_InitTextures(Graphics& g) {
    FontState& s = Fonts_Of(g);
    for (int32_t i = 0; i < s.list.Count(); ++i)
        if (CFont* f = s.list.Data(i)) Font_InitTexture(g, *f);
    if (s.defaultFont) Font_InitTexture(g, *s.defaultFont);
}

// Ids are reset without freeing, and no FontState is made when none exists.
void Font_ForgetTextures(Graphics& g) {
    if (!g.fonts) return;
    for (int32_t i = 0; i < g.fonts->list.Count(); ++i)
        if (CFont* f = g.fonts->list.Data(i)) f->s_tex = -1;
    if (g.fonts->defaultFont) g.fonts->defaultFont->s_tex = -1;
    g.fonts->systemTextures.clear();
}

// Made once and kept; without a renderer its texture comes later from Font_InitTextures.
CFont& Text_DefaultFont(Graphics& g) {
    FontState& s = Fonts_Of(g);
    if (!s.defaultFont) {
        s.defaultFont = std::make_unique<CFont>();
        s.defaultFont->CreateFont("Arial", 12, false, false, 32, 127);
        Font_InitTexture(g, *s.defaultFont);
    }
    return *s.defaultFont;
}

// An index that is no live font stores -1 and makes sure the default font exists, which
// Text_CurrentFont then returns.
void Text_SetFont(Graphics& g, int64_t ind) {
    if (Font_Exists(g, ind)) {
        g.state.font = static_cast<int32_t>(ind);
        return;
    }
    Text_DefaultFont(g);
    g.state.font = -1;
}

CFont& Text_CurrentFont(Graphics& g) {
    if (CFont* f = Font_Data(g, g.state.font)) return *f;
    return Text_DefaultFont(g);
}

// Charset 1 is returned for a sprite font and when the default font is current.
int32_t Text_CurrentCharset(Graphics& g) {
    const CFont* f = Font_Data(g, g.state.font);
    return f && !f->IsSpriteFont() ? f->s_charset : 1;
}

}  // namespace brindle
