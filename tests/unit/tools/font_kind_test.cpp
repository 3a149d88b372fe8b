// Fonts through the project tools: a stored font dumps to TOML and a PNG atlas and builds back
// to the same record; a font named by its face is rendered at build time; bad files are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include "graphics/font.h"
#include "project.h"

namespace brindle::tools {
namespace {

namespace fs = std::filesystem;

// Saves r and rewinds, so the record reads from its first byte.
CStream Record(const FontRecord& r) {
    CStream s;
    r.SaveToStream(s);
    s.SetPosition(0);
    return s;
}

class FontKind : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory joins the process id and the test name, so each test in the fixture gets
        // its own tree; SetUp clears any leftover and TearDown removes it.
        root_ = fs::temp_directory_path() / ("brindle_font_" + std::to_string(::getpid()) +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(FontKind, StoredFontsRoundTrip) {
    GameFileContents c;
    c.data.roomOrder = {0};
    c.data.List(ResourceKind::kRoom).entries.emplace_back(ResourceEntry{"room0", CStream(std::vector<uint8_t>{9})});  // the room room_order names
    auto& fonts = c.data.List(ResourceKind::kFont).entries;
    FontRecord a;
    a.name = "Caf\xE9";  // not UTF-8
    a.size = 9;
    a.italic = true;
    // 33 sits in the low 16 bits, 204 in bits 16 to 23 and 2 from bit 24; the dump checks below
    // expect charset = 204 and antialias = 1 from this value.
    a.first = 33u | (204u << 16) | (2u << 24);
    a.last = 200;
    // Six values per glyph; the dump writes them after the character index, as [65, 0, 0, 3, 2, 4,
    // -1].
    a.glyphs[65] = {0, 0, 3, 2, 4, -1};
    a.glyphs[250] = {1, 1, 1, 1, 7, 0};  // outside the range, still kept
    // bw * bh = 3 * 2 = 6, the number of atlas bytes; the extra font below has 7 and is dumped
    // raw.
    a.bw = 3;
    a.bh = 2;
    a.atlas = {0, 64, 255, 1, 2, 3};
    fonts.emplace_back(ResourceEntry{"fnt_a", Record(a)});
    // An empty slot must still be empty after the round trip.
    fonts.emplace_back();
    fonts.emplace_back(ResourceEntry{"fnt_empty", Record(FontRecord{})});
    FontRecord extra = a;  // an atlas block longer than the atlas: kept raw
    extra.atlas.push_back(9);
    fonts.emplace_back(ResourceEntry{"fnt_extra", Record(extra)});

    Project_Save(c, root_);
    EXPECT_TRUE(fs::exists(root_ / "fonts" / "fnt_a.toml"));
    EXPECT_TRUE(fs::exists(root_ / "fonts" / "fnt_a.png"));
    EXPECT_FALSE(fs::exists(root_ / "fonts" / "fnt_a.bin"));
    // The default font is dumped as text too, with no .bin.
    EXPECT_FALSE(fs::exists(root_ / "fonts" / "fnt_empty.bin"));
    EXPECT_TRUE(fs::exists(root_ / "fonts" / "fnt_extra.bin"));
    const std::string toml = Project_ReadText(root_ / "fonts" / "fnt_a.toml");
    EXPECT_NE(toml.find("charset = 204"), std::string::npos) << toml;
    EXPECT_NE(toml.find("antialias = 1"), std::string::npos) << toml;
    EXPECT_NE(toml.find("[65, 0, 0, 3, 2, 4, -1]"), std::string::npos) << toml;

    const GameFileContents back = Project_Load(root_);
    const auto& got = back.data.List(ResourceKind::kFont).entries;
    // Same length, same empty slots and the same bytes for each stored font.
    ASSERT_EQ(got.size(), fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) {
        ASSERT_EQ(got[i].has_value(), fonts[i].has_value()) << i;
        if (fonts[i]) {
            EXPECT_EQ(got[i]->record.Data(), fonts[i]->record.Data()) << i;
        }
    }
}

TEST_F(FontKind, FacesAreRenderedAtBuildTime) {
    fs::create_directories(root_ / "fonts");
    // A minimal project: a game id, one room and a font index naming one file.
    Project_WriteText(root_ / "game.toml", "[game]\nid = 1\n");
    fs::create_directories(root_ / "rooms");
    Project_WriteText(root_ / "rooms" / "room0.json", "{}");
    Project_WriteText(root_ / "fonts" / "index.toml",
                      "count = 1\n[[resource]]\nindex = 0\nname = \"fnt_sys\"\nfile = \"fnt_sys\"\n");
    // The font gives a face, a size, bold and the range '0' to '9' but no glyphs or atlas, so
    // loading must render it.
    Project_WriteText(root_ / "fonts" / "fnt_sys.toml",
                      "font = \"DejaVu Sans\"\nsize = 14\nbold = true\nfirst = 48\nlast = 57\n");
    const GameFileContents built = Project_Load(root_);
    const auto& e = built.data.List(ResourceKind::kFont).entries;
    ASSERT_EQ(e.size(), 1u);
    CStream s(e[0]->record.Bytes());
    CFont f;
    ASSERT_TRUE(f.LoadFromStream(s));
    EXPECT_EQ(f.s_name, "DejaVu Sans");
    EXPECT_TRUE(f.s_bold);
    EXPECT_EQ(f.s_first, 48);
    // Rendering must give a height above 10, a positive shift for '0' and a non-empty atlas.
    EXPECT_GT(f.s_FontHeight, 10);
    EXPECT_GT(f.s_shift['0'], 0);
    EXPECT_GT(f.s_bw * f.s_bh, 0);

    // Dumped, the rendered font is stored data and builds to the same record.
    Project_Save(built, root_ / "again");
    // The rendered font now dumps as stored data with an atlas picture.
    EXPECT_TRUE(fs::exists(root_ / "again" / "fonts" / "fnt_sys.png"));
    const GameFileContents rebuilt = Project_Load(root_ / "again");
    EXPECT_EQ(rebuilt.data.List(ResourceKind::kFont).entries[0]->record.Data(), e[0]->record.Data());
}

TEST_F(FontKind, BadFontFilesAreRefused) {
    fs::create_directories(root_ / "fonts");
    Project_WriteText(root_ / "game.toml", "[game]\nid = 1\n");
    fs::create_directories(root_ / "rooms");
    Project_WriteText(root_ / "rooms" / "room0.json", "{}");
    Project_WriteText(root_ / "fonts" / "index.toml",
                      "count = 1\n[[resource]]\nindex = 0\nname = \"f\"\nfile = \"f\"\n");
    // Each text has a glyph row of the wrong shape, a character past 255, a missing or pictureless
    // atlas, or a first or charset out of range.
    const char* bad[] = {
        "glyphs = [[300, 0, 0, 1, 1, 1, 0]]\natlas = [1, 1]\n",
        "glyphs = [[65, 0, 0]]\natlas = [0, 0]\n",
        "glyphs = []\n",
        "glyphs = []\natlas = [2, 2]\n",  // the atlas picture is missing
        "first = 70000\n",
        "charset = 300\n",
    };
    // Each text in turn replaces f.toml; loading must throw with a message naming the file, and a
    // load that returns counts as a failure.
    for (const char* text : bad) {
        Project_WriteText(root_ / "fonts" / "f.toml", text);
        try {
            Project_Load(root_);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("f."), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace brindle::tools
