// Every built-in function that the resource and action families list is registered, with its
// argument count (-1: any number). The lists are kept here as tables, in the order the families
// give them, so that a missing or miscounted name shows up by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "runner/families.h"
#include "script/functions.h"

namespace brindle {
namespace {

// One expected entry: the function name and its argument count, where -1 means it takes any
// number.
struct Listed {
    const char* name;
    int32_t args;
};

// Sprites, backgrounds, fonts, scripts, objects and rooms.
constexpr Listed kResourceFunctions[] = {
    {"sprite_exists", 1}, {"sprite_get_name", 1}, {"sprite_name", 1}, {"sprite_get_number", 1},
    {"sprite_get_width", 1}, {"sprite_get_height", 1}, {"sprite_get_xoffset", 1}, {"sprite_get_yoffset", 1},
    {"sprite_get_bbox_left", 1}, {"sprite_get_bbox_right", 1}, {"sprite_get_bbox_top", 1},
    {"sprite_get_bbox_bottom", 1}, {"sprite_set_offset", 3}, {"sprite_set_alpha_from_sprite", 2},
    {"sprite_create_from_screen", 8}, {"sprite_add_from_screen", 7}, {"sprite_create_from_surface", 9},
    {"sprite_add_from_surface", 8}, {"sprite_add", 6}, {"sprite_replace", 7}, {"sprite_add_sprite", 1},
    {"sprite_replace_sprite", 2}, {"sprite_delete", 1}, {"sprite_duplicate", 1}, {"sprite_assign", 2},
    {"sprite_merge", 2}, {"sprite_save", 3}, {"sprite_save_strip", 2}, {"sprite_collision_mask", 9},
    {"sprite_set_cache_size", 2}, {"sprite_set_cache_size_ext", 3}, {"background_exists", 1},
    {"background_get_name", 1}, {"background_name", 1}, {"background_get_width", 1},
    {"background_get_height", 1}, {"background_set_alpha_from_background", 2},
    {"background_create_from_screen", 6}, {"background_create_from_surface", 7},
    {"background_create_color", 3}, {"background_create_gradient", 5}, {"background_add", 3},
    {"background_replace", 4}, {"background_add_background", 1}, {"background_replace_background", 2},
    {"background_delete", 1}, {"background_duplicate", 1}, {"background_assign", 2}, {"background_save", 2},
    {"font_exists", 1}, {"font_get_name", 1}, {"font_name", 1}, {"font_get_fontname", 1},
    {"font_get_size", 1}, {"font_get_bold", 1}, {"font_get_italic", 1}, {"font_get_first", 1},
    {"font_get_last", 1}, {"font_add", 6}, {"font_replace", 7}, {"font_add_sprite", 4},
    {"font_replace_sprite", 5}, {"font_delete", 1}, {"script_exists", 1}, {"script_get_name", 1},
    {"script_name", 1}, {"script_get_text", 1}, {"script_execute", -1}, {"object_exists", 1},
    {"object_get_name", 1}, {"object_name", 1}, {"object_get_sprite", 1}, {"object_get_solid", 1},
    {"object_get_visible", 1}, {"object_get_depth", 1}, {"object_get_persistent", 1}, {"object_get_mask", 1},
    {"object_get_parent", 1}, {"object_is_ancestor", 2}, {"object_set_sprite", 2}, {"object_set_solid", 2},
    {"object_set_visible", 2}, {"object_set_depth", 2}, {"object_set_persistent", 2}, {"object_set_mask", 2},
    {"object_set_parent", 2}, {"object_add", 0}, {"object_delete", 1}, {"object_event_clear", 3},
    {"object_event_add", 4}, {"room_exists", 1}, {"room_get_name", 1}, {"room_name", 1},
    {"room_set_width", 2}, {"room_set_height", 2}, {"room_set_caption", 2}, {"room_set_persistent", 2},
    {"room_set_code", 2}, {"room_set_background_color", 3}, {"room_set_background", 12},
    {"room_set_view", 16}, {"room_set_view_enabled", 2}, {"room_add", 0}, {"room_duplicate", 1},
    {"room_assign", 2}, {"room_instance_add", 4}, {"room_instance_clear", 1}, {"room_tile_add", 9},
    {"room_tile_add_ext", 12}, {"room_tile_clear", 1},
};

// The drag-and-drop action functions.
constexpr Listed kActionFunctions[] = {
    {"action_path_old", 3}, {"action_draw_font", 1}, {"action_draw_font_old", 6}, {"action_fill_color", 1},
    {"action_line_color", 1}, {"action_highscore", 0}, {"action_set_sprite", 2}, {"action_move", 2},
    {"action_set_motion", 2}, {"action_set_hspeed", 1}, {"action_set_vspeed", 1}, {"action_set_gravity", 2},
    {"action_set_friction", 1}, {"action_move_point", 3}, {"action_move_to", 2}, {"action_move_start", 0},
    {"action_move_random", 2}, {"action_snap", 2}, {"action_wrap", 1}, {"action_reverse_xdir", 0},
    {"action_reverse_ydir", 0}, {"action_move_contact", 3}, {"action_bounce", 2}, {"action_path", 4},
    {"action_path_end", 0}, {"action_path_position", 1}, {"action_path_speed", 1}, {"action_linear_step", 4},
    {"action_potential_step", 4}, {"action_kill_object", 0}, {"action_create_object", 3},
    {"action_create_object_motion", 5}, {"action_create_object_random", 6}, {"action_change_object", 2},
    {"action_kill_position", 2}, {"action_sprite_set", 3}, {"action_sprite_transform", 4},
    {"action_sprite_color", 2}, {"action_sound", 2}, {"action_end_sound", 1}, {"action_if_sound", 1},
    {"action_another_room", 2}, {"action_current_room", 1}, {"action_previous_room", 1},
    {"action_next_room", 1}, {"action_if_previous_room", 0}, {"action_if_next_room", 0},
    {"action_set_alarm", 2}, {"action_sleep", 2}, {"action_set_timeline", 2}, {"action_timeline_set", 4},
    {"action_timeline_start", 0}, {"action_timeline_pause", 0}, {"action_timeline_stop", 0},
    {"action_set_timeline_position", 1}, {"action_set_timeline_speed", 1}, {"action_message", 1},
    {"action_show_info", 0}, {"action_show_video", 3}, {"action_splash_video", 2}, {"action_splash_text", 1},
    {"action_splash_image", 1}, {"action_splash_web", 2}, {"action_splash_settings", 5},
    {"action_end_game", 0}, {"action_restart_game", 0}, {"action_save_game", 1}, {"action_load_game", 1},
    {"action_replace_sprite", 3}, {"action_replace_sound", 2}, {"action_replace_background", 2},
    {"action_if_empty", 3}, {"action_if_collision", 3}, {"action_if", 1}, {"action_if_number", 3},
    {"action_if_object", 3}, {"action_if_question", 1}, {"action_if_dice", 1}, {"action_if_mouse", 1},
    {"action_if_aligned", 2}, {"action_execute_script", 6}, {"action_inherited", 0},
    {"action_if_variable", 3}, {"action_draw_variable", 3}, {"action_set_score", 1}, {"action_if_score", 2},
    {"action_draw_score", 3}, {"action_highscore_show", 5}, {"action_highscore_clear", 0},
    {"action_set_life", 1}, {"action_if_life", 2}, {"action_draw_life", 3}, {"action_draw_life_images", 3},
    {"action_set_health", 1}, {"action_if_health", 2}, {"action_draw_health", 6}, {"action_set_caption", 6},
    {"action_partsyst_create", 1}, {"action_partsyst_destroy", 0}, {"action_partsyst_clear", 0},
    {"action_parttype_create_old", 6}, {"action_parttype_create", 6}, {"action_parttype_color", 6},
    {"action_parttype_life", 3}, {"action_parttype_speed", 6}, {"action_parttype_gravity", 3},
    {"action_parttype_secondary", 5}, {"action_partemit_create", 6}, {"action_partemit_destroy", 1},
    {"action_partemit_burst", 3}, {"action_partemit_stream", 3}, {"action_cd_play", 2}, {"action_cd_stop", 0},
    {"action_cd_pause", 0}, {"action_cd_resume", 0}, {"action_cd_present", 0}, {"action_cd_playing", 0},
    {"action_set_cursor", 2}, {"action_webpage", 1}, {"action_draw_sprite", 4}, {"action_draw_background", 4},
    {"action_draw_text", 3}, {"action_draw_text_transformed", 6}, {"action_draw_rectangle", 5},
    {"action_draw_gradient_hor", 6}, {"action_draw_gradient_vert", 6}, {"action_draw_ellipse", 5},
    {"action_draw_ellipse_gradient", 6}, {"action_draw_line", 4}, {"action_draw_arrow", 5},
    {"action_color", 1}, {"action_font", 2}, {"action_fullscreen", 1}, {"action_snapshot", 1},
    {"action_effect", 6},
};

// The array size is a template parameter, so both tables pass by reference and are walked whole
// without a separate count.
template <size_t N>
void ExpectRegistered(const Listed (&table)[N]) {
    // A fresh registry filled by Functions_RegisterAll is the same set the game registers, so a
    // name missing here is missing at run time.
    FunctionRegistry registry;
    Functions_RegisterAll(registry);
    for (const Listed& f : table) {
        // A negative index means the name is not registered; for a name registered twice, the
        // count checked is the one at the index FindBuiltIn returns.
        const int32_t index = registry.FindBuiltIn(f.name);
        EXPECT_GE(index, 0) << f.name << " is not registered";
        // EXPECT_GE does not stop the loop, so this guard keeps At from being called with a
        // negative index and lets the remaining names still be checked.
        if (index >= 0) {
            EXPECT_EQ(registry.At(index).f_argnumb, f.args) << f.name;
        }
    }
}

TEST(FunctionLists, ResourceFunctionsAreRegistered) {
    // Covers sprites, backgrounds, fonts, scripts, objects and rooms, including both names of each
    // get_name pair, each with one argument.
    ExpectRegistered(kResourceFunctions);
}

TEST(FunctionLists, ActionFunctionsAreRegistered) {
    // Covers the drag-and-drop action functions; a wrong count is reported with the function's
    // name.
    ExpectRegistered(kActionFunctions);
}

// Two names for one function call the same handler.
TEST(FunctionLists, SecondNamesShareTheHandler) {
    FunctionRegistry registry;
    Functions_RegisterAll(registry);
    // Each pair is a long and a short name for the same lookup; both appear in the resource table
    // with one argument each.
    const std::pair<const char*, const char*> pairs[] = {
        {"sprite_get_name", "sprite_name"}, {"background_get_name", "background_name"},
        {"script_get_name", "script_name"}, {"object_get_name", "object_name"},
        {"room_get_name", "room_name"},
    };
    for (const auto& [a, b] : pairs) {
        const int32_t ia = registry.FindBuiltIn(a), ib = registry.FindBuiltIn(b);
        // ASSERT stops the test at the first missing name, because At would otherwise be called
        // with a negative index.
        ASSERT_GE(ia, 0) << a;
        ASSERT_GE(ib, 0) << b;
        // Equal routine pointers show that both names run the same handler, not just that both
        // exist.
        EXPECT_EQ(registry.At(ia).f_routine, registry.At(ib).f_routine) << a;
    }
}

}  // namespace
}  // namespace brindle
