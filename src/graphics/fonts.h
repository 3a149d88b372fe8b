#pragma once
// The game's font list and the text state (current font, default font, alignment lives in the
// drawing state). The list owns its fonts and their atlas textures.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "graphics/font.h"
#include "world/named_list.h"

namespace brindle {

struct Game;
struct Graphics;

struct FontState {
    NamedList<CFont> list;
    std::unique_ptr<CFont> defaultFont;
    // The atlas textures of the runtime's own faces (graphics/system_fonts.h), by their serial.
    std::unordered_map<uint64_t, int32_t> systemTextures;
};

FontState& Fonts_Of(Graphics& g);

// Reads the font section's records (kept by the container) into the list. The failure text names
// the first bad record; the texture of each font is made when graphics start.
std::optional<std::string> Font_LoadAll(Game& game);
void Font_ClearAll(Graphics& g);
bool Font_Exists(Graphics& g, int64_t ind);
CFont* Font_Data(Graphics& g, int64_t ind);
std::string Font_Name(Graphics& g, int64_t ind);
int32_t Font_Find(Graphics& g, std::string_view name);
int32_t Font_Add(Graphics& g, std::string_view name, int32_t size, bool bold, bool italic, int32_t first,
                 int32_t last);
int32_t Font_AddSprite(Game& game, int32_t spr, int32_t first, bool prop, int32_t sep);
bool Font_Replace(Graphics& g, int64_t ind, std::string_view name, int32_t size, bool bold, bool italic,
                  int32_t first, int32_t last);
bool Font_ReplaceSprite(Game& game, int64_t ind, int32_t spr, int32_t first, bool prop, int32_t sep);
bool Font_Delete(Graphics& g, int64_t ind);
// Makes the atlas texture of every outline font (graphics start-up) and of the default font.
void Font_InitTextures(Graphics& g);
// Drops every texture id without freeing (the renderer is going away with them).
void Font_ForgetTextures(Graphics& g);
// The font's atlas texture, made again when it is missing and a renderer exists.
void Font_InitTexture(Graphics& g, CFont& f);

// The default font: 12-point "Arial", codes 32 to 127, made on first need.
CFont& Text_DefaultFont(Graphics& g);
void Text_SetFont(Graphics& g, int64_t ind);
CFont& Text_CurrentFont(Graphics& g);
// The character set chr() reads bytes in: the current font's, the default set for a sprite font.
int32_t Text_CurrentCharset(Graphics& g);

}  // namespace brindle
