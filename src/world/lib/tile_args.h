#pragma once
// The eight arguments that place a tile (background, left, top, width, height, x, y, depth), shared
// by the functions that add tiles to the current room and to room resources.
#include "script/lib/args.h"
#include "world/records/room_records.h"

namespace brindle {

// A visible white tile at scale 1 and alpha 1 from a[0] … a[7]; the id is left to the caller.
inline RTile Tile_FromArgs(const RValue* a) {
    RTile t;
    t.index = Arg_Int32(a[0]);
    t.xo = Arg_Int32(a[1]);
    t.yo = Arg_Int32(a[2]);
    t.w = Arg_Int32(a[3]);
    t.h = Arg_Int32(a[4]);
    t.x = Arg_Real(a[5]);
    t.y = Arg_Real(a[6]);
    t.depth = Arg_Real(a[7]);
    return t;
}

}  // namespace brindle
