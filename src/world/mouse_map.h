#pragma once
// Where the mouse is in the room. The step takes the window position through the mapping the
// display installs (the window's scaling, the region and the views, as the window functions map
// it); without a display the world maps the window position through the room's views alone.
namespace brindle {

struct Game;

// Sets x, y to the room point under window position (wx, wy); false when the game has no
// display to map through.
using MouseRoomMap = bool (*)(Game& game, double wx, double wy, double& x, double& y);

// The display's mapping; one for the program (it answers for whichever game it is given).
void World_SetMouseRoomMap(MouseRoomMap map);

}  // namespace brindle
