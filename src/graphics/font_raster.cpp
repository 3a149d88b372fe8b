#include "graphics/font_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/trace.h"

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

// The common faces of the game's platform, each with the faces that stand in for it, best
// first. The Liberation faces take exactly the room of the face they replace; DejaVu is there on
// every machine the setup script prepared.
struct FaceMapping {
    std::string_view windows;
    std::array<std::string_view, 2> faces;
};
constexpr std::string_view kSans = "Liberation Sans", kSerif = "Liberation Serif", kMono = "Liberation Mono";
constexpr std::string_view kDejaSans = "DejaVu Sans", kDejaSerif = "DejaVu Serif",
                           kDejaMono = "DejaVu Sans Mono";
constexpr FaceMapping kFaceMap[] = {
    {"Arial", {kSans, kDejaSans}},
    {"Helvetica", {kSans, kDejaSans}},
    {"MS Sans Serif", {kSans, kDejaSans}},
    {"Microsoft Sans Serif", {kSans, kDejaSans}},
    {"Segoe UI", {kSans, kDejaSans}},
    {"Times New Roman", {kSerif, kDejaSerif}},
    {"Times", {kSerif, kDejaSerif}},
    {"MS Serif", {kSerif, kDejaSerif}},
    {"Courier New", {kMono, kDejaMono}},
    {"Courier", {kMono, kDejaMono}},
    // DejaVu Sans keeps the wide letters of these faces.
    {"Verdana", {kDejaSans, kSans}},
    {"Tahoma", {kDejaSans, kSans}},
    {"Comic Sans MS", {kDejaSans, kSans}},
    {"Trebuchet MS", {kDejaSans, kSans}},
    {"Georgia", {kDejaSerif, kSerif}},
    {"Lucida Console", {kDejaMono, kMono}},
    {"Consolas", {kDejaMono, kMono}},
};

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct FaceMatch {
    std::string file, family;
    std::vector<std::string> families;  // every name of the face's family
    int index = 0;
    bool isBold = false, isItalic = false;
};

// fontconfig's best installed face for the family and style.
bool Match(std::string_view name, bool bold, bool italic, FaceMatch& out) {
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
    FcChar8* fam = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        out.file = reinterpret_cast<const char*>(path);
        out.families.clear();
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch && fam; ++i)
            out.families.emplace_back(reinterpret_cast<const char*>(fam));
        out.family = out.families.empty() ? "" : out.families.front();
        if (FcPatternGetInteger(match, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        out.isBold = weight >= FC_WEIGHT_DEMIBOLD;
        out.isItalic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return ok;
}

// The installed face of exactly that family (any of its names), or none: fontconfig's own
// substitutes differ from machine to machine.
bool MatchExactly(std::string_view family, bool bold, bool italic, FaceMatch& out) {
    if (family.empty() || !Match(family, bold, italic, out)) return false;
    return std::any_of(out.families.begin(), out.families.end(),
                       [&](const std::string& f) { return SameName(f, family); });
}

}  // namespace

std::vector<std::string_view> Font_FaceCandidates(std::string_view name) {
    for (const FaceMapping& m : kFaceMap) {
        if (SameName(m.windows, name)) return {m.faces[0], m.faces[1]};
    }
    // A face of the game's own: the installed face of that name, else the one that stands in for
    // the default face.
    if (name.empty()) return {kSans, kDejaSans};
    return {name, kSans, kDejaSans};
}

namespace {

// The face for a name: the first candidate installed, else whatever fontconfig offers for the
// name (a game asking for a face the machine lacks still runs). The trace log names the file and
// any fallback.
bool FindFace(std::string_view name, bool bold, bool italic, FaceMatch& out) {
    if (!FcInit()) return false;
    const std::vector<std::string_view> candidates = Font_FaceCandidates(name);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!MatchExactly(candidates[i], bold, italic, out)) continue;
        // The first candidate of a mapped face stands in for it; a later one is a fallback.
        const char* how = SameName(candidates[i], name) ? "" : i == 0 ? "stand-in " : "fallback ";
        Trace_Write(fmt::format("Font \"{}\": {}{} ({})", name, how, candidates[i], out.file));
        return true;
    }
    if (!Match(candidates.front(), bold, italic, out)) {
        Trace_Write(fmt::format("Font \"{}\": no face installed", name));
        return false;
    }
    Trace_Write(fmt::format("Font \"{}\": fallback {} ({}), none of its faces is installed", name, out.family,
                            out.file));
    return true;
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
    FaceMatch found;
    if (!FindFace(name, bold, italic, found)) return false;
    const std::string& file = found.file;
    if (FT_Init_FreeType(&impl_->lib) != 0) return false;
    if (FT_New_Face(impl_->lib, file.c_str(), found.index, &impl_->face) != 0) return false;
    FT_Face face = impl_->face;
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(pixels, 1))) != 0)
        return false;
    // The character tables of the code pages map to Unicode.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    impl_->file = file;
    impl_->emboldenSynth = bold && !found.isBold;
    impl_->obliqueSynth = italic && !found.isItalic;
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
