/*
 * Makes a game's Graphics on first use and keeps the drawing state's circle table and colour.
 * Graphics_Of also installs the world's text-charset hook, which reaches back through Graphics_Of.
 */
#include "graphics/graphics.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "game/game.h"
#include "graphics/color.h"
#include "graphics/d3d_state.h"
#include "graphics/fonts.h"
#include "graphics/surfaces.h"
#include "graphics/particle_system.h"
#include "graphics/transition.h"

namespace brindle {

Graphics::Graphics() {
    Graphics_SetPrecision(state, 24);
}

Graphics::~Graphics() = default;

Graphics& Graphics_Of(Game& game) {
    if (!game.graphics) {
        game.graphics = std::make_shared<Graphics>();
        game.world.hooks.text_charset = [](Game& g) { return Text_CurrentCharset(Graphics_Of(g)); };
    }
    return *game.graphics;
}

Renderer* Graphics_Renderer(Game& game) {
    return game.graphics ? game.graphics->renderer.get() : nullptr;
}

void Graphics_SetPrecision(DrawState& s, double p) {
    // NaN fails p == p and falls back to 24.
    if (!(p == p)) p = 24;
    // Clamped to 4..64, then rounded down to a multiple of 4: 30 gives 28, 2 gives 4, 100 gives
    // 64. Entries 0..n are filled, so entry n repeats entry 0 and closes the circle, and n = 64
    // fits the 65-entry table.
    const int32_t n = static_cast<int32_t>(std::clamp(p, 4.0, 64.0)) / 4 * 4;
    s.precision = n;
    for (int32_t i = 0; i <= n; ++i) {
        const double a = 2 * kPi * i / n;
        s.circle[static_cast<size_t>(i)] = {std::cos(a), std::sin(a)};
    }
}

uint32_t Graphics_Colour(const DrawState& s) {
    return s.colour;
}

uint32_t Graphics_WithAlpha(const DrawState& s, int64_t col) {
    // The alpha is applied to the given colour without changing the state.
    return Color_ToDevice(col, s.alpha);
}

void Graphics_SetColour(DrawState& s, int64_t col) {
    s.colour = Color_ToDevice(col, s.alpha);
}

}  // namespace brindle
