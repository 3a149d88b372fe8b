/*
 * Checks that KeyCodeFromBackend turns SDL key codes into the game's numeric key codes, row by row
 * from a table: letters become upper-case ASCII, digits stay ASCII, F1 to F12 run from 112 to 123,
 * keypad digits from 96 to 105, both Enter keys give 13, and an unmapped key such as Mute gives 0.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/events.h"

using brindle::platform::KeyCodeFromBackend;

TEST(KeyMap, BackendKeysBecomeVirtualKeys) {
    const struct {
        int32_t sdl;
        int32_t vk;
    } cases[] = {
        {SDLK_ESCAPE, 27},     {SDLK_F1, 112},      {SDLK_F4, 115},   {SDLK_F9, 120},      {SDLK_F12, 123},
        {SDLK_a, 65},          {SDLK_z, 90},        {SDLK_0, 48},     {SDLK_9, 57},        {SDLK_SPACE, 32},
        {SDLK_RETURN, 13},     {SDLK_KP_ENTER, 13}, {SDLK_LEFT, 37},  {SDLK_DOWN, 40},     {SDLK_LSHIFT, 16},
        {SDLK_RCTRL, 17},      {SDLK_KP_0, 96},     {SDLK_KP_9, 105}, {SDLK_KP_PLUS, 107}, {SDLK_DELETE, 46},
        {SDLK_SEMICOLON, 186}, {SDLK_QUOTE, 222},   {SDLK_MUTE, 0},
    };
    // SDL_GetKeyName labels a failing row by its key.
    for (const auto& c : cases) EXPECT_EQ(KeyCodeFromBackend(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}
