#pragma once
// Drawing the room once per step: every visible view (or the whole room), each with its
// backgrounds, instances and tiles merged by depth, and foregrounds; and the sprite and background
// drawing operations the drawing functions share.
#include <cstdint>

#include "graphics/graphics.h"

namespace brindle {

struct CInstance;

void Draw_Room(Game& game);
// The room point under window position (wx, wy): through the window's scaling and region, then
// the view under it, with the room's views as they are now. False for a game without a display.
bool Mouse_WindowToRoomNow(Game& game, double wx, double wy, double& x, double& y);

// Sprite drawing (subimg wrapped modulo the count by the lookup); nothing for a missing sprite.
void Sprite_DrawSimple(Game& game, int32_t spr, int32_t subimg, double x, double y);
void Sprite_Draw(Game& game, int32_t spr, int32_t subimg, double x, double y, double xscale, double yscale,
                 double angleDeg, int64_t col, double alpha);
// The subimage a drawing function's argument names: rounded, and below 0 the floor of the
// calling instance's image_index (when there is one).
int32_t Sprite_Subimage(const CInstance* self, double subimg);
// The subimage an instance shows: the floor of its image_index; an index that is not a number
// shows subimage 0.
int32_t Instance_Subimage(const CInstance& inst);
// Background drawing at (x, y), tiled over the room or once; nothing for a missing background.
void Background_DrawSimple(Game& game, int32_t back, double x, double y);
void Background_DrawTiled(Game& game, int32_t back, double x, double y, double xscale, double yscale,
                          int64_t col, double alpha);
// The default drawing of an instance without a draw event.
void Instance_DrawDefault(Game& game, const CInstance& inst);

}  // namespace brindle
