#pragma once
// What one frame of a built-in room transition draws: pure functions of the kind, the picture
// size w×h, the fraction f (0 to 1) and the number of steps, so that every kind is testable
// without GL. The player draws the list in order, each a part of the old or the new picture.
#include <cstdint>
#include <vector>

namespace brindle {

constexpr int32_t kTransitionFirstBuiltIn = 1;
constexpr int32_t kTransitionLastBuiltIn = 21;

// Kinds by their effect.
enum TransitionKind : int32_t {
    tr_create_left = 1, tr_create_right, tr_create_top, tr_create_bottom, tr_create_centre,
    tr_shift_left, tr_shift_right, tr_shift_top, tr_shift_bottom,
    tr_interlace_left, tr_interlace_right, tr_interlace_top, tr_interlace_bottom,
    tr_push_left, tr_push_right, tr_push_top, tr_push_bottom,
    tr_rotate_left, tr_rotate_right, tr_blend, tr_fade
};

enum class TransitionPicture : uint8_t { Old, New };

// One drawing of a picture's part (left, top, width, height in picture pixels) with its top-left
// corner at (x, y), scaled and turned counter-clockwise on screen by angle degrees about that
// corner, white, with alpha.
struct TransitionDraw {
    TransitionPicture picture = TransitionPicture::Old;
    double left = 0, top = 0, width = 0, height = 0;
    double x = 0, y = 0;
    double xscale = 1, yscale = 1, angle = 0, alpha = 1;
    bool operator==(const TransitionDraw&) const = default;
};

struct TransitionFrame {
    bool clearBlack = false;  // the region is cleared to black before the drawings
    std::vector<TransitionDraw> draws;
};

bool Transition_IsBuiltIn(int64_t kind);

// The frame of built-in kind (1 to 21) at fraction f of a transition of steps steps between two
// pictures of w×h pixels. Parts that would be empty are left out; a kind outside 1 to 21 draws
// nothing.
TransitionFrame Transition_Frame(int32_t kind, int32_t w, int32_t h, double f, int64_t steps);

}  // namespace brindle
