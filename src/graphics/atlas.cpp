/*
 * Pads every image by kAtlasPad on each side inside stb_rect_pack's skyline for one square page,
 * and hands back the inner corner. Place and Release keep the count and area of living images. The
 * last Release starts the packer over, so the whole page is free again.
 */
#include "graphics/atlas.h"

#include <algorithm>
#include <vector>

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>

namespace brindle {

struct AtlasPacker::State {
    stbrp_context ctx{};
    std::vector<stbrp_node> nodes;
};

AtlasPacker::AtlasPacker(int32_t side) : side_(std::max(side, 1)), state_(std::make_unique<State>()) {
    state_->nodes.resize(static_cast<size_t>(side_));
    stbrp_init_target(&state_->ctx, side_, side_, state_->nodes.data(), side_);
}

AtlasPacker::~AtlasPacker() = default;

bool AtlasPacker::Place(int32_t w, int32_t h, int32_t& x, int32_t& y) {
    // An image must fit with its padding. On a 64-texel page with a pad of 2, w and h may be at
    // most 60.
    if (w <= 0 || h <= 0 || w > side_ - 2 * kAtlasPad || h > side_ - 2 * kAtlasPad) return false;
    stbrp_rect r{};
    r.w = w + 2 * kAtlasPad;
    r.h = h + 2 * kAtlasPad;
    if (!stbrp_pack_rects(&state_->ctx, &r, 1) || !r.was_packed) return false;
    x = r.x + kAtlasPad;
    y = r.y + kAtlasPad;
    ++live_;
    liveArea_ += Area(w, h);
    return true;
}

void AtlasPacker::Release(int32_t w, int32_t h) {
    if (live_ <= 0) return;
    liveArea_ -= Area(w, h);
    if (--live_ > 0) return;
    liveArea_ = 0;
    stbrp_init_target(&state_->ctx, side_, side_, state_->nodes.data(), side_);
}

}  // namespace brindle
