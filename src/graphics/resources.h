#pragma once
// Textures of the game's sprites and backgrounds: made when graphics start and again whenever a
// resource's images change, and the lookups room drawing and the drawing functions use.
#include "graphics/graphics.h"

namespace brindle {

// Installs the sprite and background lookups on the game's graphics and makes every texture.
void Graphics_InitResourceTextures(Game& game);

}  // namespace brindle
