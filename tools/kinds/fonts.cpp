// Fonts: "fonts/STEM.toml" with the face, size, style and character range, and either the glyph
// table with the atlas as "STEM.png" (coverage in the alpha channel), or no glyph table: then the
// installed face is rendered when the game is built.
#include <fmt/format.h>

#include <toml.hpp>

#include <filesystem>

#include "graphics/font.h"
#include "project.h"
#include "toml_in.h"
#include "toml_out.h"
#include "world/bitmap32.h"
#include "world/image_files.h"

namespace brindle::tools {

namespace {

int32_t Int(const toml::value& v, const char* key, int64_t fallback, int64_t lo, int64_t hi,
            const std::string& where) {
    // A missing key takes the fallback. The value, given or not, must lie in lo .. hi, or the
    // build stops with the file and key named.
    const int64_t n = toml::find_or<int64_t>(v, key, fallback);
    if (n < lo || n > hi) throw BuildError(fmt::format("{}: {} must lie in {} .. {}", where, key, lo, hi));
    return static_cast<int32_t>(n);
}

void ReadAtlas(const ResourceFiles& files, const toml::value& v, FontRecord& r, const std::string& where) {
    if (!v.contains("atlas"))
        throw BuildError(where + ": a font with glyphs needs its atlas = [width, height]");
    const auto size = toml::find<std::vector<int64_t>>(v, "atlas");
    // Each side may be at most kFontAtlasMax * 8; negative sides and lists of any other length are
    // refused.
    if (size.size() != 2 || size[0] < 0 || size[1] < 0 || size[0] > kFontAtlasMax * 8 ||
        size[1] > kFontAtlasMax * 8)
        throw BuildError(where + ": atlas is [width, height]");
    r.bw = static_cast<int32_t>(size[0]);
    r.bh = static_cast<int32_t>(size[1]);
    r.atlas.assign(static_cast<size_t>(r.bw) * static_cast<size_t>(r.bh), 0);
    // A zero-area atlas needs no picture, so no PNG is read.
    if (r.atlas.empty()) return;
    const auto png = files.Path(".png");
    const TBitmap32 bm = Project_ReadPng(png);
    if (bm.Width() != r.bw || bm.Height() != r.bh)
        throw BuildError(fmt::format("{}: the atlas is {}×{}, the picture is not", png.string(), r.bw, r.bh));
    // Only the alpha channel is kept, with pixel i of the picture giving atlas byte i in the same
    // order.
    for (size_t i = 0; i < r.atlas.size(); ++i) r.atlas[i] = bm.Pixels()[i].a;
}

class FontCodec : public ResourceCodec {
  public:
    CStream Build(const ResourceFiles& files) const override {
        const std::string where = files.Path(".toml").string();
        const toml::value v = Toml_Parse(where);
        FontRecord r;
        r.name = Toml_GetString(v, "font", "Arial");
        r.size = Int(v, "size", 12, INT32_MIN, INT32_MAX, where);
        r.bold = toml::find_or<bool>(v, "bold", false);
        r.italic = toml::find_or<bool>(v, "italic", false);
        const int32_t first = Int(v, "first", 32, 0, 0xFFFF, where);
        r.last = Int(v, "last", 127, INT32_MIN, INT32_MAX, where);
        // Left out, the stored bits are 0: the default set, antialiasing 3.
        const int32_t charset = Int(v, "charset", 0, 0, 255, where);
        const int32_t aa = v.contains("antialias") ? Int(v, "antialias", 0, 0, 254, where) + 1 : 0;
        // First character, charset and antialias share one word in bits 0-15, 16-23 and 24-31. For
        // example, first 32, charset 1 and antialias 2 give 32 | 1 << 16 | 3 << 24, since
        // antialias is stored plus one.
        r.first = static_cast<uint32_t>(first) | static_cast<uint32_t>(charset) << 16 |
                  static_cast<uint32_t>(aa) << 24;
        if (v.contains("glyphs")) {
            for (const toml::value& g : toml::find<std::vector<toml::value>>(v, "glyphs")) {
                const auto n = toml::get<std::vector<int64_t>>(g);
                // Glyph codes index the 256-entry table. A later entry with the same code
                // overwrites an earlier one, and codes not listed stay all zero.
                if (n.size() != 7 || n[0] < 0 || n[0] > 255)
                    throw BuildError(where +
                                     ": a glyph is [code, x, y, w, h, shift, offset] with code 0 .. 255");
                for (size_t i = 1; i < 7; ++i) {
                    if (n[i] < INT32_MIN || n[i] > INT32_MAX)
                        throw BuildError(where + ": a glyph value is too large");
                    r.glyphs[static_cast<size_t>(n[0])][i - 1] = static_cast<int32_t>(n[i]);
                }
            }
            ReadAtlas(files, v, r, where);
        } else {
            CFont f;
            // Without a glyph list the font is rendered from an installed face, with charset 0
            // passed as 1. Only the glyphs and atlas are taken from the result.
            f.CreateFont(r.name, r.size, r.bold, r.italic, first, r.last, charset ? charset : 1);
            if (f.s_FontHeight <= 0) throw BuildError(where + ": no installed face could render the font");
            FontRecord made = f.ToRecord();
            r.glyphs = made.glyphs;
            r.bw = made.bw;
            r.bh = made.bh;
            r.atlas = std::move(made.atlas);
        }
        CStream record;
        r.SaveToStream(record);
        return record;
    }

