#pragma once
// Where images go on an atlas page: a skyline packer (stb_rect_pack) over one square page,
// with the count and area of the images living on it. A skyline gives no space back one image
// at a time: it starts over when the page empties, and the renderer packs the living images of a
// page anew (compacts it) when freed images left much of it unused.
#include <cstdint>
#include <memory>

namespace brindle {

// Texels of duplicated edge around every image on a page, so that point and linear sampling at
// the image's edges read what a clamped texture of its own gives.
constexpr int32_t kAtlasPad = 2;

class AtlasPacker {
  public:
    explicit AtlasPacker(int32_t side);
    ~AtlasPacker();
    AtlasPacker(const AtlasPacker&) = delete;
    AtlasPacker& operator=(const AtlasPacker&) = delete;

    int32_t Side() const { return side_; }
    // Finds room for a w×h image with its padding; (x, y) is the image's own top-left corner.
    bool Place(int32_t w, int32_t h, int32_t& x, int32_t& y);
    // A w×h image on the page is gone; the page is empty again when the last one goes.
    void Release(int32_t w, int32_t h);
    int32_t Live() const { return live_; }
    // Texels of the page not taken by living images and their borders.
    int64_t FreeArea() const { return int64_t{side_} * side_ - liveArea_; }
    // The area an image takes on a page, border included.
    static int64_t Area(int32_t w, int32_t h) { return int64_t{w + 2 * kAtlasPad} * (h + 2 * kAtlasPad); }

  private:
    struct State;
    int32_t side_;
    int32_t live_ = 0;
    int64_t liveArea_ = 0;
    std::unique_ptr<State> state_;
};

}  // namespace brindle
