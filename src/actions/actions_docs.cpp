// The argument names and a one-line summary of every action function, for the guide's table
// (`brindle doc-actions`). The registry keeps only argument counts; a unit test checks that each
// registered action has a line here with as many names as it takes arguments.
#include <span>

#include "script/functions.h"

namespace brindle {

namespace {

// Each entry holds the action's name as the script registry spells it, its argument names as one
// comma-separated string, and a one-line summary for the guide. An empty name string stands for an
// action with no arguments. The count of names must equal the registered argument count:
// action_draw_health lists "x1, y1, x2, y2, backcolor, barcolor", six names, and is registered
// with 6. The group comments only sort the table for reading; nothing reads the order. The
// summaries of the comparison actions give operation 0, 1 and 2, while Compare treats every value
// other than 1 and 2 as "equal to".
constexpr FunctionDoc kActionDocs[] = {
    // kept for old games
    {"action_path_old", "path, speed, atend", "does nothing (kept for old games)"},
    {"action_draw_font", "font", "does nothing (kept for old games)"},
    {"action_draw_font_old", "name, size, bold, italic, underline, strikeout",
     "does nothing (kept for old games)"},
    {"action_fill_color", "color", "does nothing (kept for old games)"},
    {"action_line_color", "color", "does nothing (kept for old games)"},
    {"action_highscore", "", "does nothing (kept for old games)"},
    // motion
    {"action_set_sprite", "sprite, scale", "changes the sprite; a scale above 0 scales it"},
    {"action_move", "dirs, speed",
     "starts moving in one of the directions marked \"1\" in a 9-character grid"},
    {"action_set_motion", "dir, speed", "sets direction and speed"},
    {"action_set_hspeed", "hspeed", "sets the horizontal speed"},
    {"action_set_vspeed", "vspeed", "sets the vertical speed"},
    {"action_set_gravity", "dir, gravity", "sets the gravity's direction and strength"},
    {"action_set_friction", "friction", "sets the friction"},
    {"action_move_point", "x, y, speed", "moves towards a point"},
    {"action_move_to", "x, y", "jumps to a position"},
    {"action_move_start", "", "jumps back to the start position"},
    {"action_move_random", "hsnap, vsnap", "jumps to a random position on a grid"},
    {"action_snap", "hsnap, vsnap", "snaps the position to a grid"},
    {"action_wrap", "direction", "wraps around the room: 0 horizontally, 1 vertically, 2 both"},
    {"action_reverse_xdir", "", "reverses the horizontal speed"},
    {"action_reverse_ydir", "", "reverses the vertical speed"},
    {"action_move_contact", "dir, maximum, against", "moves until it touches solid (0) or any (1) instance"},
    {"action_bounce", "precise, against", "bounces off solid (0) or all (1) instances"},
    // paths and planning
    {"action_path", "path, speed, atend, relative", "starts following a path"},
    {"action_path_end", "", "stops following the path"},
    {"action_path_position", "position", "sets the position on the path (0 to 1)"},
    {"action_path_speed", "speed", "sets the speed along the path"},
    {"action_linear_step", "x, y, stepsize, all",
     "steps straight towards a point; asks whether it got there"},
    {"action_potential_step", "x, y, stepsize, all",
     "steps towards a point around obstacles; asks whether it got there"},
    // instances
    {"action_kill_object", "", "destroys this instance"},
    {"action_create_object", "obj, x, y", "creates an instance of an object"},
    {"action_create_object_motion", "obj, x, y, speed, direction", "creates an instance that starts moving"},
    {"action_create_object_random", "obj1, obj2, obj3, obj4, x, y",
     "creates an instance of one of four objects, drawn at random"},
    {"action_change_object", "obj, perform", "turns this instance into another object"},
    {"action_kill_position", "x, y", "destroys the instances at a point"},
    // sprite of the instance
    {"action_sprite_set", "sprite, subimage, speed", "changes the sprite, its subimage and animation speed"},
    {"action_sprite_transform", "xscale, yscale, angle, mirror", "scales, turns and mirrors the sprite"},
    {"action_sprite_color", "color, alpha", "blends the sprite with a colour and sets its alpha"},
    // questions
    {"action_if_empty", "x, y, objects", "asks whether a position is free of solid (0) or all (1) instances"},
    {"action_if_collision", "x, y, objects", "asks whether a position would collide"},
    {"action_if", "expression", "asks whether the expression is true"},
    {"action_if_number", "obj, number, operation",
     "compares the number of instances of an object (operation: 0 equal, 1 less, 2 greater)"},
    {"action_if_object", "obj, x, y", "asks whether an object's instance is met at a position"},
    {"action_if_dice", "sides", "asks a die: yes once in so many throws"},
    {"action_if_mouse", "button", "asks whether a mouse button is down: 1 left, 2 right, 3 middle"},
    {"action_if_aligned", "hsnap, vsnap", "asks whether the position is on the grid"},
    {"action_execute_script", "script, arg0, arg1, arg2, arg3, arg4", "runs a script with five arguments"},
    {"action_inherited", "", "runs the parent object's code for this event"},
    {"action_if_variable", "variable, value, operation",
     "compares two values (operation: 0 equal, 1 less, 2 greater)"},
    // sounds
    {"action_sound", "sound, loop", "plays a sound, once or looping"},
    {"action_end_sound", "sound", "stops a sound"},
    {"action_if_sound", "sound", "asks whether a sound is playing"},
    // rooms
    {"action_another_room", "room, transition", "goes to a room"},
    {"action_current_room", "transition", "restarts the current room"},
    {"action_previous_room", "transition", "goes to the previous room"},
    {"action_next_room", "transition", "goes to the next room"},
    {"action_if_previous_room", "", "asks whether there is a previous room"},
    {"action_if_next_room", "", "asks whether there is a next room"},
    // timing and time lines
    {"action_set_alarm", "steps, alarm", "sets an alarm to go off after so many steps"},
    {"action_sleep", "milliseconds, redraw", "waits, redrawing the screen first if asked"},
    {"action_set_timeline", "timeline, position", "starts a time line at a position"},
    {"action_timeline_set", "timeline, position, start, loop",
     "sets the time line and its position, and whether it runs and loops"},
    {"action_timeline_start", "", "runs the time line"},
    {"action_timeline_pause", "", "pauses the time line"},
    {"action_timeline_stop", "", "stops the time line and rewinds it"},
    {"action_set_timeline_position", "position", "sets the time line's position"},
    {"action_set_timeline_speed", "speed", "sets the time line's speed"},
    // messages, information and splash screens
    {"action_message", "message", "shows a message"},
    {"action_show_info", "", "shows the game information"},
    {"action_show_video", "fname, full, loop", "plays a video"},
    {"action_splash_video", "fname, loop", "shows a video as a splash screen"},
    {"action_splash_text", "fname", "shows a text file as a splash screen"},
    {"action_splash_image", "fname", "shows an image as a splash screen"},
    {"action_splash_web", "url, where", "shows a web page, in the game or in the browser"},
    {"action_splash_settings", "caption, mode, closebutton, stopkey, stopmouse",
     "sets how splash screens are shown"},
    // game
    {"action_end_game", "", "ends the game"},
    {"action_restart_game", "", "restarts the game"},
    {"action_save_game", "fname", "saves the game to a file"},
    {"action_load_game", "fname", "loads a saved game after this step"},
    // replacing resources
    {"action_replace_sprite", "sprite, fname, images", "replaces a sprite from a file"},
    {"action_replace_sound", "sound, fname", "replaces a sound from a file"},
    {"action_replace_background", "back, fname", "replaces a background from a file"},
    {"action_if_question", "question", "asks the player a yes/no question"},
    // code, score, lives, health and the caption
    {"action_draw_variable", "variable, x, y", "draws a value as text"},
    {"action_set_score", "score", "sets the score"},
    {"action_if_score", "value, operation", "compares the score (operation: 0 equal, 1 less, 2 greater)"},
    {"action_draw_score", "x, y, caption", "draws the score"},
    {"action_highscore_show", "background, border, newcolor, othercolor, font", "shows the highscore table"},
    {"action_highscore_clear", "", "clears the highscore table"},
    {"action_set_life", "lives", "sets the lives"},
    {"action_if_life", "value, operation", "compares the lives (operation: 0 equal, 1 less, 2 greater)"},
    {"action_draw_life", "x, y, caption", "draws the lives"},
    {"action_draw_life_images", "x, y, sprite", "draws the lives as pictures"},
    {"action_set_health", "value", "sets the health"},
    {"action_if_health", "value, operation", "compares the health (operation: 0 equal, 1 less, 2 greater)"},
    {"action_draw_health", "x1, y1, x2, y2, backcolor, barcolor", "draws the health bar"},
    {"action_set_caption", "showscore, scorecaption, showlives, livescaption, showhealth, healthcaption",
     "shows score, lives and health in the window caption"},
    // particles
    {"action_partsyst_create", "depth", "creates the particle system at a depth"},
    {"action_partsyst_destroy", "", "destroys the particle system"},
    {"action_partsyst_clear", "", "removes all particles"},
    {"action_parttype_create_old", "type, shape, sizemin, sizemax, color1, color2",
     "makes a particle type (old form)"},
    {"action_parttype_create", "type, shape, sprite, sizemin, sizemax, sizeincr", "makes a particle type"},
    {"action_parttype_color", "type, changing, color1, color2, alpha1, alpha2",
     "sets a particle type's colours and alpha"},
    {"action_parttype_life", "type, minlife, maxlife", "sets how long a particle type lives"},
    {"action_parttype_speed", "type, minspeed, maxspeed, mindir, maxdir, friction",
     "sets a particle type's motion"},
    {"action_parttype_gravity", "type, amount, direction", "sets a particle type's gravity"},
    {"action_parttype_secondary", "type, steptype, stepcount, deathtype, deathcount",
     "makes particles give off other particles each step and when they die"},
    {"action_partemit_create", "emitter, shape, xmin, xmax, ymin, ymax",
     "makes a particle emitter over a region"},
    {"action_partemit_destroy", "emitter", "destroys a particle emitter"},
    {"action_partemit_burst", "emitter, type, number", "bursts particles from an emitter once"},
    {"action_partemit_stream", "emitter, type, number", "streams particles from an emitter every step"},
    // CD
    {"action_cd_play", "first, last", "plays CD tracks"},
    {"action_cd_stop", "", "stops the CD"},
    {"action_cd_pause", "", "pauses the CD"},
    {"action_cd_resume", "", "resumes the CD"},
    {"action_cd_present", "", "asks whether a CD is in the drive"},
    {"action_cd_playing", "", "asks whether the CD is playing"},
    // other
    {"action_set_cursor", "sprite, show", "sets the mouse cursor's sprite"},
    {"action_webpage", "address", "opens a web page in the browser"},
    // drawing
    {"action_draw_sprite", "sprite, x, y, subimage", "draws a sprite"},
    {"action_draw_background", "back, x, y, tiled", "draws a background, tiled if asked"},
    {"action_draw_text", "text, x, y", "draws text"},
    {"action_draw_text_transformed", "text, x, y, xscale, yscale, angle", "draws text scaled and turned"},
    {"action_draw_rectangle", "x1, y1, x2, y2, filled", "draws a rectangle: 0 filled, 1 outline"},
    {"action_draw_gradient_hor", "x1, y1, x2, y2, color1, color2",
     "fills a rectangle from one colour on the left to another"},
    {"action_draw_gradient_vert", "x1, y1, x2, y2, color1, color2",
     "fills a rectangle from one colour at the top to another"},
    {"action_draw_ellipse", "x1, y1, x2, y2, filled", "draws an ellipse: 0 filled, 1 outline"},
    {"action_draw_ellipse_gradient", "x1, y1, x2, y2, color1, color2",
     "fills an ellipse from one colour in the centre to another"},
    {"action_draw_line", "x1, y1, x2, y2", "draws a line"},
    {"action_draw_arrow", "x1, y1, x2, y2, tipsize", "draws an arrow"},
    {"action_color", "color", "sets the drawing colour"},
    {"action_font", "font, align", "sets the drawing font and text alignment"},
    {"action_fullscreen", "action", "switches full screen: 1 windowed, 2 full screen, else toggles"},
    {"action_snapshot", "fname", "saves a picture of the screen"},
    {"action_effect", "kind, x, y, size, color, where",
     "makes an effect below (0) or above (1) the instances"},
};

}  // namespace

// Hands out the whole table as a read-only span. The array has static storage, so the span stays
// valid for the life of the program. The span takes its size from the array, so an entry added
// above needs no other change here.
std::span<const FunctionDoc> Actions_Docs() {
    return kActionDocs;
}

}  // namespace brindle