    bool Dump(const ResourceFiles& files, CStream& record) const override {
        FontRecord r;
        if (!r.LoadFromStream(record) || record.Remaining() != 0) return false;
        // A font whose atlas size disagrees with bw × bh is not dumped.
        if (r.atlas.size() != static_cast<size_t>(r.bw) * static_cast<size_t>(r.bh)) return false;
        TomlOut t;
        if (files.numbered) t.Key("index", int64_t{files.index});
        t.Key("font", r.name);
        t.Key("size", int64_t{r.size});
        t.Key("bold", r.bold);
        t.Key("italic", r.italic);
        t.Key("first", int64_t{r.first & 0xFFFF});
        t.Key("last", int64_t{r.last});
        // Charset and antialias are written only when their bits are nonzero, so a build from the
        // text leaves those bits zero again.
        if ((r.first >> 16) & 0xFF) t.Key("charset", int64_t{(r.first >> 16) & 0xFF});
        if (r.first >> 24) t.Key("antialias", int64_t{(r.first >> 24) - 1});
        t.Key("atlas", std::vector<int32_t>{r.bw, r.bh});
        // The glyphs key is always written, even when empty, so a dumped font is rebuilt from its
        // atlas instead of being rendered again.
        std::string text = t.Text() + "# code, x, y, w, h, shift, offset\nglyphs = [";
        bool any = false;
        for (size_t c = 0; c < 256; ++c) {
            const auto& g = r.glyphs[c];
            // All-zero rows are left out; Build leaves unlisted codes all zero, so the table comes
            // back the same.
            if (g == std::array<int32_t, 6>{}) continue;
            text += fmt::format("{}\n  [{}, {}, {}, {}, {}, {}, {}]", any ? "," : "", c, g[0], g[1], g[2],
                                g[3], g[4], g[5]);
            any = true;
        }
        text += any ? "\n]\n" : "]\n";
        Project_WriteText(files.Path(".toml"), text);
        if (!r.atlas.empty()) {
            TBitmap32 pic(r.bw, r.bh);
            // The atlas becomes a white picture with each coverage byte in the alpha channel,
            // which is the channel ReadAtlas reads back.
            for (size_t i = 0; i < r.atlas.size(); ++i) pic.Pixels()[i] = TColor32{255, 255, 255, r.atlas[i]};
            const std::vector<uint8_t> png = pic.EncodePng();
            Project_WriteText(files.Path(".png"),
                              std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        }
        try {
            // The dump counts only if the written files build back the identical record; any
            // exception while building gives false.
            return Build(files).Data() == record.Data();
        } catch (const std::exception&) {
            return false;
        }
    }
};

}  // namespace

void Kinds_RegisterFonts() {
    Project_RegisterCodec(ResourceKind::kFont, std::make_unique<FontCodec>());
}

}  // namespace brindle::tools
