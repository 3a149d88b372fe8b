#pragma once
// A 3×5 pixel font for the few words the runtime draws before any game font exists (the stage
// names of the loading form). Letters are drawn in capitals; characters it lacks are left blank.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace brindle {

constexpr int32_t kTinyFontW = 3;
constexpr int32_t kTinyFontH = 5;

// The lit pixels of text drawn at (x, y) with each font pixel scale × scale screen pixels and one
// font pixel between characters, as rectangles; nothing reaches past maxWidth from x.
std::vector<platform::Rect> TinyFont_Rects(std::string_view text, int32_t x, int32_t y, int32_t scale,
                                           int32_t maxWidth);

}  // namespace brindle
