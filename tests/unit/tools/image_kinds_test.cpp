// Sprites and backgrounds through the project tools: dump writes PNGs and TOML, build gives the
// same records back.
#include <gtest/gtest.h>
#include <unistd.h>

#include "project.h"
#include "world/backgrounds.h"
#include "world/paths.h"
#include "world/sprites.h"

namespace brindle::tools {
namespace {

namespace fs = std::filesystem;

// Colours depend on x, y and seed; pixels where (x + y + seed) % 3 is 0 are left unset, e.g. for
// seed 1 the pixels (0, 2), (1, 1) and (2, 0).
TBitmap32 Picture(int32_t w, int32_t h, uint8_t seed) {
    TBitmap32 bm(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if ((x + y + seed) % 3) bm.SetPixel(x, y, {uint8_t(x * 20), uint8_t(y * 30), seed, uint8_t(100 + x)});
    return bm;
}

// The version and reserved value pass through to SaveToStream, and the stream is rewound.
CStream SpriteRecord(const CSprite& spr, int32_t version = kSpriteVersion, int32_t reserved = 0) {
    CStream s;
    spr.SaveToStream(s, version, reserved);
    s.SetPosition(0);
    return s;
}

TEST(ImageKinds, SpritesAndBackgroundsRoundTrip) {
    const fs::path root = fs::temp_directory_path() / ("brindle_img_" + std::to_string(::getpid()));
    fs::remove_all(root);
    GameFileContents c;
    c.data.roomOrder = {0};
    c.data.List(ResourceKind::kRoom).entries.emplace_back(ResourceEntry{"room0", CStream(std::vector<uint8_t>{9})});  // the room room_order names
    auto& sprites = c.data.List(ResourceKind::kSprite).entries;
    CSprite a;  // separate ellipse masks with a manual box
    a.i_bitmap = {Picture(6, 5, 1), Picture(6, 5, 2)};
    a.i_xorig = 3;
    a.i_yorig = -2;
    // Separate masks, a manual box from (1, 1) to (4, 3) and an ellipse shape; the dump must write
    // these settings into the TOML.
    a.ComputeMask({true, kBBoxManual, {1, 1, 4, 3}, kMaskEllipse, 0});
    sprites.emplace_back(ResourceEntry{"spr_a", SpriteRecord(a)});
    CSprite b = a;  // masks no setting reproduces: kept as pictures
    b.ComputeMask({false, kBBoxAutomatic, {}, kMaskPrecise, 0});
    // Flipping one pixel of a precise mask gives masks no setting reproduces, so they are dumped
    // as pictures.
    b.i_mask[0].Set(0, 0, !b.i_mask[0].Get(0, 0));
    sprites.emplace_back(ResourceEntry{"spr_b", SpriteRecord(b)});
    // An empty sprite saved with the reserved version and reserved value 5 must still round trip
    // without a .bin.
    sprites.emplace_back(ResourceEntry{"spr_c", SpriteRecord(CSprite(), kSpriteVersionReserved, 5)});
    CBackground back;
    back.i_bitmap = Picture(7, 3, 9);
    CStream br;
    back.SaveToStream(br);
    c.data.List(ResourceKind::kBackground).entries.emplace_back(ResourceEntry{"bg", br});
    // The second background is a default CBackground written inline.
    c.data.List(ResourceKind::kBackground).entries.emplace_back(ResourceEntry{"empty", [] {
        CStream s;
        CBackground().SaveToStream(s);
        return s;
    }()});

    CPath path;
    path.SetKind(1);
    path.AddPoint(0.1, -3, 100);
    // Values such as 0.1, 1e300 and 2.5e-7 check that the path's doubles survive the TOML text bit
    // for bit.
    path.AddPoint(1e300, 2.5e-7, 50);
    CStream pr;
    path.SaveToStream(pr);
    c.data.List(ResourceKind::kPath).entries.emplace_back(ResourceEntry{"pth", pr});

    Project_Save(c, root);
    EXPECT_TRUE(fs::exists(root / "paths" / "pth.toml"));
    EXPECT_FALSE(fs::exists(root / "paths" / "pth.bin"));
    EXPECT_TRUE(fs::exists(root / "sprites" / "spr_a.1.png"));
    EXPECT_FALSE(fs::exists(root / "sprites" / "spr_a.bin"));
    EXPECT_TRUE(fs::exists(root / "sprites" / "spr_b.mask.0.png"));
    EXPECT_FALSE(fs::exists(root / "sprites" / "spr_b.bin"));
    EXPECT_FALSE(fs::exists(root / "sprites" / "spr_c.bin"));
    EXPECT_TRUE(fs::exists(root / "backgrounds" / "bg.png"));
    EXPECT_FALSE(fs::exists(root / "backgrounds" / "bg.bin"));
    const std::string toml = Project_ReadText(root / "sprites" / "spr_a.toml");
    EXPECT_NE(toml.find("kind = \"ellipse\""), std::string::npos) << toml;
    EXPECT_NE(toml.find("bbox = [1, 1, 4, 3]"), std::string::npos) << toml;

    const GameFileContents back2 = Project_Load(root);
    // Each sprite, background and path must build back to the same bytes.
    for (ResourceKind k : {ResourceKind::kSprite, ResourceKind::kBackground, ResourceKind::kPath}) {
        const auto& want = c.data.List(k).entries;
        const auto& got = back2.data.List(k).entries;
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_TRUE(got[i]);
            EXPECT_EQ(got[i]->record.Data(), want[i]->record.Data()) << i;
        }
    }
    // A subimage of the wrong size is refused with the file named.
    fs::copy_file(root / "backgrounds" / "bg.png", root / "sprites" / "spr_a.1.png",
                  fs::copy_options::overwrite_existing);
    // The 7x3 background picture now stands in for a 6x5 subimage, so loading must throw
    // BuildError naming spr_a.1.png.
    try {
        Project_Load(root);
        ADD_FAILURE() << "accepted";
    } catch (const BuildError& e) {
        EXPECT_NE(std::string(e.what()).find("spr_a.1.png"), std::string::npos) << e.what();
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace brindle::tools
