#include "graphics/resources.h"

#include <unordered_map>

#include "game/game.h"
#include "world/backgrounds.h"
#include "world/sprites.h"

namespace brindle {

namespace {

// The textures made for one resource and the image generation they show.
struct Made {
    uint64_t generation = 0;
    std::vector<int32_t> ids;
};

struct TextureCache {
    std::unordered_map<int32_t, Made> sprites;
    std::unordered_map<int32_t, Made> backgrounds;
    int32_t uploads = 0;  // since the last sweep
};

// Deleted sprites and backgrounds are never drawn again: their textures are freed every so
// many uploads, so that a game that makes and deletes images all the time keeps a few.
constexpr int32_t kUploadsPerSweep = 64;

int32_t Upload(Renderer& r, const TBitmap32& bm) {
    if (bm.Empty()) return -1;
    return r.TextureCreateAndFill(bm.Width(), bm.Height(),
                                  reinterpret_cast<const uint8_t*>(bm.Pixels().data()), true, true);
}

void Release(Renderer& r, Made& m) {
    for (int32_t id : m.ids) r.TextureFree(id);
    m.ids.clear();
}

template <class List>
void SweepDeleted(Renderer& r, std::unordered_map<int32_t, Made>& made, const List& list) {
    for (auto it = made.begin(); it != made.end();) {
        if (list.Exists(it->first)) {
            ++it;
            continue;
        }
        Release(r, it->second);
        it = made.erase(it);
    }
}

// Called before each upload; the entry being filled belongs to an existing resource and stays.
void CountUpload(Game& game, Renderer& r, TextureCache& cache) {
    if (++cache.uploads < kUploadsPerSweep) return;
    cache.uploads = 0;
    SweepDeleted(r, cache.sprites, game.world.sprites);
    SweepDeleted(r, cache.backgrounds, game.world.backgrounds);
}

// The sprite's textures, made again when its images changed.
CSprite* SpriteTextures(Game& game, TextureCache& cache, int32_t ind) {
    CSprite* spr = game.world.sprites.Data(ind);
    Renderer* r = Graphics_Renderer(game);
    if (!spr || !r) return spr;
    Made& m = cache.sprites[ind];
    if (m.generation == spr->i_generation && m.ids.size() == spr->i_bitmap.size()) return spr;
    Release(*r, m);
    CountUpload(game, *r, cache);
    for (const TBitmap32& bm : spr->i_bitmap) m.ids.push_back(Upload(*r, bm));
    m.generation = spr->i_generation;
    spr->i_tex = m.ids;
    return spr;
}

CBackground* BackgroundTexture(Game& game, TextureCache& cache, int32_t ind) {
    CBackground* b = game.world.backgrounds.Data(ind);
    Renderer* r = Graphics_Renderer(game);
    if (!b || !r) return b;
    Made& m = cache.backgrounds[ind];
    if (m.generation == b->i_generation && m.ids.size() == 1) return b;
    Release(*r, m);
    CountUpload(game, *r, cache);
    m.ids.push_back(Upload(*r, b->i_bitmap));
    m.generation = b->i_generation;
    b->i_tex = m.ids[0];
    return b;
}

}  // namespace

void Graphics_InitResourceTextures(Game& game) {
    Graphics& g = Graphics_Of(game);
    auto cache = std::make_shared<TextureCache>();
    g.spriteExists = [](Game& gm, int32_t spr) { return gm.world.sprites.Exists(spr); };
    g.spriteFrame = [cache](Game& gm, int32_t ind, int32_t subimg, Frame& f) {
        CSprite* spr = SpriteTextures(gm, *cache, ind);
        if (!spr || spr->Count() == 0) return false;
        const int32_t k = spr->WrapIndex(subimg);
        if (k < 0) return false;
        f.texture = static_cast<size_t>(k) < spr->i_tex.size() ? spr->i_tex[static_cast<size_t>(k)] : -1;
        f.w = spr->GetWidth();
        f.h = spr->GetHeight();
        f.xorig = spr->i_xorig;
        f.yorig = spr->i_yorig;
        return true;
    };
    g.backgroundFrame = [cache](Game& gm, int32_t ind, Frame& f) {
        CBackground* b = BackgroundTexture(gm, *cache, ind);
        if (!b) return false;
        f.texture = b->i_tex;
        f.w = b->GetWidth();
        f.h = b->GetHeight();
        return true;
    };
    if (!g.renderer) return;
    for (int32_t i = 0; i < game.world.backgrounds.Count(); ++i) BackgroundTexture(game, *cache, i);
    for (int32_t i = 0; i < game.world.sprites.Count(); ++i) SpriteTextures(game, *cache, i);
}

}  // namespace brindle
