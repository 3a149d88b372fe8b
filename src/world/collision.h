#pragma once
// Collisions of instances: the tests of one instance against a point, a rectangle, an ellipse, a
// line and another instance (through the masks of its mask sprite), the queries of the game's
// collision functions, and the collision step that raises collision events.
#include <cstdint>
#include <functional>
#include <vector>

namespace brindle {

struct Game;
struct CInstance;
class CSprite;

// The sprite that gives inst its collision shape: mask_index when 0 or more, else sprite_index.
const CSprite* Instance_MaskSprite(const CInstance& inst);

bool Collision_Point(const CInstance& inst, double x, double y, bool prec);
bool Collision_Rectangle(const CInstance& inst, double x1, double y1, double x2, double y2, bool prec);
bool Collision_Ellipse(const CInstance& inst, double x1, double y1, double x2, double y2, bool prec);
bool Collision_Line(const CInstance& inst, double x1, double y1, double x2, double y2, bool prec);
// self against inst (false for the same instance or when either is marked).
bool Collision_Instance(const CInstance& self, const CInstance& inst, bool prec);

// Candidates of a query in their order: -3 every instance of the room, 0..99999 the instances
// of that object and its descendants, 100000 and above the instance with that id. Marked
// instances are skipped, and `skip` when not null. The scan stops when visit returns true; the
// result is the instance it stopped at.
CInstance* Collision_Scan(Game& game, int32_t obj, const CInstance* skip, const std::function<bool(CInstance&)>& visit);

// The calling instance moved to (x, y) for the test, then moved back; the first candidate of
// obj (see above) it meets, or null. solidOnly limits the candidates to solid instances.
CInstance* Collision_Place(Game& game, CInstance& self, double x, double y, int32_t obj, bool solidOnly);

// The object argument of a place or position query: self (-1) and other (-2) stand for those
// instances' ids (noone without one).
int32_t Collision_Who(const CInstance* self, const CInstance* other, int32_t obj);

// Every instance of the room whose mask holds (x, y), in room order, gathered before any of them
// is changed.
std::vector<CInstance*> Collision_AllAt(Game& game, double x, double y);

// The collision step: the collision events of every pair of objects with such an event.
void Collision_Step(Game& game);

// The world's point test (mouse events over instances).
bool World_CollisionPoint(Game& game, CInstance& inst, double x, double y, bool prec);

}  // namespace brindle
