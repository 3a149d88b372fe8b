// Sprites and backgrounds: "sprites/STEM.toml" with origin and mask settings plus one PNG per
// subimage ("STEM.0.png", "STEM.1.png", ...); "backgrounds/STEM.png" (and "STEM.toml" only when
// the record is not the plain form). Masks are rebuilt from their settings when the settings
// reproduce the stored masks exactly, otherwise they are written as pictures ("STEM.mask.N.png",
// solid pixels opaque white) with their boxes.
#include <fmt/format.h>

#include <toml.hpp>

#include <filesystem>

#include "project.h"
#include "project_files.h"
#include "toml_in.h"
#include "toml_out.h"
#include "world/backgrounds.h"
#include "world/image_files.h"
#include "world/sprites.h"

namespace brindle::tools {

namespace {

constexpr const char* kKindNames[] = {"precise", "rectangle", "ellipse", "diamond"};
constexpr const char* kModeNames[] = {"automatic", "full", "manual"};

std::string FileText(const std::filesystem::path& p) {
    return Project_ReadText(p);
}

// Reads four bytes, most significant first, so the bytes 00 00 01 00 give 256.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

}  // namespace

TBitmap32 Project_ReadPng(const std::filesystem::path& p) {
    const std::string bytes = FileText(p);
    // The size stands in the header chunk (bytes 16 to 23), so a picture too large to load is
    // named as such before any decoding.
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() >= 24 && bytes.compare(0, 8, kSignature, 8) == 0) {
        // The width stands at byte 16 and the height at byte 20, both big-endian. Data without the
        // signature, or shorter than 24 bytes, skips this check and goes straight to decoding.
        const uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
        if (!Bitmap32_SizeOk(w, h))
            throw BuildError(fmt::format("{}: the picture is {}×{} pixels; a picture may be at most {} pixels "
                                         "wide and high and hold at most {} pixels in all",
                                         p.string(), w, h, kBitmap32MaxSide, kBitmap32MaxPixels));
    }
    std::optional<TBitmap32> bm =
        Image_DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    if (!bm) throw BuildError(p.string() + ": not a PNG image (or a damaged one)");
    return std::move(*bm);
}

