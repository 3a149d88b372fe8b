#pragma once
// The glyph rasteriser behind outline fonts: a system font found through fontconfig, rendered by
// FreeType into 65 grey levels, with the quantities the atlas builder needs (black box, glyph
// origin, cell increment and the face's text metrics).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

struct RasterMetrics {
    int32_t height = 0, ascent = 0, avgWidth = 0, maxWidth = 0;
};

struct RasterGlyph {
    int32_t bbw = 0, bbh = 0;          // black box
    int32_t originX = 0, originY = 0;  // top-left of the black box from the pen on the base line, y up
    int32_t cellInc = 0;               // advance
    std::vector<uint8_t> levels;       // bbw·bbh coverage levels 0..64, rows top first
};

// The faces that stand in for a face name, best first: the metric-compatible faces for the
// platform's common faces, otherwise the name itself and then the default face's stand-ins.
std::vector<std::string_view> Font_FaceCandidates(std::string_view name);

class FontRasterizer {
  public:
    FontRasterizer();
    ~FontRasterizer();
    FontRasterizer(const FontRasterizer&) = delete;
    FontRasterizer& operator=(const FontRasterizer&) = delete;

    // The face for the name and style (the first of Font_FaceCandidates installed, else
    // fontconfig's best match), at pixels per em. False when no face could be opened (no fonts
    // installed, or the library failed).
    bool Open(std::string_view name, int32_t pixels, bool bold, bool italic);
    const RasterMetrics& Metrics() const { return metrics_; }
    // The glyph of a character (the face's missing-glyph shape when it has none). False when the
    // glyph could not be rendered.
    bool Glyph(char32_t c, RasterGlyph& out);
    // The file of the face Open chose.
    const std::string& File() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RasterMetrics metrics_;
};

}  // namespace brindle
