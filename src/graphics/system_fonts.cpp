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
constexpr size_t kMaxTextures = 2 * kMaxFaces;

using FaceKey = std::tuple<std::string, int32_t, bool, bool, int32_t>;

struct FaceCache {
    std::map<FaceKey, std::shared_ptr<const SystemFont>> faces;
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
    if (font.s_bw <= 0 || font.s_bh <= 0 ||
        font.s_bytes.size() < static_cast<size_t>(font.s_bw) * static_cast<size_t>(font.s_bh))
        return -1;
    auto& textures = Fonts_Of(g).systemTextures;
    if (auto it = textures.find(f.serial); it != textures.end() && g.renderer->TextureExists(it->second))
        return it->second;
    if (textures.size() >= kMaxTextures) {
        for (const auto& [serial, tex] : textures) g.renderer->TextureFree(tex);
        textures.clear();
    }
    const int32_t tex = g.renderer->TextureCreateFromAlpha(font.s_bw, font.s_bh, font.s_bytes.data(), true);
    if (tex >= 0) textures[f.serial] = tex;
    return tex;
}

}  // namespace brindle
