#pragma once
// The faces of the runtime's own windows (message dialogs, menus, the highscore and information
// windows): outline fonts rasterised through the same path as `font_add`, made once for the
// program and shared by every window that asks for the same face, size and style. Their atlas
// textures belong to each renderer and are made on first use.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "graphics/font.h"

namespace brindle {

struct Graphics;

struct SystemFont {
    CFont font;           // codes 32 to 255 of its character set; never has a texture of its own
    uint64_t serial = 0;  // tells faces apart for their textures
};

// The face for a name (through the same face lookup as `font_add`), size in points and style.
std::shared_ptr<const SystemFont> Font_System(std::string_view name, int32_t size, bool bold, bool italic,
                                              int32_t charset = 1);
// Its atlas texture in the game's renderer, made on first use; -1 without a renderer.
int32_t Font_SystemTexture(Graphics& g, const SystemFont& f);

// One line of text as a picture of its own (for windows drawn without the renderer): as wide as
// the text's advances (at most kTextImageMaxW) and one line high, the glyphs in the colour
// 0xRRGGBB with their coverage as alpha, transparent elsewhere. Empty when nothing would show.
constexpr int32_t kTextImageMaxW = 4096;
struct TextImage {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
};
TextImage Font_TextImage(const CFont& f, std::string_view utf8, uint32_t rgb);

}  // namespace brindle
