// The subimage drawing shows for an instance: the floor of image_index, whatever it holds.
#include <gtest/gtest.h>

#include <limits>

#include "graphics/room_draw.h"
#include "world/instance.h"

namespace brindle {
namespace {

TEST(Subimage, ImageIndexOfAnyValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int32_t> cases[] = {{2.7, 2}, {-0.5, -1}, {nan, 0}, {inf, 1000000000},
                                                {-inf, -1000000000}, {1e300, 1000000000}};
    for (const auto& [index, shown] : cases) {
        CInstance inst;
        inst.i_imageindex = index;
        EXPECT_EQ(Instance_Subimage(inst), shown) << index;
        EXPECT_EQ(Sprite_Subimage(&inst, -1), shown) << index;
    }
}

}  // namespace
}  // namespace brindle
