// The resource functions: sprites and backgrounds from image files and back to files, the failure
// results and messages of missing resources and bad files, and the object and room templates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../library_fixture.h"
#include "stream/png.h"
#include "world/image_files.h"
#include "world/retired.h"

namespace brindle::test {
namespace {

namespace fs = std::filesystem;

// Fixture for the resource tests: each test gets a fresh folder holding strip.png, keeps the
// bitmap it was written from in picture for exact comparisons, and loses the folder when the test
// ends.
class Resources : public LibraryTest {
  protected:
    Resources() {
        // The process id in the folder name keeps test processes running at the same time from
        // sharing or deleting each other's files.
        dir = fs::temp_directory_path() / ("brindle_resources_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // A 4 × 2 strip of two 2 × 2 subimages: red, green / blue, half-transparent white.
        TBitmap32 bm(4, 2);
        // TColor32 lists channels as blue, green, red, alpha: the pixel set to {255, 0, 0, 255} at
        // x 2 reads back from PNG as RGBA 0, 0, 255, 255 in the first test.
        for (int32_t y = 0; y < 2; ++y) {
            bm.SetPixel(0, y, {0, 0, 255, 255});
            bm.SetPixel(1, y, {0, 255, 0, 255});
            bm.SetPixel(2, y, {255, 0, 0, 255});
            bm.SetPixel(3, y, {255, 255, 255, 128});
        }
        // The copy is taken before saving, so later comparisons are against the pixels as built,
        // not as read back.
        picture = bm;
        // A failed write only marks the test as failed; the test body still runs and its
        // sprite_add calls then get the failure result.
        EXPECT_TRUE(bm.SaveToImageFile(File("strip.png")));
    }
    ~Resources() override {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string File(const char* name) const { return (dir / name).string(); }
    // Hands the full path to S, so every file a test names lands in the per-process folder.
    RValue F(const char* name) const { return S(File(name).c_str()); }

    // Reads the whole file as raw bytes so a test can check the format signature whatever the file
    // extension claims.
    std::vector<uint8_t> Bytes(const char* name) const {
        std::ifstream in(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    TBitmap32 picture;
};

TEST_F(Resources, SpriteFromPngSavedBackPixelForPixel) {
    // Asking for 2 subimages splits the 4-pixel-wide strip into two 2 × 2 frames; the first sprite
    // in an empty world gets index 0, and the name is built from that index.
    const double spr = Real("sprite_add", {F("strip.png"), R(2), R(0), R(0), R(1), R(1)});
    ASSERT_EQ(spr, 0);
    EXPECT_EQ(Str("sprite_get_name", {R(spr)}), "__newsprite0");
    EXPECT_EQ(Real("sprite_get_number", {R(spr)}), 2);
    EXPECT_EQ(Real("sprite_get_width", {R(spr)}), 2);
    // The x offset of 1 comes from the trailing arguments, which the SetOffset test shows are
    // rounded into the stored origin.
    EXPECT_EQ(Real("sprite_get_xoffset", {R(spr)}), 1);

    // The upper-case .PNG extension still gives PNG data, which the read below needs.
    Call("sprite_save", {R(spr), R(1), F("one.PNG")});
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(Png_Read(File("one.PNG"), w, h, rgba));
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    // The first 8 bytes are row 0 of subimage 1, the strip's columns 2 and 3: opaque blue, then
    // white at alpha 128.
    EXPECT_EQ((std::vector<uint8_t>(rgba.begin(), rgba.begin() + 8)),
              (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 128}));

    // The strip is PNG data whatever the name says, and equals the file it came from.
    Call("sprite_save_strip", {R(spr), F("strip.bmp")});
    std::optional<TBitmap32> back = Image_LoadFile(File("strip.bmp"));
    // Byte 1 of a PNG file is 'P' from its fixed signature, so the .bmp name did not change the
    // format.
    EXPECT_EQ(Bytes("strip.bmp")[1], 'P');
    ASSERT_TRUE(back);
    // Saving the whole strip joins the frames side by side again, giving back the 4 × 2 bitmap the
    // fixture built.
    EXPECT_EQ(*back, picture);

    // Another extension writes a bitmap file, which reads back to the same subimage.
    Call("sprite_save", {R(spr), R(0), F("zero.bmp")});
    // A BMP file starts with 'B', so an extension other than .png picks the bitmap writer.
    EXPECT_EQ(Bytes("zero.bmp")[0], 'B');
    std::optional<TBitmap32> bmp = Image_LoadFile(File("zero.bmp"));
    ASSERT_TRUE(bmp);
    // The reloaded file is compared with the stored bitmap of subimage 0, not with the fixture
    // picture.
    EXPECT_EQ(*bmp, *game.world.sprites.Data(0)->GetBitmap(0));
    // No call above reported a message.
    EXPECT_EQ(errors, "");
}

// Saving writes nothing, quietly, for a subimage outside the sprite, an empty image or a folder
// that does not exist.
TEST_F(Resources, SavesThatCannotWriteAreIgnored) {
    ASSERT_EQ(Real("sprite_add", {F("strip.png"), R(2), R(0), R(0), R(0), R(0)}), 0);
    // With no screen the capture is empty, so sprite 1 has an empty image to try saving.
    ASSERT_EQ(Real("sprite_create_from_screen", {R(0), R(0), R(4), R(4), R(0), R(0), R(0), R(0)}), 1);
    // A 0 × 0 color background gives an empty bitmap for background_save.
    ASSERT_EQ(Real("background_create_color", {R(0), R(0), R(0)}), 0);
    // Sprite 0 has subimages 0 and 1 only, so 2 and -1 both fall outside.
    Call("sprite_save", {R(0), R(2), F("past_end.png")});
    Call("sprite_save", {R(0), R(-1), F("before_start.png")});
    Call("sprite_save", {R(1), R(0), F("empty.png")});
    Call("sprite_save_strip", {R(1), F("empty_strip.png")});
    Call("background_save", {R(0), F("empty_back.png")});
    Call("sprite_save", {R(0), R(0), F("no/such/folder.png")});
    EXPECT_EQ(errors, "");
    size_t files = 0;
    // Each entry other than the fixture's own strip.png adds one (the bool counts as 0 or 1), so
    // any file written by the saves above fails the check.
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.path().filename() != "strip.png";
    EXPECT_EQ(files, 0u);
}

TEST_F(Resources, BadImageFilesGiveTheFailureResult) {
    // A text file with a .png name, which the image reader must reject.
    std::ofstream(File("junk.png")) << "not a picture";
    {
        // A sparse file far above the size limit costs no disk.
        std::ofstream big(File("huge.png"));
    }
    // One byte over kImageFileMaxBytes is enough to cross the limit.
    fs::resize_file(File("huge.png"), kImageFileMaxBytes + 1);
    // The empty name passes the folder itself, with a trailing separator, since joining an empty
    // path onto a folder adds only the separator.
    const char* bad[] = {"missing.png", "junk.png", "huge.png", ""};
    for (const char* name : bad) {
        // Tags each failure with the file name, as all four loaders share one loop.
        SCOPED_TRACE(name);
        // All four loaders must give -1 for each bad name.
        EXPECT_EQ(Real("sprite_add", {F(name), R(1), R(0), R(0), R(0), R(0)}), -1);
        EXPECT_EQ(Real("sprite_add_sprite", {F(name)}), -1);
        EXPECT_EQ(Real("background_add", {F(name), R(0), R(0)}), -1);
        EXPECT_EQ(Real("background_add_background", {F(name)}), -1);
    }
    // A folder and an endless device read as missing files.
    EXPECT_EQ(Real("sprite_add", {S(dir.string().c_str()), R(1), R(0), R(0), R(0), R(0)}), -1);
    EXPECT_EQ(Real("background_add", {S("/dev/zero"), R(0), R(0)}), -1);
    // Billions of empty subimages are refused rather than made.
    EXPECT_EQ(Real("sprite_add", {F("strip.png"), R(2e9), R(0), R(0), R(0), R(0)}), -1);
    // No failed load may take an index: both lists are still empty.
    EXPECT_EQ(game.world.sprites.Count(), 0);
    EXPECT_EQ(game.world.backgrounds.Count(), 0);
    EXPECT_EQ(errors, "");

    // A failed replace keeps the old images.
    ASSERT_EQ(Real("sprite_add", {F("strip.png"), R(2), R(0), R(0), R(0), R(0)}), 0);
    // The replace returns 0 for the bad file, and the old sprite keeps its two subimages.
    EXPECT_EQ(Real("sprite_replace", {R(0), F("junk.png"), R(1), R(0), R(0), R(0), R(0)}), 0);
    EXPECT_EQ(Real("sprite_get_number", {R(0)}), 2);
}

// Missing indices: -1 for numbers, "<undefined>" for names, "" for texts, no message.
TEST_F(Resources, MissingResourcesReadQuietly) {
    // Each row gives a call, its arguments and its result with nothing loaded; object_get_parent
    // with 1e12 checks that a huge index is not used before the range check.
    const RealCase reals[] = {
        {"sprite_exists", {R(0)}, 0},          {"sprite_get_width", {R(-1)}, -1},
        {"sprite_get_number", {R(5)}, -1},     {"sprite_get_bbox_bottom", {R(5)}, -1},
        {"background_exists", {R(0)}, 0},      {"background_get_height", {R(3)}, -1},
        {"object_exists", {R(0)}, 0},          {"object_get_depth", {R(0)}, -1},
        {"object_get_parent", {R(1e12)}, -1},  {"object_is_ancestor", {R(7), R(0)}, -1},
        {"room_exists", {R(0)}, 0},            {"script_exists", {R(0)}, 0},
        {"room_instance_add", {R(0), R(1), R(2), R(0)}, -1},
        {"sprite_set_cache_size", {R(0), R(9)}, 0},
    };
    for (const RealCase& c : reals) {
        EXPECT_EQ(Real(c.name, c.args), c.expect) << c.name;
        // Checked after each call, so a message from any single row is caught on its own line.
        EXPECT_EQ(errors, "") << c.name;
    }
    const StrCase strs[] = {
        {"sprite_get_name", {R(0)}, "<undefined>"}, {"background_name", {R(2)}, "<undefined>"},
        {"object_get_name", {R(0)}, "<undefined>"}, {"room_name", {R(-3)}, "<undefined>"},
        {"script_get_name", {R(0)}, "<undefined>"}, {"script_get_text", {R(0)}, ""},
    };
    // Only the returned strings are checked here; errors is not looked at for these calls.
    for (const StrCase& c : strs) EXPECT_EQ(Str(c.name, c.args), c.expect) << c.name;
}

// Missing resources for the functions that complain: the message and the failure result.
TEST_F(Resources, MissingResourcesReportTheirMessage) {
    struct Case {
        const char* name;
        std::initializer_list<RValue> args;
        const char* message;
        double result;
    };
    // Most rows use the missing index 4; some pass the existing 0 with a bad second value instead,
    // such as merging from sprite 4, an empty file name or a missing background for a tile.
    const Case cases[] = {
        {"sprite_replace", {R(4), S("a.png"), R(1), R(0), R(0), R(0), R(0)}, "Trying to replace non-existing sprite.", 0},
        {"sprite_replace_sprite", {R(4), S("a")}, "Trying to replace non-existing sprite.", 0},
        {"sprite_delete", {R(4)}, "Trying to delete non-existing sprite.", 0},
        {"sprite_duplicate", {R(4)}, "Trying to duplicate non-existing sprite.", -1},
        {"sprite_assign", {R(4), R(0)}, "Error assigning a sprite.", 0},
        {"sprite_merge", {R(4), R(0)}, "Trying to merge to non-existing sprite.", 0},
        {"sprite_merge", {R(0), R(4)}, "Trying to merge from non-existing sprite.", 0},
        {"sprite_add_from_screen", {R(4), R(0), R(0), R(9), R(9), R(0), R(0)}, "Trying to add to non-existing sprite.", 0},
        {"sprite_add_from_surface", {R(4), R(0), R(0), R(0), R(9), R(9), R(0), R(0)}, "Trying to add to non-existing sprite.", 0},
        {"sprite_save", {R(4), R(0), S("a.png")}, "Trying to save non-existing sprite bitmap.", 0},
        {"sprite_save", {R(0), R(0), S("")}, "Trying to save sprite bitmap to empty image file name.", 0},
        {"sprite_save_strip", {R(0), S("")}, "Trying to save sprite bitmap to empty image file name.", 0},
        {"sprite_collision_mask", {R(4), R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(0)},
         "Trying to set collision mode for non-existing sprite.", 0},
        {"background_replace", {R(4), S("a.png"), R(0), R(0)}, "Trying to replace non-existing background.", 0},
        {"background_replace_background", {R(4), S("a")}, "Trying to replace non-existing background.", 0},
        {"background_delete", {R(4)}, "Trying to delete non-existing background.", 0},
        {"background_duplicate", {R(4)}, "Trying to duplicate non-existing background.", -1},
        {"background_assign", {R(4), R(0)}, "Error assigning a background.", 0},
        {"background_save", {R(4), S("a.png")}, "Trying to save non-existing background bitmap.", 0},
        {"background_save", {R(0), S("")}, "Trying to save background bitmap to empty image file name.", 0},
        {"object_delete", {R(4)}, "Trying to delete non-existing object.", 0},
        {"object_set_parent", {R(0), R(4)}, "Setting a non-existing parent.", 0},
        {"room_duplicate", {R(4)}, "Trying to duplicate non-existing room.", -1},
        {"room_assign", {R(4), R(0)}, "Error assigning a room.", 0},
        {"room_tile_add", {R(4), R(4), R(0), R(0), R(1), R(1), R(0), R(0), R(0)}, "Background does not exist.", -1},
        {"room_tile_add_ext", {R(0), R(4), R(0), R(0), R(1), R(1), R(0), R(0), R(0), R(1), R(1), R(1)},
         "Background does not exist.", 0},
    };
    // Sprite, background, object and room 0 exist; index 4 does not.
    ASSERT_EQ(Real("sprite_add", {F("strip.png"), R(2), R(0), R(0), R(0), R(0)}), 0);
    // Background 0 is 4 × 4 so the tile rows that pass background 0 find a real one.
    ASSERT_EQ(Real("background_create_color", {R(4), R(4), R(255)}), 0);
    ASSERT_EQ(Real("object_add", {}), 0);
    ASSERT_EQ(Real("room_add", {}), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(Real(c.name, c.args), c.result) << c.name;
        // The message only has to appear somewhere in errors, not match it exactly.
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
    }
    // A missing room with an existing background fails quietly.
    EXPECT_EQ(Real("room_tile_add", {R(4), R(0), R(0), R(0), R(1), R(1), R(0), R(0), R(0)}), -1);
    EXPECT_EQ(errors, "");
}

TEST_F(Resources, DuplicateAssignMergeAndDelete) {
    ASSERT_EQ(Real("sprite_add", {F("strip.png"), R(2), R(0), R(0), R(0), R(0)}), 0);
    // Loading the strip as 1 subimage gives sprite 1 a single frame the full 4 × 2 size.
    ASSERT_EQ(Real("sprite_add", {F("strip.png"), R(1), R(0), R(0), R(0), R(0)}), 1);
    EXPECT_EQ(Real("sprite_duplicate", {R(0)}), 2);
    EXPECT_EQ(Str("sprite_get_name", {R(2)}), "__newsprite2");
    Call("sprite_merge", {R(2), R(1)});  // the 4 × 2 image is stretched to 2 × 2
    // Sprite 2 had 2 frames from sprite 0 and gains 1 from sprite 1, giving 3; the duplicate's
    // source stays at 2.
    EXPECT_EQ(Real("sprite_get_number", {R(2)}), 3);
    EXPECT_EQ(Real("sprite_get_number", {R(0)}), 2);
    EXPECT_EQ(Real("sprite_assign", {R(0), R(1)}), 1);
    // Assign copies sprite 1 into 0, so its width becomes 4.
    EXPECT_EQ(Real("sprite_get_width", {R(0)}), 4);
    EXPECT_EQ(Real("sprite_delete", {R(0)}), 1);
    EXPECT_EQ(Real("sprite_exists", {R(0)}), 0);
    // Indices are never used again; an assign fills the empty slot.
    EXPECT_EQ(Real("sprite_duplicate", {R(1)}), 3);
    // Assigning into the deleted index 0 fills that slot again with sprite 2's 3 frames.
    EXPECT_EQ(Real("sprite_assign", {R(0), R(2)}), 1);
    EXPECT_EQ(Real("sprite_get_number", {R(0)}), 3);

    // An empty capture (no screen here) still makes a sprite, with one empty subimage.
    EXPECT_EQ(Real("sprite_create_from_surface", {R(0), R(0), R(0), R(8), R(8), R(0), R(0), R(0), R(0)}), 4);
    EXPECT_EQ(Real("sprite_get_number", {R(4)}), 1);
    // Backgrounds have their own index space, so the first one is 0 even after five sprites.
    EXPECT_EQ(Real("background_create_from_screen", {R(0), R(0), R(8), R(8), R(0), R(0)}), 0);
    EXPECT_EQ(Real("background_get_width", {R(0)}), 0);
    EXPECT_EQ(errors, "");
}

TEST_F(Resources, BackgroundsMadeInGame) {
    // A 10 × 3 gradient from the color stored as red to the one stored as blue, with kind 0.
    ASSERT_EQ(Real("background_create_gradient", {R(10), R(3), R(0x0000FF), R(0xFF0000), R(0)}), 0);
    const CBackground* b = game.world.backgrounds.Data(0);
    EXPECT_EQ(b->i_bitmap.GetPixel(0, 0), (TColor32{0, 0, 255, 255}));
    // At x 5 of width 10 both ends weigh half, so blue and red are each 128 and row 2 matches row
    // 0.
    EXPECT_EQ(b->i_bitmap.GetPixel(5, 2), (TColor32{128, 0, 128, 255}));
    // Absurd sizes give an empty background instead of gigabytes.
    EXPECT_EQ(Real("background_create_color", {R(1e6), R(1e6), R(0)}), 1);
    EXPECT_EQ(Real("background_get_width", {R(1)}), 0);
    EXPECT_EQ(Real("background_create_gradient", {R(1e6), R(1e6), R(0), R(0), R(3)}), 2);
    EXPECT_EQ(Real("background_duplicate", {R(0)}), 3);
    EXPECT_EQ(Str("background_get_name", {R(3)}), "__newbackground3");
    Call("background_save", {R(3), F("back.png")});
    std::optional<TBitmap32> back = Image_LoadFile(File("back.png"));
    ASSERT_TRUE(back);
    // b points at background 0, and the duplicate saved from it must write the same pixels.
    EXPECT_EQ(*back, b->i_bitmap);
    // Loading the saved file makes index 4 with the gradient's width of 10.
    EXPECT_EQ(Real("background_add", {F("back.png"), R(0), R(0)}), 4);
    EXPECT_EQ(Real("background_get_width", {R(4)}), 10);
}

TEST_F(Resources, SecureModeSavesOnlyInTheCurrentFolder) {
    ASSERT_EQ(Real("background_create_color", {R(2), R(2), R(0)}), 0);
    // The test folder is an absolute path under the system temp folder, which secure mode is
    // expected to treat as outside the folder it allows.
    game.secureMode = true;
    Call("background_save", {R(0), F("secure.png")});
    EXPECT_FALSE(fs::exists(File("secure.png")));
}

TEST_F(Resources, ObjectParentsAndEvents) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Real("object_add", {}), i);
    EXPECT_EQ(Str("object_get_name", {R(2)}), "__newobject2");
    // Builds the chain 2 → 1 → 0.
    Call("object_set_parent", {R(1), R(0)});
    Call("object_set_parent", {R(2), R(1)});
    EXPECT_EQ(Real("object_is_ancestor", {R(2), R(0)}), 1);
    // An object is not its own ancestor.
    EXPECT_EQ(Real("object_is_ancestor", {R(0), R(0)}), 0);
    // Cycles are refused and change nothing.
    Call("object_set_parent", {R(0), R(2)});
    EXPECT_NE(errors.find("Creating a cycle in the parent relation."), std::string::npos);
    // A parent equal to the object itself is also a cycle.
    Call("object_set_parent", {R(1), R(1)});
    EXPECT_NE(errors.find("Creating a cycle in the parent relation."), std::string::npos);
    EXPECT_EQ(Real("object_get_parent", {R(0)}), -1);
    EXPECT_EQ(Real("object_get_parent", {R(1)}), 0);

    // Events added to the parent reach the children's per-event lists.
    Call("object_event_add", {R(0), R(3), R(0), S("x = 1")});
    EXPECT_EQ(game.world.object_lists.Get(3, 0), (std::vector<int32_t>{0, 1, 2}));
    // A parent of -1 unlinks 2, and the list for event 3, 0 drops it.
    Call("object_set_parent", {R(2), R(-1)});
    EXPECT_EQ(game.world.object_lists.Get(3, 0), (std::vector<int32_t>{0, 1}));
    // Clearing the parent's event empties the list for the children too.
    Call("object_event_clear", {R(0), R(3), R(0)});
    EXPECT_TRUE(game.world.object_lists.Get(3, 0).empty());
    // Nothing for a type or number out of range, nor for billions of slots.
    Call("object_event_add", {R(0), R(12), R(0), S("")});
    Call("object_event_add", {R(0), R(7), R(2e9), S("")});
    // Type 12 is out of range and number 2e9 must not grow the table to that size, so type 7 holds
    // at most one entry.
    EXPECT_LE(game.world.objects.Data(0)->o_events[7].size(), 1u);

    Call("object_set_depth", {R(1), R(-2.5)});
    Call("object_set_visible", {R(1), R(0.4)});
    // -2.5 rounds half to even to -2, and visibility 0.4 is under the 0.5 flag threshold.
    EXPECT_EQ(Real("object_get_depth", {R(1)}), -2);
    EXPECT_EQ(Real("object_get_visible", {R(1)}), 0);
    EXPECT_EQ(Real("object_delete", {R(1)}), 1);
    EXPECT_EQ(Real("object_exists", {R(1)}), 0);
    // The deleted object is kept on the retired list until World_FreeRetired releases it.
    EXPECT_GT(World_RetiredCount(game), 0u);
    World_FreeRetired(game);
    EXPECT_EQ(World_RetiredCount(game), 0u);
}

TEST_F(Resources, RoomTemplates) {
    ASSERT_EQ(Real("room_add", {}), 0);
    ASSERT_EQ(Real("background_create_color", {R(8), R(8), R(0)}), 0);
    CRoomRecord& room = *game.world.rooms.Data(0);
    // Angle is not one of room_set_view's arguments, so a value set beforehand must survive the
    // call.
    room.r_view[2].angle = 30;
    Call("room_set_view", {R(0), R(2), R(1), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(9), R(10), R(11),
                           R(12), R(13)});
    EXPECT_TRUE(room.r_view[2].visible);
    EXPECT_EQ(room.r_view[2].xview, 1);
    // The view's fields take the values 1 to 13 in order, so xview is the first and index the
    // last.
    EXPECT_EQ(room.r_view[2].index, 13);
    EXPECT_EQ(room.r_view[2].angle, 30);
    // Index 8 is past the background slots and nothing becomes visible.
    Call("room_set_background", {R(0), R(8), R(1), R(1), R(0), R(0), R(0), R(0), R(0), R(0), R(0), R(1)});
    for (const CBack& b : room.r_background) EXPECT_FALSE(b.visible);
    Call("room_set_background", {R(0), R(7), R(1), R(0), R(0), R(2.5), R(0), R(0), R(1), R(0.5), R(0), R(0.5)});
    // The background x keeps its fraction, unlike the integer setters.
    EXPECT_EQ(room.r_background[7].x, 2.5);
    EXPECT_EQ(room.r_background[7].alpha, 0.5);
    EXPECT_FALSE(room.r_background[7].htiled);

    game.world.last_instance_id = 100050;
    // Instance ids continue from last_instance_id, so 100050 leads to 100051 and then 100052; the
    // fractional x is accepted.
    EXPECT_EQ(Real("room_instance_add", {R(0), R(1.5), R(2), R(0)}), 100051);
    EXPECT_EQ(Real("room_instance_add", {R(0), R(1), R(2), R(0)}), 100052);
    const double tile = Real("room_tile_add_ext", {R(0), R(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7.5), R(2),
                                                   R(3), R(0.25)});
    EXPECT_EQ(tile, game.world.last_tile_id);
    ASSERT_EQ(room.r_tiles.size(), 1u);
    // Tile depth and alpha keep their fractions.
    EXPECT_EQ(room.r_tiles[0].depth, 7.5);
    EXPECT_EQ(room.r_tiles[0].alpha, 0.25);

    EXPECT_EQ(Real("room_duplicate", {R(0)}), 1);
    EXPECT_EQ(Str("room_get_name", {R(1)}), "__newroom1");
    Call("room_instance_clear", {R(0)});
    Call("room_tile_clear", {R(0)});
    EXPECT_TRUE(room.r_instances.empty());
    // The duplicate holds its own copy of the instances, so clearing room 0 leaves room 1's two.
    EXPECT_EQ(game.world.rooms.Data(1)->r_instances.size(), 2u);
    EXPECT_EQ(Real("room_assign", {R(0), R(1)}), 1);
    // Assign copies room 1's content back into 0, including its tile, but the name stays
    // __newroom0.
    EXPECT_EQ(game.world.rooms.Data(0)->r_tiles.size(), 1u);
    EXPECT_EQ(Str("room_get_name", {R(0)}), "__newroom0");
}

// Setters write the template's field (flags at 0.5 or more, integers rounded half to even); on a
// missing resource they do nothing and say nothing.
TEST_F(Resources, SettersWriteTemplatesAndIgnoreMissingOnes) {
    ASSERT_EQ(Real("object_add", {}), 0);
    ASSERT_EQ(Real("room_add", {}), 0);
    struct Case {
        const char* name;
        double value;
        const char* getter;  // object getter, or null for a room field checked below
        double expect;
    };
    // Half-way values show the rounding: 2.5 to 2 and 3.5 to 4, a flag at 0.5 is set and one at
    // 0.49 is not.
    const Case objectCases[] = {
        {"object_set_sprite", 2.5, "object_get_sprite", 2},  {"object_set_mask", 3.5, "object_get_mask", 4},
        {"object_set_solid", 0.5, "object_get_solid", 1},    {"object_set_persistent", 0.49, "object_get_persistent", 0},
        {"object_set_depth", -7, "object_get_depth", -7},    {"object_set_visible", 1, "object_get_visible", 1},
    };
    for (const Case& c : objectCases) {
        Call(c.name, {R(0), R(c.value)});
        EXPECT_EQ(Real(c.getter, {R(0)}), c.expect) << c.name;
        // Index 9 is missing; the setter must neither change object 0 nor report.
        Call(c.name, {R(9), R(c.value)});
        EXPECT_EQ(errors, "") << c.name;
    }
    const char* roomSetters[] = {"room_set_width", "room_set_height", "room_set_persistent", "room_set_view_enabled"};
    for (const char* name : roomSetters) {
        // 300.5 rounds half to even to 300 for width and height and sets both flags.
        Call(name, {R(0), R(300.5)});
        Call(name, {R(9), R(1)});
        EXPECT_EQ(errors, "") << name;
    }
    Call("room_set_caption", {R(0), S("Level")});
    Call("room_set_code", {R(0), S("x = 1")});
    Call("room_set_background_color", {R(0), R(255), R(0)});
    const CRoomRecord& room = *game.world.rooms.Data(0);
    EXPECT_EQ(room.r_width, 300);
    EXPECT_EQ(room.r_height, 300);
    EXPECT_TRUE(room.r_persistent);
    EXPECT_TRUE(room.r_enableviews);
    EXPECT_EQ(room.r_caption, "Level");
    EXPECT_EQ(room.r_code, "x = 1");
    EXPECT_EQ(room.r_color, 255);
    // The third argument 0 leaves the background color not shown.
    EXPECT_FALSE(room.r_showcolor);

    ASSERT_EQ(Real("sprite_add", {F("strip.png"), R(2), R(0), R(0), R(0), R(0)}), 0);
    Call("sprite_set_offset", {R(0), R(1.5), R(-2)});
    // 1.5 rounds half to even to 2, and the shape's origin matches the getter.
    EXPECT_EQ(Real("sprite_get_xoffset", {R(0)}), 2);
    EXPECT_EQ(Real("sprite_get_yoffset", {R(0)}), -2);
    EXPECT_EQ(game.world.sprites.Shape(0)->xorig, 2);
    // A rectangle mask over a box given by hand.
    Call("sprite_collision_mask", {R(0), R(0), R(2), R(0), R(1), R(1), R(1), R(1), R(0)});
    // The box set by hand is read back unchanged, left 0, top 1, right 1, bottom 1.
    EXPECT_EQ(Real("sprite_get_bbox_left", {R(0)}), 0);
    EXPECT_EQ(Real("sprite_get_bbox_top", {R(0)}), 1);
    EXPECT_EQ(Real("sprite_get_bbox_right", {R(0)}), 1);
    EXPECT_EQ(Real("sprite_get_bbox_bottom", {R(0)}), 1);
    Call("sprite_set_offset", {R(9), R(1), R(1)});
    EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace brindle::test
