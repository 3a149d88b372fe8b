#include "graphics/font_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <string>

namespace brindle {

struct FontRasterizer::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    bool emboldenSynth = false, obliqueSynth = false;
    std::string file;
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

namespace {

int32_t Ceil26(FT_Pos v) {
    return static_cast<int32_t>((v + 63) >> 6);
}

// The best installed face for the family and style: its file, index and whether it already has
// the asked weight and slant.
bool Match(std::string_view name, bool bold, bool italic, std::string& file, int& index, bool& isBold,
           bool& isItalic) {
    if (!FcInit()) return false;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    const std::string family(name);
    if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        isBold = weight >= FC_WEIGHT_DEMIBOLD;
        isItalic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

FontRasterizer::FontRasterizer() : impl_(std::make_unique<Impl>()) {}
FontRasterizer::~FontRasterizer() = default;

const std::string& FontRasterizer::File() const {
    return impl_->file;
}

bool FontRasterizer::Open(std::string_view name, int32_t pixels, bool bold, bool italic) {
    impl_ = std::make_unique<Impl>();
    metrics_ = {};
    std::string file;
    int index = 0;
    bool isBold = false, isItalic = false;
    if (!Match(name, bold, italic, file, index, isBold, isItalic)) return false;
    if (FT_Init_FreeType(&impl_->lib) != 0) return false;
    if (FT_New_Face(impl_->lib, file.c_str(), index, &impl_->face) != 0) return false;
    FT_Face face = impl_->face;
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(pixels, 1))) != 0)
        return false;
    // The character tables of the code pages map to Unicode.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    impl_->file = file;
    impl_->emboldenSynth = bold && !isBold;
    impl_->obliqueSynth = italic && !isItalic;
    const FT_Size_Metrics& m = face->size->metrics;
    metrics_.ascent = Ceil26(m.ascender);
    metrics_.height = metrics_.ascent + Ceil26(-m.descender);
    metrics_.maxWidth = Ceil26(m.max_advance);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    metrics_.avgWidth = os2 && face->units_per_EM
                            ? static_cast<int32_t>(std::lround(static_cast<double>(os2->xAvgCharWidth) *
                                                               pixels / face->units_per_EM))
                            : metrics_.maxWidth / 2;
    return true;
}

bool FontRasterizer::Glyph(char32_t c, RasterGlyph& out) {
    out = {};
    FT_Face face = impl_->face;
    if (!face) return false;
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    if (impl_->emboldenSynth) FT_GlyphSlot_Embolden(face->glyph);
    if (impl_->obliqueSynth) FT_GlyphSlot_Oblique(face->glyph);
    out.cellInc = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    out.originX = face->glyph->bitmap_left;
    out.originY = face->glyph->bitmap_top;
    if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
    out.bbw = static_cast<int32_t>(bm.width);
    out.bbh = static_cast<int32_t>(bm.rows);
    out.levels.resize(static_cast<size_t>(out.bbw) * static_cast<size_t>(out.bbh));
    const int grays = std::max(bm.num_grays - 1, 1);
    for (int32_t y = 0; y < out.bbh; ++y) {
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int32_t x = 0; x < out.bbw; ++x)
            out.levels[static_cast<size_t>(y) * static_cast<size_t>(out.bbw) + static_cast<size_t>(x)] =
                static_cast<uint8_t>((row[x] * 64 + grays / 2) / grays);
    }
    return true;
}

}  // namespace brindle
