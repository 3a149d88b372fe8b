/*
 * Caches the faces of the runtime's windows for the whole program, keeps their atlas textures per
 * renderer, and rasterises single lines of text into RGBA images. Font_System keys faces by name,
 * clamped size, style and charset, and drops the face with the lowest serial once 16 are cached,
 * while callers holding its pointer keep it alive. Font_SystemTexture keys textures by face serial
 * and remakes one that the renderer no longer has. Font_TextImage walks the converted bytes with a
 * pen, merges each glyph's coverage by maximum, then colours every pixel.
 */
#include "graphics/system_fonts.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "graphics/fonts.h"
#include "graphics/graphics.h"

namespace brindle {

namespace {

// A game can ask for any number of faces and sizes: the oldest faces are let go past this many
// (windows still showing one keep it alive), and their textures with them.
constexpr size_t kMaxFaces = 16;
// Texture entries are not removed when a face is dropped, so this table may hold twice as many
// entries before it is cleared.
constexpr size_t kMaxTextures = 2 * kMaxFaces;

using FaceKey = std::tuple<std::string, int32_t, bool, bool, int32_t>;

struct FaceCache {
    std::map<FaceKey, std::shared_ptr<const SystemFont>> faces;
    // Serials start at 1 and only grow, so the smallest serial is the oldest face made.
    uint64_t next = 1;
};

FaceCache& Cache() {
    static FaceCache cache;
    return cache;
}

}  // namespace

std::shared_ptr<const SystemFont> Font_System(std::string_view name, int32_t size, bool bold, bool italic,
                                              int32_t charset) {
    // Sizes beyond what a font can be rasterised at are one face.
    size = std::clamp(size, -1000, 1000);
    FaceCache& c = Cache();
    FaceKey key{std::string(name), size, bold, italic, charset};
    if (auto it = c.faces.find(key); it != c.faces.end()) return it->second;
    if (c.faces.size() >= kMaxFaces) {
        // Oldest means made first, not least recently used: a lookup that finds the face does not
        // refresh it.
        auto oldest = std::min_element(c.faces.begin(), c.faces.end(), [](const auto& a, const auto& b) {
            return a.second->serial < b.second->serial;
        });
        c.faces.erase(oldest);
    }
    auto f = std::make_shared<SystemFont>();
    f->font.CreateFont(name, size, bold, italic, 32, 255, charset);
    f->serial = c.next++;
    c.faces.emplace(std::move(key), f);
    return f;
}

int32_t Font_SystemTexture(Graphics& g, const SystemFont& f) {
    if (!g.renderer) return -1;
    const CFont& font = f.font;
    // A face whose atlas is empty, or holds fewer than s_bw×s_bh bytes, gets no texture.
    if (font.s_bw <= 0 || font.s_bh <= 0 ||
        font.s_bytes.size() < static_cast<size_t>(font.s_bw) * static_cast<size_t>(font.s_bh))
        return -1;
    auto& textures = Fonts_Of(g).systemTextures;
    // A cached id is reused only while the renderer still has that texture.
    if (auto it = textures.find(f.serial); it != textures.end() && g.renderer->TextureExists(it->second))
        return it->second;
    // When the table is full, every cached texture is freed at once; each face remakes its own on
    // its next use.
    if (textures.size() >= kMaxTextures) {
        for (const auto& [serial, tex] : textures) g.renderer->TextureFree(tex);
        textures.clear();
    }
    const int32_t tex = g.renderer->TextureCreateFromAlpha(font.s_bw, font.s_bh, font.s_bytes.data(), true);
    if (tex >= 0) textures[f.serial] = tex;
    return tex;
}

namespace {

// The coverage of glyph k with its cell's left edge at x, kept where it is the larger.
void Blit(const CFont& f, size_t k, int64_t left, int32_t w, int32_t h, std::vector<uint8_t>& alpha) {
    // Rows past the image height are cut, and pixels outside the image or the atlas are skipped
    // one by one; where glyphs overlap, the stronger coverage stays.
    for (int32_t cy = 0; cy < std::min(f.s_h[k], h); ++cy) {
        for (int32_t cx = 0; cx < f.s_w[k]; ++cx) {
            const int64_t x = left + cx, ax = int64_t{f.s_x[k]} + cx, ay = int64_t{f.s_y[k]} + cy;
            if (x < 0 || x >= w || ax < 0 || ax >= f.s_bw || ay < 0 || ay >= f.s_bh) continue;
            const auto src = static_cast<size_t>(ay * f.s_bw + ax);
            if (src >= f.s_bytes.size()) continue;
            uint8_t& a = alpha[static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            a = std::max(a, f.s_bytes[src]);
        }
    }
}

}  // namespace

TextImage Font_TextImage(const CFont& f, std::string_view utf8, uint32_t rgb) {
    TextImage img;
    const std::string bytes = f.Convert(utf8);
    // The width is capped at kTextImageMaxW, and Blit cuts glyphs that reach past it.
    const int64_t width = std::min<int64_t>(f.TextWidthBytes(bytes), kTextImageMaxW);
    if (f.IsSpriteFont() || width <= 0 || f.TextHeight() <= 0) return img;
    img.w = static_cast<int32_t>(width);
    img.h = f.TextHeight();
    std::vector<uint8_t> alpha(static_cast<size_t>(img.w) * static_cast<size_t>(img.h), 0);
    int64_t pen = 0;
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        // A byte outside the font's range draws nothing but still moves the pen; each glyph starts
        // at the pen plus its own offset.
        if (f.InRange(b)) Blit(f, b, pen + f.s_offset[b], img.w, img.h, alpha);
        pen += f.Advance(b);
    }
    // Every pixel gets the same colour, red byte first; only alpha varies.
    img.rgba.resize(alpha.size() * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
        img.rgba[4 * i] = static_cast<uint8_t>(rgb >> 16);
        img.rgba[4 * i + 1] = static_cast<uint8_t>(rgb >> 8);
        img.rgba[4 * i + 2] = static_cast<uint8_t>(rgb);
        img.rgba[4 * i + 3] = alpha[i];
    }
    return img;
}

}  // namespace brindle
