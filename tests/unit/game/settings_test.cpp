/*
 * Checks how Settings_Load reads a settings record and how Settings_Save writes one. HandWritten
 * builds each record field by field: a version word, then a nested block holding the fields. The
 * tests cover the defaults of a fresh GameSettings, how the error-flag word and the version decide
 * the error options, and where the load image sits when there is no progress bar. They also check
 * that an old version returns false, that a block too short for its version throws StreamError,
 * and that a saved record loads back the same.
 */
#include "game/settings.h"

#include <gtest/gtest.h>

#include "stream/stream.h"

namespace brindle {
namespace {

// A settings record written field by field, independent of the writer under test: 23 zero words
// for fields 1-23, then showprogress, then the pictures and the rest.
CStream HandWritten(int32_t version, bool showprogress, int32_t errorFlags, bool withTail) {
    // The fields go into their own stream, which WriteStreamC then appends after the version word,
    // so the version sits outside the block.
    CStream block;
    for (int i = 0; i < 23; i++) block.WriteInteger(0);
    block.WriteBoolean(showprogress);
    Bitmap img(2, 1);
    img.rgba = {1, 2, 3, 255, 4, 5, 6, 255};
    // With the progress bar on, two absent pictures come before the load image; with it off, the
    // load image comes straight after showprogress.
    if (showprogress) {
        block.WriteBitmap(std::nullopt);
        block.WriteBitmap(std::nullopt);
    }
    block.WriteBitmap(img);
    block.WriteBoolean(true);   // loadtransparent
    block.WriteInteger(128);    // loadalpha
    block.WriteBoolean(false);  // scaleprogress
    block.WriteBoolean(false);  // showerrors
    block.WriteBoolean(true);   // logerrors
    block.WriteBoolean(true);   // aborterrors
    // In the cases below, bit 0 of this word gives uninitzero and bit 1 gives argerrors: 3 sets
    // both, and -4 sets neither.
    block.WriteInteger(errorFlags);
    // Only records of version 820 or later have these two extra fields; Settings_Load reads the
    // integer into opt_reserved820.
    if (withTail) {
        block.WriteInteger(77);
        block.WriteBoolean(true);
    }
    CStream record;
    record.WriteInteger(version);
    record.WriteStreamC(block);
    // The record is rewound so that Settings_Load starts reading at the version word.
    record.SetPosition(0);
    return record;
}

TEST(Settings, DefaultsBeforeReading) {
    GameSettings s;
    EXPECT_TRUE(s.opt_showcursor);
    EXPECT_EQ(s.opt_scale, 100);
    EXPECT_EQ(s.opt_windowcolor, 0xFFFFFF);
    EXPECT_TRUE(s.opt_argerrors);
    EXPECT_FALSE(s.opt_uninitzero);
    EXPECT_EQ(s.opt_loadalpha, 255);
}

TEST(Settings, ErrorFlagsAndVersions) {
    struct Case {
        int32_t version, flags;
        bool uninitzero, argerrors, createfirst;
    } cases[] = {
        {810, 0, false, false, false}, {810, 1, true, false, false},  {810, 2, false, true, false},
        {810, 3, true, true, false},   {820, -4, false, false, true}, {900, 6, false, true, true},
    };
    for (const Case& c : cases) {
        // The tail is written exactly when the version expects it, so Remaining() of 0 shows the
        // reader took the whole record and nothing more.
        CStream record = HandWritten(c.version, false, c.flags, c.version >= 820);
        GameSettings s;
        // Setting it to true first shows that an 810 record turns it back to false instead of
        // leaving it as it was.
        s.opt_createfirst = true;  // Settings_Load must reset it
        ASSERT_TRUE(Settings_Load(record, s)) << c.version;
        EXPECT_EQ(s.opt_uninitzero, c.uninitzero) << c.flags;
        EXPECT_EQ(s.opt_argerrors, c.argerrors) << c.flags;
        EXPECT_EQ(s.opt_createfirst, c.createfirst) << c.version;
        EXPECT_EQ(s.opt_reserved820, c.version >= 820 ? 77 : 0);
        EXPECT_EQ(record.Remaining(), 0u);
    }
}

TEST(Settings, WithoutProgressBarTheLoadImageFollowsDirectly) {
    CStream record = HandWritten(810, false, 0, false);
    GameSettings s;
    ASSERT_TRUE(Settings_Load(record, s));
    EXPECT_FALSE(s.opt_showprogress);
    EXPECT_FALSE(s.opt_backimage.has_value());
    ASSERT_TRUE(s.opt_loadimage.has_value());
    EXPECT_EQ(s.opt_loadimage->width, 2);
    EXPECT_TRUE(s.opt_loadtransparent);
    EXPECT_EQ(s.opt_loadalpha, 128);
    EXPECT_FALSE(s.opt_showerrors);
    EXPECT_TRUE(s.opt_aborterrors);
}

TEST(Settings, OldVersionFailsAndTruncatedBlockThrows) {
    CStream old;
    old.WriteInteger(799);
    old.SetPosition(0);
    GameSettings s;
    // A version below the supported ones gives false and does not throw.
    EXPECT_FALSE(Settings_Load(old, s));
    CStream record = HandWritten(820, true, 0, false);  // claims 820 but lacks the last two fields
    EXPECT_THROW(Settings_Load(record, s), StreamError);
}

TEST(Settings, WriterRoundTrips) {
    GameSettings in;
    in.opt_fullscreen = true;
    // Zero differs from the default of 100, so it shows the saved value was read back and not just
    // left as the default.
    in.opt_scale = 0;
    in.opt_frequency = 4;
    in.opt_backimage = Bitmap(1, 1);
    in.opt_backimage->rgba = {9, 8, 7, 255};
    in.opt_uninitzero = true;
    in.opt_argerrors = false;
    in.opt_createfirst = true;
    CStream s;
    Settings_Save(s, in);
    s.SetPosition(0);
    GameSettings out;
    ASSERT_TRUE(Settings_Load(s, out));
    EXPECT_TRUE(out.opt_fullscreen);
    EXPECT_EQ(out.opt_scale, 0);
    EXPECT_EQ(out.opt_frequency, 4);
    EXPECT_EQ(out.opt_backimage, in.opt_backimage);
    EXPECT_TRUE(out.opt_uninitzero);
    EXPECT_FALSE(out.opt_argerrors);
    EXPECT_TRUE(out.opt_createfirst);
}

}  // namespace
}  // namespace brindle
