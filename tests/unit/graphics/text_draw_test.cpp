// Text on a real headless GL context: glyphs land where the layout puts them, a run of text in
// one font goes out in one draw call, and fonts without a texture or sprite draw nothing.
#include <gtest/gtest.h>

#include "game/game.h"
#include "graphics/fonts.h"
#include "graphics/graphics.h"
#include "graphics/text_draw.h"
#include "headless_renderer.h"
#include "platform/platform.h"

namespace brindle {
namespace {

namespace bp = platform;

class TextDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Graphics& g = Graphics_Of(game_);
        OpenHeadlessRenderer(p_, g);
        g.state.colour = 0xFFFFFFFF;
    }
    void TearDown() override {
        Font_ForgetTextures(Graphics_Of(game_));
        Graphics_Of(game_).renderer.reset();
    }

    // An outline font over an 8×8 fully covered atlas: "A" a 4×6 cell advancing 5, "B" a 3×6
    // cell advancing 4.
    std::unique_ptr<CFont> BlockFont() {
        auto f = std::make_unique<CFont>();
        f->s_name = "blocks";
        f->s_first = 65;
        f->s_last = 66;
        f->s_w['A'] = 4, f->s_h['A'] = 6, f->s_shift['A'] = 5;
        f->s_x['B'] = 4, f->s_w['B'] = 3, f->s_h['B'] = 6, f->s_shift['B'] = 4;
        f->s_FontHeight = 6;
        f->s_bw = f->s_bh = 8;
        f->s_bytes.assign(64, 255);
        return f;
    }

    std::array<int, 4> LitBox() {
        std::vector<uint8_t> px;
        EXPECT_TRUE(Graphics_Of(game_).renderer->ReadRegion(0, 0, 32, 24, px));
        std::array<int, 4> b{99, 99, -1, -1};
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                if (px[static_cast<size_t>(y * 32 + x) * 4])
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
    }

    std::unique_ptr<bp::Platform> p_;
    Game game_;
};

TEST_F(TextDrawTest, GlyphsOfOneFontGoOutInOneDrawCall) {
    Graphics& g = Graphics_Of(game_);
    Fonts_Of(g).list.Set(0, BlockFont(), "fnt");
    Font_InitTextures(g);
    Text_SetFont(g, 0);
    ASSERT_GE(Font_Data(g, 0)->s_tex, 0);
    g.renderer->Flush();
    g.renderer->ResetFrameCounter();
    Text_Draw(game_, "ABAB#BA", 2, 2, TextStyle{});
    g.renderer->Flush();
    EXPECT_EQ(g.renderer->FrameDrawCalls(), 1u);
    // "ABAB" runs from x 2 to 2 + 5 + 4 + 5 + 3 - 1 = 18; the second line starts 6 lower.
    EXPECT_EQ(LitBox(), (std::array<int, 4>{2, 2, 18, 13}));
}

TEST_F(TextDrawTest, FontsWithoutPicturesDrawNothing) {
    Graphics& g = Graphics_Of(game_);
    auto noTexture = BlockFont();
    noTexture->s_bytes.clear();  // no atlas: no texture, still measured
    Fonts_Of(g).list.Set(0, std::move(noTexture), "fnt");
    auto sprite = BlockFont();
    sprite->s_spr = 5;  // a sprite that does not exist
    Fonts_Of(g).list.Set(1, std::move(sprite), "spr");
    Font_InitTextures(g);
    EXPECT_EQ(Font_Data(g, 0)->s_tex, -1);
    for (int f : {0, 1}) {
        Text_SetFont(g, f);
        Text_Draw(game_, "ABBA", 2, 2, TextStyle{});
    }
    EXPECT_EQ(LitBox(), (std::array<int, 4>{99, 99, -1, -1}));
    EXPECT_EQ(Text_CurrentFont(g).TextWidth("ABBA"), 18);
}

}  // namespace
}  // namespace brindle
