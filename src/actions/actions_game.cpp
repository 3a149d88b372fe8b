// Action functions of the drag-and-drop library, part two: sounds and CD, rooms, timing and time
// lines, messages and splash screens, the game, replacing resources, score, lives and health,
// particles, the window and drawing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "actions/actions_common.h"
#include "graphics/color.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/fonts.h"
#include "graphics/graphics.h"
#include "graphics/particle_system.h"
#include "graphics/room_draw.h"
#include "graphics/text_draw.h"
#include "host/files.h"
#include "host/host.h"
#include "sound/sound.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "world/events.h"
#include "world/run.h"

namespace brindle {

namespace {

using namespace actions;

// ---- sounds and CD

bool SoundExists(CallContext& ctx, const RValue& sound) {
    // Checks only that the index names a loaded sound. Every sound action asks this first, so the
    // later Sound_ calls never receive an index that does not exist.
    return Sound_System(ctx.game).Exists(Arg_Int32(sound));
}

// The second argument is the loop flag: once when it is off, looping when it is on.
void F_action_sound(CallContext& ctx, int, Args args, RValue&) {
    // A missing sound is reported through the action error path and nothing plays; the game goes
    // on.
    if (!SoundExists(ctx, args[0])) {
        Report(ctx, "Trying to play non-existing sound.");
        return;
    }
    Sound_Play(ctx.game, Arg_Int32(args[0]), Arg_Flag(args[1]));
}

void F_action_end_sound(CallContext& ctx, int, Args args, RValue&) {
    if (!SoundExists(ctx, args[0])) {
        Report(ctx, "Trying to stop non-existing sound.");
        return;
    }
    Sound_Stop(ctx.game, Arg_Int32(args[0]));
}

// The && keeps Sound_IsPlaying from ever seeing a missing index; a missing sound reads as "not
// playing" (0) without an error message.
void F_action_if_sound(CallContext& ctx, int, Args args, RValue& result) {
    Answer(result, SoundExists(ctx, args[0]) && Sound_IsPlaying(ctx.game, Arg_Int32(args[0])));
}

// There is no CD drive here: the CD functions do nothing and read 0, and so do these actions.
void F_action_cd_command(CallContext&, int, Args, RValue&) {}

// action_cd_present and action_cd_playing share this function and always answer 0, just as
// action_cd_play, action_cd_stop, action_cd_pause and action_cd_resume share the empty function
// above.
void F_action_cd_question(CallContext&, int, Args, RValue& result) {
    Answer(result, false);
}

// ---- rooms

void RoomChange(Game& game, int32_t room, const RValue& transition) {
    // Every room action comes through here, so the transition argument is turned into an integer
    // the same way for all of them. The change is only requested; the room is switched by the run
    // loop, not during this call.
    Run_RoomRequest(game, room, Arg_Int32(transition));
}

void F_action_another_room(CallContext& ctx, int, Args args, RValue&) {
    const int32_t room = Arg_Int32(args[0]);
    // An unknown room number stops the game through Run_Fatal instead of being reported and
    // skipped, and no room request is made.
    if (!ctx.game.world.rooms.Exists(room)) {
        Run_Fatal(ctx.game, fmt::format("Unexisting room number: {}", room));
        return;
    }
    RoomChange(ctx.game, room, args[1]);
}

void F_action_current_room(CallContext& ctx, int, Args args, RValue&) {
    // Requests the room already running, which restarts it with the given transition.
    RoomChange(ctx.game, ctx.game.world.room_index, args[0]);
}

void F_action_previous_room(CallContext& ctx, int, Args args, RValue&) {
    Game& game = ctx.game;
    // Compared with Room_First instead of simply stepping back, because the previous room is found
    // through the room order (Room_Previous), which need not follow the room indices.
    if (game.world.room_index == Room_First(game)) {
        Run_Fatal(game, "Moving to previous room before the first room.");
        return;
    }
    RoomChange(game, Room_Previous(game, game.world.room_index), args[0]);
}

void F_action_next_room(CallContext& ctx, int, Args args, RValue&) {
    Game& game = ctx.game;
    // At the last room of the order there is nowhere to go, so the game stops with a fatal error
    // instead of wrapping around.
    if (game.world.room_index == Room_Last(game)) {
        Run_Fatal(game, "Moving to next room after the last room.");
        return;
    }
    RoomChange(game, Room_Next(game, game.world.room_index), args[0]);
}

void F_action_if_previous_room(CallContext& ctx, int, Args, RValue& result) {
    // 1 unless this is the first room of the order, so a 0 here means that action_previous_room
    // would fail.
    Answer(result, ctx.game.world.room_index != Room_First(ctx.game));
}

void F_action_if_next_room(CallContext& ctx, int, Args, RValue& result) {
    Answer(result, ctx.game.world.room_index != Room_Last(ctx.game));
}

// ---- timing and time lines

void F_action_set_alarm(CallContext& ctx, int, Args args, RValue&) {
    // Alarms belong to an instance; with no self (for example code run outside any instance) the
    // action does nothing.
    CInstance* self = ctx.self;
    if (!self) return;
    const int32_t alarm = Arg_Int32(args[1]);
    const int32_t steps = Arg_Int32(args[0]);
    const int32_t current = self->GetAlarm(alarm);
    // Relative adds only to an alarm that is set; the sum stops at the ends of the range.
    const int64_t sum = std::clamp<int64_t>(int64_t{current} + steps, INT32_MIN, INT32_MAX);
    // An alarm that is not set (current below 0, such as -1) ignores the relative option: relative
    // 5 steps on it sets 5, not 4.
    self->SetAlarm(alarm, Relative(ctx) && current >= 0 ? static_cast<int32_t>(sum) : steps);
}

void F_action_sleep(CallContext& ctx, int, Args args, RValue&) {
    Game& game = ctx.game;
    // With the redraw flag on, the room is drawn and, when the host has a present_frame hook,
    // shown before the wait, so the player sees the current state during the pause.
    if (Arg_Flag(args[1])) {
        Run_DrawRoom(game);
        if (game.world.hooks.present_frame) game.world.hooks.present_frame(game);
    }
    // The argument is multiplied by 1000 and rounded before Run_Wait: 250 becomes 250000, and
    // 0.0004 rounds to 0.
    Run_Wait(game, Real_Round(D(args[0]) * 1000.0));
}

// The position is rounded, so a time line set with 5.6 starts at moment 6. The running and loop
// flags are left to the callers.
void SetTimeline(CInstance& self, const RValue& timeline, const RValue& position) {
    self.i_timelineindex = Arg_Int32(timeline);
    self.i_timelineposition = Arg_Rounded(position);
}

void F_action_set_timeline(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    SetTimeline(*ctx.self, args[0], args[1]);
    // This older form always starts the time line running and leaves its loop setting as it was.
    ctx.self->i_timelinerunning = true;
}

void F_action_timeline_set(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    SetTimeline(*ctx.self, args[0], args[1]);
    // The start option runs the time line when it is 0 and leaves it stopped otherwise; looping is
    // on only for exactly 1.
    ctx.self->i_timelinerunning = Arg_Int(args[2]) == 0;
    ctx.self->i_timelineloop = Arg_Int(args[3]) == 1;
}

void F_action_timeline_start(CallContext& ctx, int, Args, RValue&) {
    if (ctx.self) ctx.self->i_timelinerunning = true;
}

void F_action_timeline_pause(CallContext& ctx, int, Args, RValue&) {
    if (ctx.self) ctx.self->i_timelinerunning = false;
}

void F_action_timeline_stop(CallContext& ctx, int, Args, RValue&) {
    if (!ctx.self) return;
    // Stop rewinds to 0 as well, while pause (above) keeps the position, so a later start resumes
    // from where pause left it.
    ctx.self->i_timelineposition = 0;
    ctx.self->i_timelinerunning = false;
}

void F_action_set_timeline_position(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    // Rounded first, then made relative: 5.6 with relative on at position 10 gives 16.
    const double position = Arg_Rounded(args[0]);
    ctx.self->i_timelineposition = Value(ctx, ctx.self->i_timelineposition, position);
}

void F_action_set_timeline_speed(CallContext& ctx, int, Args args, RValue&) {
    // Speed is not rounded, so fractional speeds such as 0.5 are kept; relative adds to the
    // current speed.
    if (ctx.self) ctx.self->i_timelinespeed = Value(ctx, ctx.self->i_timelinespeed, D(args[0]));
}

// ---- messages, splash screens and the web

void F_action_message(CallContext& ctx, int, Args args, RValue&) {
    Message_ShowText(ctx.game, args[0]);
}

void F_action_show_info(CallContext& ctx, int, Args, RValue&) {
    Info_Show(ctx.game);
}

// As show_video: full screen or in the game window, looping when loop is not 0.
void F_action_show_video(CallContext& ctx, int, Args args, RValue&) {
    // Chooses full screen or the game window before the video starts, since Splash_ShowVideo uses
    // that choice; the third argument is the loop flag.
    Splash_FullOrMain(ctx.game, Arg_Int(args[1]) != 0);
    Splash_ShowVideo(ctx.game, Dialog_ShownText(args[0]), Arg_Int(args[2]) != 0);
}

void F_action_splash_video(CallContext& ctx, int, Args args, RValue&) {
    // Unlike action_show_video, the loop argument here is read for truth with RValue_IsTrue
    // instead of compared with 0, and the window choice is left as the splash settings have it.
    Splash_ShowVideo(ctx.game, Dialog_ShownText(args[0]), RValue_IsTrue(args[1]));
}

void F_action_splash_text(CallContext& ctx, int, Args args, RValue&) {
    Splash_ShowText(ctx.game, Dialog_ShownText(args[0]), 0);
}

void F_action_splash_image(CallContext& ctx, int, Args args, RValue&) {
    Splash_ShowImage(ctx.game, Dialog_ShownText(args[0]), 0);
}

// The page goes to the platform shell as execute_shell sends a name without parameters.
void OpenWebPage(CallContext& ctx, const RValue& address) {
    // In secure mode no external program is started; the action is reported and skipped.
    if (ctx.game.secureMode) {
        Report(ctx, "In secure mode you cannot open webpages.");
        return;
    }
    const std::string& name = Arg_Str(address);
    // The address goes to Files_Shell as the program name with empty parameters; a negative return
    // means no process was started.
    const int pid = Files_Shell(name, "");
    if (pid < 0) {
        Report(ctx, "Failed to open the webpage.");
        return;
    }
    // A started process is handed to the host's file state by its pid instead of being dropped
    // here.
    Files_KeepChild(Host_Of(ctx.game).files, pid);
}

void F_action_splash_web(CallContext& ctx, int, Args args, RValue&) {
    // The second argument picks where: when its flag is on the page opens outside through the
    // shell, otherwise it is shown in the game as a splash screen.
    if (Arg_Flag(args[1])) {
        OpenWebPage(ctx, args[0]);
        return;
    }
    Splash_ShowWeb(ctx.game, Dialog_ShownText(args[0]));
}

void F_action_webpage(CallContext& ctx, int, Args args, RValue&) {
    OpenWebPage(ctx, args[0]);
}

void F_action_splash_settings(CallContext& ctx, int, Args args, RValue&) {
    SplashSettings& s = Dialogs_Of(ctx.game).splash;
    // Mode 0 shows splash screens in the game's main window, 2 full screen; any other mode sets
    // both flags false.
    const int64_t mode = Arg_Int(args[1]);
    s.caption = Dialog_ShownText(args[0]);
    s.fullscreen = mode == 2;
    s.main = mode == 0;
    // These three options are on when their argument is 0, not 1: a close-button argument of 0
    // turns the close button on.
    s.closeButton = Arg_Int(args[2]) == 0;
    s.stopKey = Arg_Int(args[3]) == 0;
    s.stopMouse = Arg_Int(args[4]) == 0;
}

void F_action_if_question(CallContext& ctx, int, Args args, RValue& result) {
    // The dialog's answer becomes 1 for yes and 0 for no.
    Answer(result, Message_Question(ctx.game, args[0]));
}

// ---- the game

void F_action_end_game(CallContext& ctx, int, Args, RValue&) {
    Run_RequestEnd(ctx.game);
}

void F_action_restart_game(CallContext& ctx, int, Args, RValue&) {
    Run_RequestRestart(ctx.game);
}

void F_action_save_game(CallContext& ctx, int, Args args, RValue&) {
    // Saving is done at once by Run_SaveGame, while loading (below) is only requested, so the load
    // happens after the current step.
    Run_SaveGame(ctx.game, Arg_Str(args[0]));
}

void F_action_load_game(CallContext& ctx, int, Args args, RValue&) {
    Run_RequestLoad(ctx.game, Arg_Str(args[0]));
}

// ---- replacing resources

bool CanReplace(CallContext& ctx, bool exists, const RValue& fname) {
    // The resource check comes before the file check, so a missing resource is reported even when
    // the file is also missing, and only one message is shown.
    if (!exists) {
        Report(ctx, "Trying to replace non-existing resource.");
        return false;
    }
    if (!Files_Exists(Arg_Str(fname))) {
        Report(ctx, "File does not exist.");
        return false;
    }
    return true;
}

// Matches the end of the name without regard to case, comparing each character lowered against
// ext, so ext must be given in lower case: "Hero.BDSPR" matches ".bdspr". A name shorter than ext
// never matches.
bool HasExtension(const std::string& name, std::string_view ext) {
    if (name.size() < ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = name[name.size() - ext.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != ext[i]) return false;
    }
    return true;
}

// An image strip keeps the sprite's origin, with background removal on and smoothing off.
void F_action_replace_sprite(CallContext& ctx, int, Args args, RValue&) {
    const int32_t ind = Arg_Int32(args[0]);
    if (!CanReplace(ctx, ctx.game.world.sprites.Exists(ind), args[1])) return;
    SpriteList& sprites = ctx.game.world.sprites;
    const std::string& fname = Arg_Str(args[1]);
    // A file of the project's own sprite format replaces the whole sprite through ReplaceSprite,
    // with its own settings; the image-count argument and the origin are not used then.
    if (HasExtension(fname, ".bdspr")) {
        sprites.ReplaceSprite(ind, fname);
        return;
    }
    const CSprite& sprite = *sprites.Data(ind);
    // Any other file is treated as an image strip cut into the given number of images; the origin
    // is read from the old sprite before Replace runs.
    sprites.Replace(ind, fname, Arg_Int32(args[2]), true, false, sprite.i_xorig, sprite.i_yorig);
}

// The sound keeps its kind and preload setting.
void F_action_replace_sound(CallContext& ctx, int, Args args, RValue&) {
    const int32_t ind = Arg_Int32(args[0]);
    if (!CanReplace(ctx, Sound_System(ctx.game).Exists(ind), args[1])) return;
    SoundSystem& sounds = Sound_System(ctx.game);
    // The sound is fetched after CanReplace has confirmed it exists, so the dereference is on a
    // loaded sound.
    CSound& sound = *sounds.Get(ind);
    sounds.LoadFromFile(sound, Arg_Str(args[1]), sound.s_kind, sound.s_preload);
}

void F_action_replace_background(CallContext& ctx, int, Args args, RValue&) {
    const int32_t ind = Arg_Int32(args[0]);
    if (!CanReplace(ctx, ctx.game.world.backgrounds.Exists(ind), args[1])) return;
    BackgroundList& backgrounds = ctx.game.world.backgrounds;
    const std::string& fname = Arg_Str(args[1]);
    // As with sprites, the project's own background format replaces the whole background; any
    // other file goes through Replace with both options off.
    if (HasExtension(fname, ".bdbck")) {
        backgrounds.ReplaceBackground(ind, fname);
        return;
    }
    backgrounds.Replace(ind, fname, false, false);
}

// ---- score, lives and health

// Text drawn for a value: a string as it is, a whole real as an integer, other reals with two
// decimals.
std::string ValueText(const RValue& v) {
    if (v.isString()) return v.str();
    // A real counts as whole when it equals its floor and is below 1e15 in size, which keeps the
    // int64 cast exact: 3.0 shows as "3", 2.5 as "2.50", 1e16 as "10000000000000000.00". NaN fails
    // the comparison and goes to the two-decimal form.
    if (v.val == std::floor(v.val) && std::fabs(v.val) < 1e15)
        return fmt::format("{}", static_cast<int64_t>(v.val));
    return fmt::format("{:.2f}", v.val);
}

void DrawText(CallContext& ctx, double x, double y, const std::string& text) {
    // Uses a default TextStyle, so the text takes the current font, colour and alignment with no
    // scaling or turning.
    Text_Draw(ctx.game, text, x, y, TextStyle{});
}

void F_action_draw_variable(CallContext& ctx, int, Args args, RValue&) {
    // Only the position follows the relative option; the value itself is shown as it is.
    DrawText(ctx, X(ctx, args[1]), Y(ctx, args[2]), ValueText(args[0]));
}

void F_action_set_score(CallContext& ctx, int, Args args, RValue&) {
    double& score = ctx.game.world.score;
    // The score is rounded before the relative option applies: 2.6 added to 10 gives 13.
    score = Value(ctx, score, Arg_Rounded(args[0]));
}

void F_action_if_score(CallContext& ctx, int, Args args, RValue& result) {
    // The comparison uses the argument unrounded, so comparing a score of 3 with 2.5 for "equal
    // to" fails.
    Answer(result, Compare(ctx.game.world.score, D(args[0]), Arg_Int(args[1])));
}

void F_action_draw_score(CallContext& ctx, int, Args args, RValue&) {
    // The caption argument is placed directly in front of the score's text: caption "Score: " and
    // score 120 draw "Score: 120".
    DrawText(ctx, X(ctx, args[0]), Y(ctx, args[1]), Arg_Str(args[2]) + ValueText(R(ctx.game.world.score)));
}

// Falling to 0 or less from above 0 raises the event once, while no room change is pending.
void SetWithEvent(CallContext& ctx, double& field, double value, int32_t event) {
    // The old value is kept so the event fires only on the step that crosses from above 0: lives 1
    // set to 0 raises it, lives 0 set to -1 does not.
    const double old = field;
    field = value;
    // While a room change is waiting, the event is not raised at all, and it is not raised later
    // either.
    if (old > 0 && value <= 0 && !ctx.game.Run_NewRoom.Pending()) Event_PerformAll(ctx.game, ev_other, event);
}

void F_action_set_life(CallContext& ctx, int, Args args, RValue&) {
    double& lives = ctx.game.world.lives;
    // Lives are rounded like the score; health (below) is not, so health can hold fractions such
    // as 99.5.
    SetWithEvent(ctx, lives, Value(ctx, lives, Arg_Rounded(args[0])), ev_no_more_lives);
}

void F_action_if_life(CallContext& ctx, int, Args args, RValue& result) {
    // As with the score, the stored lives are compared with the argument unrounded.
    Answer(result, Compare(ctx.game.world.lives, D(args[0]), Arg_Int(args[1])));
}

void F_action_draw_life(CallContext& ctx, int, Args args, RValue&) {
    DrawText(ctx, X(ctx, args[0]), Y(ctx, args[1]), Arg_Str(args[2]) + ValueText(R(ctx.game.world.lives)));
}

void F_action_draw_life_images(CallContext& ctx, int, Args args, RValue&) {
    const int32_t ind = Arg_Int32(args[2]);
    const CSprite* sprite = ctx.game.world.sprites.Data(ind);
    // An index without sprite data draws nothing, with no error message.
    if (!sprite) return;
    const double width = sprite->GetWidth();
    const double x = X(ctx, args[0]), y = Y(ctx, args[1]);
    // Lives are truncated toward zero, so 2.9 lives draw 2 pictures and zero or negative lives
    // draw none; the loop also stops at 10000 pictures.
    const int64_t n = static_cast<int64_t>(ctx.game.world.lives);
    // Pictures are drawn left to right one sprite width apart, all with subimage 0.
    for (int64_t i = 0; i < n && i < 10000; ++i)
        Sprite_DrawSimple(ctx.game, ind, 0, x + static_cast<double>(i) * width, y);
}

void F_action_set_health(CallContext& ctx, int, Args args, RValue&) {
    double& health = ctx.game.world.health;
    SetWithEvent(ctx, health, Value(ctx, health, D(args[0])), ev_no_more_health);
}

void F_action_if_health(CallContext& ctx, int, Args args, RValue& result) {
    Answer(result, Compare(ctx.game.world.health, D(args[0]), Arg_Int(args[1])));
}

// Colours by name (0xBBGGRR).
enum : uint32_t {
    kBlack = 0x000000,
    kGray = 0x808080,
    kSilver = 0xC0C0C0,
    kWhite = 0xFFFFFF,
    kMaroon = 0x000080,
    kGreen = 0x008000,
    kOlive = 0x008080,
    kNavy = 0x800000,
    kPurple = 0x800080,
    kTeal = 0x808000,
    kRed = 0x0000FF,
    kLime = 0x00FF00,
    kYellow = 0x00FFFF,
    kBlue = 0xFF0000,
    kFuchsia = 0xFF00FF,
    kAqua = 0xFFFF00,
};
// The order of this list gives the meaning of the colour choice numbers of the health bar: the
// background's choice 1 is black and 16 is aqua, while the bar's choice 2 is black.
constexpr uint32_t kPlainColours[] = {kBlack,  kGray, kSilver, kWhite, kMaroon, kGreen, kOlive,   kNavy,
                                      kPurple, kTeal, kRed,    kLime,  kYellow, kBlue,  kFuchsia, kAqua};

uint32_t HealthBackColour(int64_t choice) {
    // Choices 1 to 16 pick from the list; anything else, 0 included, gives black, and choice 0
    // also turns the background off in action_draw_health.
    return choice >= 1 && choice <= 16 ? kPlainColours[choice - 1] : kBlack;
}

// Empty, half and full colours of the bar.
void HealthBarColours(int64_t choice, uint32_t& empty, uint32_t& full) {
    // Choice 0 runs from red when empty to lime when full, and choice 1 from black to white.
    if (choice == 0) {
        empty = kRed;
        full = kLime;
    } else if (choice == 1) {
        empty = kBlack;
        full = kWhite;
    } else {
        // Choices 2 to 17 give a bar of a single colour: choice 12 takes index 10, kRed. Out of
        // range gives black.
        empty = full = choice >= 2 && choice <= 17 ? kPlainColours[choice - 2] : kBlack;
    }
}

void F_action_draw_health(CallContext& ctx, int, Args args, RValue&) {
    // The background choice is read once and used twice: for its colour and for whether a
    // background is drawn at all.
    const int64_t back = Arg_Int(args[4]);
    uint32_t empty, full;
    HealthBarColours(Arg_Int(args[5]), empty, full);
    // Left to right, with the border, and the background unless its choice is 0.
    Draw_Healthbar(Graphics_Of(ctx.game), X(ctx, args[0]), Y(ctx, args[1]), X(ctx, args[2]), Y(ctx, args[3]),
                   ctx.game.world.health, HealthBackColour(back), empty, full, 0, back != 0, true);
}

void F_action_set_caption(CallContext& ctx, int, Args args, RValue&) {
    CaptionDisplay& c = ctx.game.world.caption_display;
    // score_set is raised on every call, even when all three show options are off.
    c.score_set = true;
    // A show option is on only for exactly 1; the flag is stored as the real 1 or 0.
    c.show_score = R(Arg_Int(args[0]) == 1);
    // The caption texts are stored as the RValues passed in, without being turned into strings
    // here.
    c.caption_score = args[1];
    c.show_lives = R(Arg_Int(args[2]) == 1);
    c.caption_lives = args[3];
    c.show_health = R(Arg_Int(args[4]) == 1);
    c.caption_health = args[5];
}

// The font description of the highscore action: name, size, colour, then bold, italic,
// underline and strike-out flags ("1" for on), separated by commas.
void F_action_highscore_show(CallContext& ctx, int, Args args, RValue&) {
    std::vector<std::string> parts;
    const std::string& text = Arg_Str(args[4]);
    size_t start = 0;
    // Splits on every comma, so "Arial,14,0,1,1" gives five parts; no quoting is recognised, and a
    // font name with a comma would be split too.
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    // Pads to seven parts with empty strings, so a short description still has every field: a
    // missing size reads as 0 through atof, and a missing flag counts as off.
    parts.resize(7);
    const double size = std::atof(parts[1].c_str());
    // Bold is bit 1, italic 2, underline 4 and strike-out 8, and each is on only for exactly "1":
    // "Arial,14,0,1,1" gives style 3. The colour in the third part is not used here.
    const int style = (parts[3] == "1" ? 1 : 0) | (parts[4] == "1" ? 2 : 0) | (parts[5] == "1" ? 4 : 0) |
                      (parts[6] == "1" ? 8 : 0);
    Game& game = ctx.game;
    // The settings are all made before Highscore_Show, which reads them.
    Highscore_SetBackground(game, Arg_Int(args[0]));
    Highscore_SetBorder(game, Arg_Int(args[1]) == 1);
    Highscore_SetColors(game, 0xFFFFFF, Arg_Int(args[2]), Arg_Int(args[3]));
    // Underline and strike-out make a style the window does not take: the font keeps its style.
    Highscore_SetFont(game, parts[0], Real_Round(size), style);
    // The score is passed as an integer after its conversion through an RValue.
    Highscore_Show(game, Arg_Int32(R(game.world.score)));
    // All input state is cleared once Highscore_Show returns.
    Input_ClearAll(game.world.input);
}

void F_action_highscore_clear(CallContext& ctx, int, Args, RValue&) {
    Highscore_Clear(ctx.game);
}

// ---- particles: one system of the actions, with 16 type and 16 emitter slots

// The actions' system, made when it has none (or when the game destroyed it).
RParticleSystem& Parts(CallContext& ctx) {
    ActionParticles& p = ctx.game.actionParticles;
    // The stored id is checked on every use, so a system the game destroyed by other means is
    // remade here.
    if (!PartSystem_Get(ctx.game, p.system)) p.system = PartSystem_Create(ctx.game);
    return *PartSystem_Get(ctx.game, p.system);
}

int32_t Slot(const RValue& v) {
    const int32_t k = Arg_Int32(v);
    // Slot numbers run from 0 to kSlots minus 1; anything else becomes -1, which every caller
    // treats as "no slot".
    return k >= 0 && k < ActionParticles::kSlots ? k : -1;
}

// The type in a slot, made on first use; null for a slot number out of range.
RParticleType* TypeIn(CallContext& ctx, int32_t slot, int32_t* id = nullptr) {
    // Called first so the system exists even when the slot is out of range and null is returned.
    Parts(ctx);
    if (slot < 0) return nullptr;
    int32_t& t = ctx.game.actionParticles.types[static_cast<size_t>(slot)];
    // A slot holding -1, or the id of a type that is gone, gets a new type whose id is written
    // back into the slot, so later calls with the same slot reach the same type.
    if (!PartType_Get(ctx.game, t)) t = PartType_Create(ctx.game);
    // id is only written when a type was found or made; for an out-of-range slot the caller's
    // initial value (-1 in this file) stays.
    if (id) *id = t;
    return PartType_Get(ctx.game, t);
}

void F_action_partsyst_create(CallContext& ctx, int, Args args, RValue&) {
    RParticleSystem& s = Parts(ctx);
    // Creating the system again empties the existing one rather than making a second system.
    PartSystem_Clear(s);
    // A NaN depth is stored as 0.
    s.depth = std::isnan(D(args[0])) ? 0 : D(args[0]);
    ActionParticles& p = ctx.game.actionParticles;
    // All slots are emptied, so the next use of any slot makes a new type or emitter instead of
    // reusing an old id.
    p.types.fill(-1);
    p.emitters.fill(-1);
}

void F_action_partsyst_destroy(CallContext& ctx, int, Args, RValue&) {
    PartSystem_Destroy(ctx.game, ctx.game.actionParticles.system);
    // -1 makes the next particle action create a new system through Parts.
    ctx.game.actionParticles.system = -1;
}

void F_action_partsyst_clear(CallContext& ctx, int, Args, RValue&) {
    // Removes only the particles; types, emitters and the slot table stay.
    Parts(ctx).particles.clear();
}

void SetSize(RParticleType& t, double lo, double hi, double incr) {
    t.sizemin = lo;
    t.sizemax = hi;
    t.sizeincr = incr;
    // The random size change per step is set to 0 by every action that sets sizes.
    t.sizerand = 0;
}

void SetColours(RParticleType& t, int32_t mode, int64_t c1, int64_t c2) {
    t.colmode = mode;
    // Only the low 24 bits of each colour are kept, so any bits above the colour are dropped.
    t.colpar[0] = static_cast<double>(c1 & 0xFFFFFF);
    t.colpar[1] = static_cast<double>(c2 & 0xFFFFFF);
}

void F_action_parttype_create_old(CallContext& ctx, int, Args args, RValue&) {
    RParticleType* t = TypeIn(ctx, Slot(args[0]));
    if (!t) return;
    t->shape = Arg_Int32(args[1]);
    // The old form has no sprite: -1 makes the type use its shape, and its size never grows
    // (increment 0).
    t->sprite = -1;
    SetSize(*t, D(args[2]), D(args[3]), 0);
    // The old form always uses colour mode 1 with the two given colours.
    SetColours(*t, 1, Arg_Int(args[4]), Arg_Int(args[5]));
}

void F_action_parttype_create(CallContext& ctx, int, Args args, RValue&) {
    RParticleType* t = TypeIn(ctx, Slot(args[0]));
    if (!t) return;
    t->shape = Arg_Int32(args[1]);
    t->sprite = Arg_Int32(args[2]);
    // A sprite type always animates, without stretching and without random subimages.
    t->spriteanim = true;
    t->spritestretch = t->spriterandom = false;
    SetSize(*t, D(args[3]), D(args[4]), D(args[5]));
}

void F_action_parttype_color(CallContext& ctx, int, Args args, RValue&) {
    RParticleType* t = TypeIn(ctx, Slot(args[0]));
    if (!t) return;
    // A changing argument other than 0 selects colour mode 1, 0 selects mode 5; the alpha runs
    // from start to end through their mean: start 1 and end 0 give a middle of 0.5.
    SetColours(*t, D(args[1]) != 0 ? 1 : 5, Arg_Int(args[2]), Arg_Int(args[3]));
    t->alphastart = D(args[4]);
    t->alphaend = D(args[5]);
    t->alphamiddle = (t->alphastart + t->alphaend) / 2;
}

void F_action_parttype_life(CallContext& ctx, int, Args args, RValue&) {
    if (RParticleType* t = TypeIn(ctx, Slot(args[0]))) {
        // Life spans are read as integers, so fractions are dropped.
        t->lifemin = Arg_Int32(args[1]);
        t->lifemax = Arg_Int32(args[2]);
    }
}

// Friction is a speed that falls every step.
void F_action_parttype_speed(CallContext& ctx, int, Args args, RValue&) {
    if (RParticleType* t = TypeIn(ctx, Slot(args[0]))) {
        t->spmin = D(args[1]);
        t->spmax = D(args[2]);
        // Friction is stored as a negative speed increment: friction 0.1 lowers the speed by 0.1
        // each step. Random changes of speed and direction are set to 0.
        t->spincr = -D(args[5]);
        t->sprand = 0;
        t->dirmin = D(args[3]);
        t->dirmax = D(args[4]);
        t->dirincr = t->dirrand = 0;
    }
}

void F_action_parttype_gravity(CallContext& ctx, int, Args args, RValue&) {
    if (RParticleType* t = TypeIn(ctx, Slot(args[0]))) {
        t->grav = D(args[1]);
        t->gravdir = D(args[2]);
    }
}

void F_action_parttype_secondary(CallContext& ctx, int, Args args, RValue&) {
    int32_t step = -1, death = -1;
    // The step and death types are looked up, and made when their slots are empty, before the
    // target type is fetched, so no type is created while t is held. An out-of-range slot leaves
    // -1, meaning no secondary particles.
    TypeIn(ctx, Slot(args[1]), &step);
    TypeIn(ctx, Slot(args[3]), &death);
    if (RParticleType* t = TypeIn(ctx, Slot(args[0]))) {
        t->stepnumber = Arg_Int32(args[2]);
        t->steptype = step;
        t->deathnumber = Arg_Int32(args[4]);
        t->deathtype = death;
    }
}

REmitter* EmitterIn(CallContext& ctx, int32_t slot) {
    RParticleSystem& s = Parts(ctx);
    // Only looks up the emitter; unlike partemit_create it never makes one, and it returns null
    // for an id that PartItem_Get does not find.
    return slot < 0 ? nullptr
                    : PartItem_Get(s.emitters, ctx.game.actionParticles.emitters[static_cast<size_t>(slot)]);
}

void F_action_partemit_create(CallContext& ctx, int, Args args, RValue&) {
    RParticleSystem& s = Parts(ctx);
    const int32_t slot = Slot(args[0]);
    if (slot < 0) return;
    int32_t& e = ctx.game.actionParticles.emitters[static_cast<size_t>(slot)];
    // The slot's id is reused when it still names an emitter, otherwise a new emitter is made and
    // its id kept in the slot.
    if (!PartItem_Get(s.emitters, e)) e = PartItem_Create(s.emitters);
    REmitter& em = *PartItem_Get(s.emitters, e);
    // The region holds xmin, xmax, ymin, ymax in argument order; these are not made relative to
    // self.
    em.r = {D(args[2]), D(args[3]), D(args[4]), D(args[5])};
    em.shape = Arg_Int32(args[1]);
    // The position distribution is set to 0 on every create.
    em.posdistr = 0;
}

// The emitter is destroyed; its slot keeps the id, so the next create in the slot takes it again.
void F_action_partemit_destroy(CallContext& ctx, int, Args args, RValue&) {
    if (REmitter* e = EmitterIn(ctx, Slot(args[0]))) e->created = false;
}

void Emit(CallContext& ctx, Args args, bool stream) {
    const int32_t slot = Slot(args[0]);
    // An out-of-range slot, or one never given an emitter since the system was last created (still
    // -1), is reported; a destroyed emitter keeps its id and passes this check.
    if (slot < 0 || ctx.game.actionParticles.emitters[static_cast<size_t>(slot)] < 0) {
        Report(ctx, "The particle emitter must first be created.");
        return;
    }
    int32_t type = -1;
    // An out-of-range type slot leaves type at -1; an empty one gets a new type made here.
    TypeIn(ctx, Slot(args[1]), &type);
    REmitter* e = EmitterIn(ctx, slot);
    // An emitter id that no longer resolves is skipped silently.
    if (!e) return;
    if (stream) {
        // A stream only stores the type and count on the emitter; the particles come later, every
        // step.
        e->parttype = type;
        e->number = Arg_Int32(args[2]);
    } else {
        // A burst emits once at the call, from a copy of the emitter.
        PartEmitter_Burst(ctx.game, Parts(ctx), REmitter(*e), type, Arg_Int32(args[2]));
    }
}

void F_action_partemit_burst(CallContext& ctx, int, Args args, RValue&) {
    Emit(ctx, args, false);
}

void F_action_partemit_stream(CallContext& ctx, int, Args args, RValue&) {
    Emit(ctx, args, true);
}

// ---- the window and the drawing state

void F_action_set_cursor(CallContext& ctx, int, Args args, RValue&) {
    // The sprite index is stored in the world; the show flag picks the value 0 or -1 for
    // Window_SetCursor.
    ctx.game.world.cursor_sprite = Arg_Int32(args[0]);
    Window_SetCursor(Graphics_Of(ctx.game), Arg_Flag(args[1]) ? 0 : -1);
}

// 1 windowed, 2 full screen, anything else switches.
void F_action_fullscreen(CallContext& ctx, int, Args args, RValue&) {
    Graphics& g = Graphics_Of(ctx.game);
    const int64_t action = Arg_Int(args[0]);
    bool full;
    if (action == 1)
        full = false;
    else if (action == 2)
        full = true;
    else
        full = !g.window.fullscreen;
    Window_SetFullscreen(g, full);
}

// An effect below (where < 0.5) or above the instances, at a relative place.
void F_action_effect(CallContext& ctx, int, Args args, RValue&) {
    // The effect's position follows the relative option; its kind and size are read as integers.
    Effect_Create(ctx.game, Arg_Flag(args[5]), Arg_Int32(args[0]), X(ctx, args[1]), Y(ctx, args[2]),
                  Arg_Int32(args[3]), Arg_Colour(args[4]));
}

void F_action_color(CallContext& ctx, int, Args args, RValue&) {
    // Sets only the colour, not the alpha.
    Graphics_SetColour(Graphics_Of(ctx.game).state, Arg_Int(args[0]));
}

void F_action_font(CallContext& ctx, int, Args args, RValue&) {
    Graphics& g = Graphics_Of(ctx.game);
    Text_SetFont(g, Arg_Int(args[0]));
    // The alignment number is turned into the horizontal alignment through Text_Alignment; the
    // vertical alignment is left as it is.
    g.state.halign = Text_Alignment(Arg_Int(args[1]));
}

void F_action_snapshot(CallContext& ctx, int, Args args, RValue&) {
    Screen_Save(ctx.game, Arg_Str(args[0]));
}

// ---- drawing (in draw events; positions relative to self when the option is on)

void F_action_draw_sprite(CallContext& ctx, int, Args args, RValue&) {
    const int32_t ind = Arg_Int32(args[0]);
    if (!ctx.game.world.sprites.Exists(ind)) {
        Report(ctx, "Trying to draw a non-existing sprite.");
        return;
    }
    double sub = D(args[3]);
    // A negative subimage means the instance's own image index: -1 with an image index of 2.7
    // draws subimage 2 after the floor. With no self the negative value goes on to
    // Sprite_Subimage.
    if (sub < 0 && ctx.self) sub = ctx.self->i_imageindex;
    Sprite_DrawSimple(ctx.game, ind, Sprite_Subimage(ctx.self, std::floor(sub)), X(ctx, args[1]),
                      Y(ctx, args[2]));
}

void F_action_draw_background(CallContext& ctx, int, Args args, RValue&) {
    const int32_t ind = Arg_Int32(args[0]);
    if (!ctx.game.world.backgrounds.Exists(ind)) {
        Report(ctx, "Trying to draw a non-existing background.");
        return;
    }
    const double x = X(ctx, args[1]), y = Y(ctx, args[2]);
    // Tiled drawing uses scale 1, white blending and full alpha, so the tiles look like the plain
    // drawing.
    if (Arg_Flag(args[3]))
        Background_DrawTiled(ctx.game, ind, x, y, 1, 1, c_white, 1);
    else
        Background_DrawSimple(ctx.game, ind, x, y);
}

void F_action_draw_text(CallContext& ctx, int, Args args, RValue&) {
    Text_Draw(ctx.game, Text_OfValue(args[0]), X(ctx, args[1]), Y(ctx, args[2]), TextStyle{});
}

void F_action_draw_text_transformed(CallContext& ctx, int, Args args, RValue&) {
    TextStyle style;
    // Only this action sets transformed, so only its scales and angle take effect;
    // action_draw_text draws with the default style.
    style.transformed = true;
    style.xscale = D(args[3]);
    style.yscale = D(args[4]);
    style.angle = D(args[5]);
    Text_Draw(ctx.game, Text_OfValue(args[0]), X(ctx, args[1]), Y(ctx, args[2]), style);
}

// Shapes over a rectangle given by two corners, both relative, in the drawing colour or in the
// colours of the arguments with the current alpha.
struct Corners {
    double x1, y1, x2, y2;
};

Corners ShapeCorners(const CallContext& ctx, Args args) {
    // Both corners follow the relative option, so the shape moves with self when it is on.
    return {X(ctx, args[0]), Y(ctx, args[1]), X(ctx, args[2]), Y(ctx, args[3])};
}

uint32_t Colour(const Graphics& g, const RValue& v) {
    // Keeps the argument's colour and adds the current drawing alpha to it.
    return Graphics_WithAlpha(g.state, Arg_Int(v));
}

void F_action_draw_rectangle(CallContext& ctx, int, Args args, RValue&) {
    Graphics& g = Graphics_Of(ctx.game);
    const Corners r = ShapeCorners(ctx, args);
    const uint32_t c = g.state.colour;
    // The same colour goes to all four corners; the fifth argument is passed on as
    // Draw_Rectangle's last flag, which the guide reads as 0 filled and 1 outline.
    Draw_Rectangle(g, r.x1, r.y1, r.x2, r.y2, c, c, c, c, Arg_Flag(args[4]));
}

void F_action_draw_ellipse(CallContext& ctx, int, Args args, RValue&) {
    Graphics& g = Graphics_Of(ctx.game);
    const Corners r = ShapeCorners(ctx, args);
    Draw_Ellipse(g, r.x1, r.y1, r.x2, r.y2, g.state.colour, g.state.colour, Arg_Flag(args[4]));
}

void F_action_draw_gradient_hor(CallContext& ctx, int, Args args, RValue&) {
    Graphics& g = Graphics_Of(ctx.game);
    const Corners r = ShapeCorners(ctx, args);
    const uint32_t left = Colour(g, args[4]), right = Colour(g, args[5]);
    // Corner colours go left, right, right, left, so the first and last corners take the left
    // colour. The shape is always drawn filled.
    Draw_Rectangle(g, r.x1, r.y1, r.x2, r.y2, left, right, right, left, false);
}

void F_action_draw_gradient_vert(CallContext& ctx, int, Args args, RValue&) {
    Graphics& g = Graphics_Of(ctx.game);
    const Corners r = ShapeCorners(ctx, args);
    const uint32_t top = Colour(g, args[4]), bottom = Colour(g, args[5]);
    // Top, top, bottom, bottom: the first two corners take the first colour.
    Draw_Rectangle(g, r.x1, r.y1, r.x2, r.y2, top, top, bottom, bottom, false);
}

void F_action_draw_ellipse_gradient(CallContext& ctx, int, Args args, RValue&) {
    Graphics& g = Graphics_Of(ctx.game);
    const Corners r = ShapeCorners(ctx, args);
    // The first colour is the centre and the second the edge, always filled.
    Draw_Ellipse(g, r.x1, r.y1, r.x2, r.y2, Colour(g, args[4]), Colour(g, args[5]), false);
}

void F_action_draw_line(CallContext& ctx, int, Args args, RValue&) {
    Graphics& g = Graphics_Of(ctx.game);
    const Corners r = ShapeCorners(ctx, args);
    Draw_Line(g, r.x1, r.y1, r.x2, r.y2, g.state.colour, g.state.colour);
}

void F_action_draw_arrow(CallContext& ctx, int, Args args, RValue&) {
    const Corners r = ShapeCorners(ctx, args);
    // The tip size is passed on unrounded; the line uses Draw_Arrow's own colour handling.
    Draw_Arrow(Graphics_Of(ctx.game), r.x1, r.y1, r.x2, r.y2, D(args[4]));
}

// The third field of each entry is the argument count; it must match the number of names that the
// entry for the same action lists in the guide's docs table.
constexpr FunctionDef kGameActions[] = {
    {"action_sound", F_action_sound, 2},
    {"action_end_sound", F_action_end_sound, 1},
    {"action_if_sound", F_action_if_sound, 1},
    {"action_another_room", F_action_another_room, 2},
    {"action_current_room", F_action_current_room, 1},
    {"action_previous_room", F_action_previous_room, 1},
    {"action_next_room", F_action_next_room, 1},
    {"action_if_previous_room", F_action_if_previous_room, 0},
    {"action_if_next_room", F_action_if_next_room, 0},
    {"action_set_alarm", F_action_set_alarm, 2},
    {"action_sleep", F_action_sleep, 2},
    {"action_set_timeline", F_action_set_timeline, 2},
    {"action_timeline_set", F_action_timeline_set, 4},
    {"action_timeline_start", F_action_timeline_start, 0},
    {"action_timeline_pause", F_action_timeline_pause, 0},
    {"action_timeline_stop", F_action_timeline_stop, 0},
    {"action_set_timeline_position", F_action_set_timeline_position, 1},
    {"action_set_timeline_speed", F_action_set_timeline_speed, 1},
    {"action_message", F_action_message, 1},
    {"action_show_info", F_action_show_info, 0},
    {"action_show_video", F_action_show_video, 3},
    {"action_splash_video", F_action_splash_video, 2},
    {"action_splash_text", F_action_splash_text, 1},
    {"action_splash_image", F_action_splash_image, 1},
    {"action_splash_web", F_action_splash_web, 2},
    {"action_splash_settings", F_action_splash_settings, 5},
    {"action_end_game", F_action_end_game, 0},
    {"action_restart_game", F_action_restart_game, 0},
    {"action_save_game", F_action_save_game, 1},
    {"action_load_game", F_action_load_game, 1},
    {"action_replace_sprite", F_action_replace_sprite, 3},
    {"action_replace_sound", F_action_replace_sound, 2},
    {"action_replace_background", F_action_replace_background, 2},
};

// The four CD commands and the two CD questions each share one function here, with different
// argument counts.
constexpr FunctionDef kScoreAndMoreActions[] = {
    {"action_if_question", F_action_if_question, 1},
    {"action_draw_variable", F_action_draw_variable, 3},
    {"action_set_score", F_action_set_score, 1},
    {"action_if_score", F_action_if_score, 2},
    {"action_draw_score", F_action_draw_score, 3},
    {"action_highscore_show", F_action_highscore_show, 5},
    {"action_highscore_clear", F_action_highscore_clear, 0},
    {"action_set_life", F_action_set_life, 1},
    {"action_if_life", F_action_if_life, 2},
    {"action_draw_life", F_action_draw_life, 3},
    {"action_draw_life_images", F_action_draw_life_images, 3},
    {"action_set_health", F_action_set_health, 1},
    {"action_if_health", F_action_if_health, 2},
    {"action_draw_health", F_action_draw_health, 6},
    {"action_set_caption", F_action_set_caption, 6},
    {"action_partsyst_create", F_action_partsyst_create, 1},
    {"action_partsyst_destroy", F_action_partsyst_destroy, 0},
    {"action_partsyst_clear", F_action_partsyst_clear, 0},
    {"action_parttype_create_old", F_action_parttype_create_old, 6},
    {"action_parttype_create", F_action_parttype_create, 6},
    {"action_parttype_color", F_action_parttype_color, 6},
    {"action_parttype_life", F_action_parttype_life, 3},
    {"action_parttype_speed", F_action_parttype_speed, 6},
    {"action_parttype_gravity", F_action_parttype_gravity, 3},
    {"action_parttype_secondary", F_action_parttype_secondary, 5},
    {"action_partemit_create", F_action_partemit_create, 6},
    {"action_partemit_destroy", F_action_partemit_destroy, 1},
    {"action_partemit_burst", F_action_partemit_burst, 3},
    {"action_partemit_stream", F_action_partemit_stream, 3},
    {"action_cd_play", F_action_cd_command, 2},
    {"action_cd_stop", F_action_cd_command, 0},
    {"action_cd_pause", F_action_cd_command, 0},
    {"action_cd_resume", F_action_cd_command, 0},
    {"action_cd_present", F_action_cd_question, 0},
    {"action_cd_playing", F_action_cd_question, 0},
    {"action_set_cursor", F_action_set_cursor, 2},
    {"action_webpage", F_action_webpage, 1},
    {"action_draw_sprite", F_action_draw_sprite, 4},
    {"action_draw_background", F_action_draw_background, 4},
    {"action_draw_text", F_action_draw_text, 3},
    {"action_draw_text_transformed", F_action_draw_text_transformed, 6},
    {"action_draw_rectangle", F_action_draw_rectangle, 5},
    {"action_draw_gradient_hor", F_action_draw_gradient_hor, 6},
    {"action_draw_gradient_vert", F_action_draw_gradient_vert, 6},
    {"action_draw_ellipse", F_action_draw_ellipse, 5},
    {"action_draw_ellipse_gradient", F_action_draw_ellipse_gradient, 6},
    {"action_draw_line", F_action_draw_line, 4},
    {"action_draw_arrow", F_action_draw_arrow, 5},
    {"action_color", F_action_color, 1},
    {"action_font", F_action_font, 2},
    {"action_fullscreen", F_action_fullscreen, 1},
    {"action_snapshot", F_action_snapshot, 1},
    {"action_effect", F_action_effect, 6},
};

}  // namespace

// Adds this file's first table to the registry; the second table is added separately by the
// function below.
void Functions_RegisterGameActions(FunctionRegistry& registry) {
    registry.AddTable(kGameActions);
}

void Functions_RegisterScoreAndMoreActions(FunctionRegistry& registry) {
    registry.AddTable(kScoreAndMoreActions);
}

}  // namespace brindle