namespace {

void WritePng(const std::filesystem::path& p, const TBitmap32& bm) {
    const std::vector<uint8_t> png = bm.EncodePng();
    Project_WriteText(p, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

int32_t NameIndex(const toml::value& v, const char* key, const char* const* names, int count, int32_t fallback,
                  const std::string& where) {
    if (!v.contains(key)) return fallback;
    const toml::value& x = toml::find(v, key);
    // An integer is taken as it stands. A word is looked up among the names, and an unknown word
    // stops the build.
    if (x.is_integer()) return static_cast<int32_t>(x.as_integer());
    const std::string s = toml::get<std::string>(x);
    for (int i = 0; i < count; ++i)
        if (s == names[i]) return i;
    throw BuildError(fmt::format("{}: unknown {} \"{}\"", where, key, s));
}

TRect ReadRect(const toml::value& v, const std::string& where) {
    const auto a = toml::get<std::vector<int64_t>>(v);
    if (a.size() != 4) throw BuildError(where + ": a box is [left, top, right, bottom]");
    return {static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), static_cast<int32_t>(a[2]),
            static_cast<int32_t>(a[3])};
}

std::vector<int32_t> RectList(const TRect& r) {
    return {r.Left, r.Top, r.Right, r.Bottom};
}

TMask MaskFromPicture(const TBitmap32& pic, const TRect& box) {
    // The mask is written as a serialized record and loaded through TMask::LoadFromStream, so it
    // passes the same reading as a stored mask. The box goes in as left, right, bottom, top,
    // unlike the text order.
    CStream s;
    s.WriteInteger(kMaskVersion);
    s.WriteInteger(pic.Width());
    s.WriteInteger(pic.Height());
    s.WriteInteger(box.Left);
    s.WriteInteger(box.Right);
    s.WriteInteger(box.Bottom);
    s.WriteInteger(box.Top);
    for (int32_t y = 0; y < pic.Height(); ++y)
        for (int32_t x = 0; x < pic.Width(); ++x) s.WriteBoolean(pic.GetPixel(x, y).a > 0);
    s.SetPosition(0);
    TMask m;
    m.LoadFromStream(s);
    return m;
}

TBitmap32 MaskPicture(const TMask& m) {
    TBitmap32 pic(m.Width(), m.Height());
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x)
            if (m.Get(x, y)) pic.SetPixel(x, y, {255, 255, 255, 255});
    return pic;
}

// The mask settings that rebuild exactly the stored masks, if any.
std::optional<MaskSettings> InferSettings(const CSprite& spr) {
    // Without images there are no masks to match, so only the separate flag is kept.
    if (spr.i_bitmap.empty()) return MaskSettings{spr.i_sepmasks};
    const TRect stored = spr.i_mask.empty() ? TRect{} : spr.i_mask[0].Box();
    // The twelve kind and box-mode pairs are tried in order with tolerance 0, and the first whose
    // computed masks equal the stored ones wins. A nonzero tolerance is therefore never inferred.
    for (int32_t kind = 0; kind < 4; ++kind) {
        for (int32_t mode = 0; mode < 3; ++mode) {
            // Manual mode reuses the box of the first stored mask; the other modes compute their
            // own.
            MaskSettings s{spr.i_sepmasks, mode, mode == kBBoxManual ? stored : TRect{}, kind, 0};
            CSprite trial;
            trial.i_bitmap = spr.i_bitmap;
            trial.ComputeMask(s);
            if (trial.i_mask == spr.i_mask) return s;
        }
    }
    return std::nullopt;
}

class SpriteCodec : public ResourceCodec {
  public:
    CStream Build(const ResourceFiles& files) const override {
        const auto tomlPath = files.Path(".toml");
        const std::string where = tomlPath.string();
        const toml::value v = Toml_Parse(where);
        CSprite spr;
        const int64_t images = toml::find_or<int64_t>(v, "images", 0);
        // The count must lie in 0 .. 100000; subimages are read from STEM.0.png upward.
        if (images < 0 || images > 100000) throw BuildError(where + ": images out of range");
        for (int64_t i = 0; i < images; ++i) {
            const auto p = files.Path(fmt::format(".{}.png", i));
            TBitmap32 bm = Project_ReadPng(p);
            if (i > 0 && (bm.Width() != spr.i_bitmap[0].Width() || bm.Height() != spr.i_bitmap[0].Height()))
                throw BuildError(p.string() + ": every subimage must have the size of the first");
            spr.i_bitmap.push_back(std::move(bm));
        }
        const auto origin = toml::find_or<std::vector<int64_t>>(v, "origin", {0, 0});
        if (origin.size() != 2) throw BuildError(where + ": origin is [x, y]");
        spr.i_xorig = static_cast<int32_t>(origin[0]);
        spr.i_yorig = static_cast<int32_t>(origin[1]);
        // A missing mask table is read as an empty one, so every mask setting takes its default.
        const toml::value mask = v.contains("mask") ? toml::find(v, "mask") : toml::value(toml::table{});
        MaskSettings s;
        s.sepmasks = toml::find_or<bool>(mask, "separate", false);
        // Listed boxes mean the masks come from stored pictures, and the kind, mode, box and
        // tolerance keys are then ignored.
        if (mask.contains("boxes")) {
            BuildStoredMasks(files, mask, spr, s.sepmasks, where);
        } else {
            s.kind = NameIndex(mask, "kind", kKindNames, 4, kMaskPrecise, where);
            s.bbmode = NameIndex(mask, "bbox_mode", kModeNames, 3, kBBoxAutomatic, where);
            s.tolerance = static_cast<int32_t>(toml::find_or<int64_t>(mask, "tolerance", 0));
            if (mask.contains("bbox")) s.bbox = ReadRect(toml::find(mask, "bbox"), where);
            spr.ComputeMask(s);
        }
        const int32_t version = static_cast<int32_t>(toml::find_or<int64_t>(v, "version", kSpriteVersion));
        // Only the two known record versions are accepted; the reserved word, default 0, is passed
        // to SaveToStream for either one.
        if (version != kSpriteVersion && version != kSpriteVersionReserved)
            throw BuildError(where + ": version is 800 or 810");
        CStream record;
        spr.SaveToStream(record, version, static_cast<int32_t>(toml::find_or<int64_t>(v, "reserved", 0)));
        return record;
    }

    bool Dump(const ResourceFiles& files, CStream& record) const override {
        // The version word is peeked and the stream rewound so that LoadFromStream reads the
        // record from its start.
        const int32_t version = record.ReadInteger();
        record.SetPosition(0);
        CSprite spr;
        if (!spr.LoadFromStream(record) || record.Remaining() != 0) return false;
        int32_t reserved = 0;
        if (version == kSpriteVersionReserved) reserved = ReservedWord(record, spr);
        TomlOut t;
        if (files.numbered) t.Key("index", int64_t{files.index});
        // Version and reserved are written only for the non-default version, which matches Build's
        // defaults in the plain case.
        if (version != kSpriteVersion) {
            t.Key("version", int64_t{version});
            t.Key("reserved", int64_t{reserved});
        }
        t.Key("images", int64_t{spr.Count()});
        t.Key("origin", std::vector<int32_t>{spr.i_xorig, spr.i_yorig});
        // Subimage i goes to STEM.i.png, the names Build reads back in the same order.
        for (int32_t i = 0; i < spr.Count(); ++i) WritePng(files.Path(fmt::format(".{}.png", i)), spr.i_bitmap[i]);
        t.Table("mask");
        t.Key("separate", spr.i_sepmasks);
        // When some settings rebuild the masks exactly, they are written and the masks are
        // recomputed on build. Otherwise each mask is saved as a picture with its box.
        if (std::optional<MaskSettings> s = InferSettings(spr)) {
            t.Key("kind", kKindNames[s->kind]);
            t.Key("bbox_mode", kModeNames[s->bbmode]);
            if (s->bbmode == kBBoxManual) t.Key("bbox", RectList(s->bbox));
            t.Key("tolerance", int64_t{s->tolerance});
        } else {
            t.Comment("Masks as stored: STEM.mask.N.png (opaque = solid) with their boxes.");
            // The box list is built by hand and appended to the TomlOut text, each box as left,
            // top, right, bottom, the order ReadRect expects.
            std::string boxes = "boxes = [";
            for (size_t i = 0; i < spr.i_mask.size(); ++i) {
                const TRect& b = spr.i_mask[i].Box();
                boxes += fmt::format("{}[{}, {}, {}, {}]", i ? ", " : "", b.Left, b.Top, b.Right, b.Bottom);
                WritePng(files.Path(fmt::format(".mask.{}.png", i)), MaskPicture(spr.i_mask[i]));
            }
            Project_WriteText(files.Path(".toml"), t.Text() + boxes + "]\n");
            return Verify(files, record);
        }
        Project_WriteText(files.Path(".toml"), t.Text());
        return Verify(files, record);
    }

  private:
    static void BuildStoredMasks(const ResourceFiles& files, const toml::value& mask, CSprite& spr, bool sep,
                                 const std::string& where) {
        const auto& boxes = toml::find(mask, "boxes").as_array();
        // The box count follows the masks: one per subimage with separate masks, one shared box
        // otherwise, none without images. For example, three images with separate = false need
        // exactly one box.
        const size_t want = spr.i_bitmap.empty() ? 0 : (sep ? spr.i_bitmap.size() : 1);
        if (boxes.size() != want) throw BuildError(fmt::format("{}: mask boxes must number {}", where, want));
        spr.i_sepmasks = sep;
        spr.i_mask.clear();
        for (size_t i = 0; i < boxes.size(); ++i)
            spr.i_mask.push_back(
                MaskFromPicture(Project_ReadPng(files.Path(fmt::format(".mask.{}.png", i))), ReadRect(boxes[i], where)));
        // The bounding box is recomputed from the loaded masks.
        spr.ComputeBoundingBox();
    }

    // The reserved word of a version 810 record: the word after the images.
    static int32_t ReservedWord(const CStream& record, const CSprite& spr) {
        CStream s = record;
        // Reading starts at byte 16 and skips one bitmap per subimage by loading it, which leaves
        // the stream at the reserved word.
        s.SetPosition(16);
        for (const TBitmap32& bm : spr.i_bitmap) {
            TBitmap32 skip;
            skip.LoadFromStream(s);
            (void)bm;
        }
        return s.ReadInteger();
    }

    bool Verify(const ResourceFiles& files, const CStream& record) const {
        try {
            // Any exception during the rebuild, such as a missing file or a bad setting, makes the
            // dump count as failed.
            return Build(files).Data() == record.Data();
        } catch (const std::exception&) {
            return false;
        }
    }
};

class BackgroundCodec : public ResourceCodec {
  public:
    CStream Build(const ResourceFiles& files) const override {
        CBackground b;
        // A missing PNG builds a background with an empty bitmap.
        if (Files_Exists(files.Path(".png"))) b.i_bitmap = Project_ReadPng(files.Path(".png"));
        CStream record;
        b.SaveToStream(record);
        return record;
    }

    bool Dump(const ResourceFiles& files, CStream& record) const override {
        CBackground b;
        if (!b.LoadFromStream(record) || record.Remaining() != 0) return false;
        // An empty bitmap writes no PNG, which Build reads back as empty; the rebuild is then
        // compared byte for byte with the record.
        if (!b.i_bitmap.Empty()) WritePng(files.Path(".png"), b.i_bitmap);
        try {
            return Build(files).Data() == record.Data();
        } catch (const std::exception&) {
            return false;
        }
    }
};

}  // namespace

void Kinds_RegisterImages() {
    Project_RegisterCodec(ResourceKind::kSprite, std::make_unique<SpriteCodec>());
    Project_RegisterCodec(ResourceKind::kBackground, std::make_unique<BackgroundCodec>());
}

}  // namespace brindle::tools
