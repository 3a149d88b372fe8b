// Action functions of the drag-and-drop library, part two: sounds and CD, rooms, timing and time
// lines, messages and splash screens, the game, replacing resources, score, lives and health,
// particles, the window and drawing.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "actions/actions_common.h"
#include "world/events.h"
#include "world/run.h"

namespace brindle {

namespace {

using namespace actions;

bool Yes(const RValue& v) {
    return v.isReal() && v.val >= 0.5;
}

// ---- sounds and CD

bool SoundExists(CallContext& ctx, const RValue& sound) {
    return Yes(Function_Call(ctx, "sound_exists", {sound}));
}

void F_action_sound(CallContext& ctx, int, Args args, RValue&) {
    if (!SoundExists(ctx, args[0])) {
        Report(ctx, "Trying to play non-existing sound.");
        return;
    }
    Function_Call(ctx, D(args[1]) >= 0.5 ? "sound_loop" : "sound_play", {args[0]});
}

void F_action_end_sound(CallContext& ctx, int, Args args, RValue&) {
    if (!SoundExists(ctx, args[0])) {
        Report(ctx, "Trying to stop non-existing sound.");
        return;
    }
    Function_Call(ctx, "sound_stop", {args[0]});
}

void F_action_if_sound(CallContext& ctx, int, Args args, RValue& result) {
    Answer(result, SoundExists(ctx, args[0]) && Yes(Function_Call(ctx, "sound_isplaying", {args[0]})));
}

// Actions that hand their arguments on unchanged to the function of the same purpose.
template <const char* kName, int kArgs, bool kQuestion = false>
void F_forward(CallContext& ctx, int, Args args, RValue& result) {
    RValue r;
    switch (kArgs) {
        case 0:
            r = Function_Call(ctx, kName);
            break;
        case 1:
            r = Function_Call(ctx, kName, {args[0]});
            break;
        case 2:
            r = Function_Call(ctx, kName, {args[0], args[1]});
            break;
        default:
            r = Function_Call(ctx, kName, {args[0], args[1], args[2]});
            break;
    }
    if (kQuestion) Answer(result, Yes(r));
}

constexpr char kCdPlay[] = "cd_play";
constexpr char kCdStop[] = "cd_stop";
constexpr char kCdPause[] = "cd_pause";
constexpr char kCdResume[] = "cd_resume";
constexpr char kCdPresent[] = "cd_present";
constexpr char kCdPlaying[] = "cd_playing";
constexpr char kShowMessage[] = "show_message";
constexpr char kShowInfo[] = "show_info";
constexpr char kShowVideo[] = "show_video";
constexpr char kSplashVideo[] = "splash_show_video";
constexpr char kShowQuestion[] = "show_question";
constexpr char kGameEnd[] = "game_end";
constexpr char kGameRestart[] = "game_restart";
constexpr char kGameSave[] = "game_save";
constexpr char kGameLoad[] = "game_load";
constexpr char kHighscoreClear[] = "highscore_clear";
constexpr char kScreenSave[] = "screen_save";

// ---- rooms

void RoomChange(Game& game, int32_t room, const RValue& transition) {
    Run_RoomRequest(game, room, I(transition));
}

void F_action_another_room(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    const int32_t room = I(args[0]);
    if (!ctx.game->world.rooms.Exists(room)) {
        Run_Fatal(*ctx.game, fmt::format("Unexisting room number: {}", room));
        return;
    }
    RoomChange(*ctx.game, room, args[1]);
}

void F_action_current_room(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.game) RoomChange(*ctx.game, ctx.game->world.room_index, args[0]);
}

void F_action_previous_room(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    Game& game = *ctx.game;
    if (game.world.room_index == Room_First(game)) {
        Run_Fatal(game, "Moving to previous room before the first room.");
        return;
    }
    RoomChange(game, Room_Previous(game, game.world.room_index), args[0]);
}

void F_action_next_room(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    Game& game = *ctx.game;
    if (game.world.room_index == Room_Last(game)) {
        Run_Fatal(game, "Moving to next room after the last room.");
        return;
    }
    RoomChange(game, Room_Next(game, game.world.room_index), args[0]);
}

void F_action_if_previous_room(CallContext& ctx, int, Args, RValue& result) {
    if (ctx.game) Answer(result, ctx.game->world.room_index != Room_First(*ctx.game));
}

void F_action_if_next_room(CallContext& ctx, int, Args, RValue& result) {
    if (ctx.game) Answer(result, ctx.game->world.room_index != Room_Last(*ctx.game));
}

// ---- timing and time lines

void F_action_set_alarm(CallContext& ctx, int, Args args, RValue&) {
    CInstance* self = ctx.self;
    if (!self) return;
    const int32_t alarm = I(args[1]);
    const int32_t steps = I(args[0]);
    const int32_t current = self->GetAlarm(alarm);
    // Relative adds only to an alarm that is set.
    self->SetAlarm(alarm, Relative(ctx) && current >= 0 ? current + steps : steps);
}

void F_action_sleep(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    Game& game = *ctx.game;
    if (Arg_Flag(args[1])) {
        Run_DrawRoom(game);
        if (game.world.hooks.present_frame) game.world.hooks.present_frame(game);
    }
    Run_Wait(game, Real_Round(D(args[0]) * 1000.0));
}

void SetTimeline(CInstance& self, const RValue& timeline, const RValue& position) {
    self.i_timelineindex = I(timeline);
    self.i_timelineposition = Arg_Rounded(position);
}

void F_action_set_timeline(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    SetTimeline(*ctx.self, args[0], args[1]);
    ctx.self->i_timelinerunning = true;
}

void F_action_timeline_set(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    SetTimeline(*ctx.self, args[0], args[1]);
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
    ctx.self->i_timelineposition = 0;
    ctx.self->i_timelinerunning = false;
}

void F_action_set_timeline_position(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.self) return;
    const double position = Arg_Rounded(args[0]);
    ctx.self->i_timelineposition = Value(ctx, ctx.self->i_timelineposition, position);
}

void F_action_set_timeline_speed(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.self) ctx.self->i_timelinespeed = Value(ctx, ctx.self->i_timelinespeed, D(args[0]));
}

// ---- messages, splash screens and the web

void F_action_splash_text(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "splash_show_text", {args[0], R(0)});
}

void F_action_splash_image(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "splash_show_image", {args[0], R(0)});
}

void OpenWebPage(CallContext& ctx, const RValue& address) {
    if (ctx.game && ctx.game->secureMode) {
        Report(ctx, "In secure mode you cannot open webpages.");
        return;
    }
    if (!Function_Registered(ctx, "execute_shell")) {
        Report(ctx, "Failed to open the webpage.");
        return;
    }
    Function_Call(ctx, "execute_shell", {address, S("")});
}

void F_action_splash_web(CallContext& ctx, int, Args args, RValue&) {
    if (Arg_Flag(args[1])) {
        OpenWebPage(ctx, args[0]);
        return;
    }
    Function_Call(ctx, "splash_show_web", {args[0], R(0)});
}

void F_action_webpage(CallContext& ctx, int, Args args, RValue&) {
    OpenWebPage(ctx, args[0]);
}

void F_action_splash_settings(CallContext& ctx, int, Args args, RValue&) {
    const int64_t mode = Arg_Int(args[1]);
    Function_Call(ctx, "splash_set_caption", {args[0]});
    Function_Call(ctx, "splash_set_fullscreen", {R(mode == 2)});
    Function_Call(ctx, "splash_set_main", {R(mode == 0)});
    Function_Call(ctx, "splash_set_close_button", {R(Arg_Int(args[2]) == 0)});
    Function_Call(ctx, "splash_set_stop_key", {R(Arg_Int(args[3]) == 0)});
    Function_Call(ctx, "splash_set_stop_mouse", {R(Arg_Int(args[4]) == 0)});
}

// ---- replacing resources

bool CanReplace(CallContext& ctx, const char* exists, const RValue& index, const RValue& fname) {
    if (!Yes(Function_Call(ctx, exists, {index}))) {
        Report(ctx, "Trying to replace non-existing resource.");
        return false;
    }
    if (!Yes(Function_Call(ctx, "file_exists", {fname}))) {
        Report(ctx, "File does not exist.");
        return false;
    }
    return true;
}

bool HasExtension(const std::string& name, std::string_view ext) {
    if (name.size() < ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = name[name.size() - ext.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != ext[i]) return false;
    }
    return true;
}

void F_action_replace_sprite(CallContext& ctx, int, Args args, RValue&) {
    if (!CanReplace(ctx, "sprite_exists", args[0], args[1])) return;
    if (HasExtension(Arg_Str(args[1]), ".bdspr")) {
        Function_Call(ctx, "sprite_replace_sprite", {args[0], args[1]});
        return;
    }
    const RValue xo = Function_Call(ctx, "sprite_get_xoffset", {args[0]});
    const RValue yo = Function_Call(ctx, "sprite_get_yoffset", {args[0]});
    Function_Call(ctx, "sprite_replace", {args[0], args[1], args[2], R(1), R(0), xo, yo});
}

void F_action_replace_sound(CallContext& ctx, int, Args args, RValue&) {
    if (!CanReplace(ctx, "sound_exists", args[0], args[1])) return;
    const RValue kind = Function_Call(ctx, "sound_get_kind", {args[0]});
    const RValue preload = Function_Call(ctx, "sound_get_preload", {args[0]});
    Function_Call(ctx, "sound_replace", {args[0], args[1], kind, preload});
}

void F_action_replace_background(CallContext& ctx, int, Args args, RValue&) {
    if (!CanReplace(ctx, "background_exists", args[0], args[1])) return;
    if (HasExtension(Arg_Str(args[1]), ".bdbck")) {
        Function_Call(ctx, "background_replace_background", {args[0], args[1]});
        return;
    }
    Function_Call(ctx, "background_replace", {args[0], args[1], R(0), R(0)});
}

// ---- score, lives and health

// Text drawn for a value: a string as it is, a whole real as an integer, other reals with two
// decimals.
std::string ValueText(const RValue& v) {
    if (v.isString()) return v.str();
    if (v.val == std::floor(v.val) && std::fabs(v.val) < 1e15)
        return fmt::format("{}", static_cast<int64_t>(v.val));
    return fmt::format("{:.2f}", v.val);
}

void DrawText(CallContext& ctx, double x, double y, const std::string& text) {
    Function_Call(ctx, "draw_text", {R(x), R(y), S(text)});
}

void F_action_draw_variable(CallContext& ctx, int, Args args, RValue&) {
    DrawText(ctx, X(ctx, args[1]), Y(ctx, args[2]), ValueText(args[0]));
}

void F_action_set_score(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    double& score = ctx.game->world.score;
    score = Value(ctx, score, Arg_Rounded(args[0]));
}

void F_action_if_score(CallContext& ctx, int, Args args, RValue& result) {
    if (ctx.game) Answer(result, Compare(ctx.game->world.score, D(args[0]), Arg_Int(args[1])));
}

void F_action_draw_score(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    DrawText(ctx, X(ctx, args[0]), Y(ctx, args[1]), Arg_Str(args[2]) + ValueText(R(ctx.game->world.score)));
}

// Falling to 0 or less from above 0 raises the event once, while no room change is pending.
void SetWithEvent(CallContext& ctx, double& field, double value, int32_t event) {
    const double old = field;
    field = value;
    if (old > 0 && value <= 0 && !ctx.game->Run_NewRoom.Pending()) Event_PerformAll(*ctx.game, ev_other, event);
}

void F_action_set_life(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    double& lives = ctx.game->world.lives;
    SetWithEvent(ctx, lives, Value(ctx, lives, Arg_Rounded(args[0])), ev_no_more_lives);
}

void F_action_if_life(CallContext& ctx, int, Args args, RValue& result) {
    if (ctx.game) Answer(result, Compare(ctx.game->world.lives, D(args[0]), Arg_Int(args[1])));
}

void F_action_draw_life(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    DrawText(ctx, X(ctx, args[0]), Y(ctx, args[1]), Arg_Str(args[2]) + ValueText(R(ctx.game->world.lives)));
}

void F_action_draw_life_images(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game || !Yes(Function_Call(ctx, "sprite_exists", {args[2]}))) return;
    const double width = Function_Call(ctx, "sprite_get_width", {args[2]}).val;
    const double x = X(ctx, args[0]), y = Y(ctx, args[1]);
    const int64_t n = static_cast<int64_t>(ctx.game->world.lives);
    for (int64_t i = 0; i < n && i < 10000; ++i)
        Function_Call(ctx, "draw_sprite", {args[2], R(0), R(x + static_cast<double>(i) * width), R(y)});
}

void F_action_set_health(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    double& health = ctx.game->world.health;
    SetWithEvent(ctx, health, Value(ctx, health, D(args[0])), ev_no_more_health);
}

void F_action_if_health(CallContext& ctx, int, Args args, RValue& result) {
    if (ctx.game) Answer(result, Compare(ctx.game->world.health, D(args[0]), Arg_Int(args[1])));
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
constexpr uint32_t kPlainColours[] = {kBlack,  kGray, kSilver, kWhite, kMaroon, kGreen, kOlive,   kNavy,
                                      kPurple, kTeal, kRed,    kLime,  kYellow, kBlue,  kFuchsia, kAqua};

uint32_t HealthBackColour(int64_t choice) {
    return choice >= 1 && choice <= 16 ? kPlainColours[choice - 1] : kBlack;
}

// Empty, half and full colours of the bar.
void HealthBarColours(int64_t choice, uint32_t& empty, uint32_t& full) {
    if (choice == 0) {
        empty = kRed;
        full = kLime;
    } else if (choice == 1) {
        empty = kBlack;
        full = kWhite;
    } else {
        empty = full = choice >= 2 && choice <= 17 ? kPlainColours[choice - 2] : kBlack;
    }
}

void F_action_draw_health(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    const int64_t back = Arg_Int(args[4]);
    uint32_t empty, full;
    HealthBarColours(Arg_Int(args[5]), empty, full);
    Function_Call(
        ctx, "draw_healthbar",
        {R(X(ctx, args[0])), R(Y(ctx, args[1])), R(X(ctx, args[2])), R(Y(ctx, args[3])),
         R(ctx.game->world.health), R(HealthBackColour(back)), R(empty), R(full), R(0), R(back != 0), R(1)});
}

void F_action_set_caption(CallContext& ctx, int, Args args, RValue&) {
    static constexpr const char* kShow[] = {"show_score", "show_lives", "show_health"};
    static constexpr const char* kCaption[] = {"caption_score", "caption_lives", "caption_health"};
    for (int k = 0; k < 3; ++k) {
        Variable_SetByName(ctx, kShow[k], R(Arg_Int(args[2 * k]) == 1));
        Variable_SetByName(ctx, kCaption[k], args[2 * k + 1]);
    }
}

// The font description of the highscore action: name, size, colour, then bold, italic,
// underline and strike-out flags ("1" for on), separated by commas.
void F_action_highscore_show(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    std::vector<std::string> parts;
    const std::string& text = Arg_Str(args[4]);
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    parts.resize(7);
    const double size = std::atof(parts[1].c_str());
    const int style = (parts[3] == "1" ? 1 : 0) | (parts[4] == "1" ? 2 : 0) | (parts[5] == "1" ? 4 : 0) |
                      (parts[6] == "1" ? 8 : 0);
    Function_Call(ctx, "highscore_set_background", {args[0]});
    Function_Call(ctx, "highscore_set_border", {R(Arg_Int(args[1]) == 1)});
    Function_Call(ctx, "highscore_set_colors", {R(0xFFFFFF), args[2], args[3]});
    Function_Call(ctx, "highscore_set_font", {S(parts[0]), R(size), R(style)});
    Function_Call(ctx, "highscore_show", {R(ctx.game->world.score)});
    Input_ClearAll(ctx.game->world.input);
}

// ---- particles: one system of the actions, with 16 type and 16 emitter slots

ActionParticles& Parts(CallContext& ctx) {
    ActionParticles& p = ctx.game->actionParticles;
    if (p.system < 0) p.system = I(Function_Call(ctx, "part_system_create"));
    return p;
}

int32_t Slot(const RValue& v) {
    const int32_t k = I(v);
    return k >= 0 && k < ActionParticles::kSlots ? k : -1;
}

int32_t TypeIn(CallContext& ctx, int32_t slot) {
    ActionParticles& p = Parts(ctx);
    if (slot < 0) return -1;
    int32_t& t = p.types[static_cast<size_t>(slot)];
    if (t < 0) t = I(Function_Call(ctx, "part_type_create"));
    return t;
}

void F_action_partsyst_create(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    ActionParticles& p = Parts(ctx);
    Function_Call(ctx, "part_system_clear", {R(p.system)});
    Function_Call(ctx, "part_system_depth", {R(p.system), args[0]});
    p.types.fill(-1);
    p.emitters.fill(-1);
}

void F_action_partsyst_destroy(CallContext& ctx, int, Args, RValue&) {
    if (!ctx.game) return;
    ActionParticles& p = ctx.game->actionParticles;
    if (p.system >= 0) Function_Call(ctx, "part_system_destroy", {R(p.system)});
    p.system = -1;
}

void F_action_partsyst_clear(CallContext& ctx, int, Args, RValue&) {
    if (ctx.game) Function_Call(ctx, "part_particles_clear", {R(Parts(ctx).system)});
}

void F_action_parttype_create_old(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    const RValue t = R(TypeIn(ctx, Slot(args[0])));
    Function_Call(ctx, "part_type_shape", {t, args[1]});
    Function_Call(ctx, "part_type_size", {t, args[2], args[3], R(0), R(0)});
    Function_Call(ctx, "part_type_color2", {t, args[4], args[5]});
}

void F_action_parttype_create(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    const RValue t = R(TypeIn(ctx, Slot(args[0])));
    Function_Call(ctx, "part_type_shape", {t, args[1]});
    Function_Call(ctx, "part_type_sprite", {t, args[2], R(1), R(0), R(0)});
    Function_Call(ctx, "part_type_size", {t, args[3], args[4], args[5], R(0)});
}

void F_action_parttype_color(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    const RValue t = R(TypeIn(ctx, Slot(args[0])));
    Function_Call(ctx, Arg_Int(args[1]) != 0 ? "part_type_color2" : "part_type_color_mix",
                  {t, args[2], args[3]});
    Function_Call(ctx, "part_type_alpha2", {t, args[4], args[5]});
}

void F_action_parttype_life(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.game) Function_Call(ctx, "part_type_life", {R(TypeIn(ctx, Slot(args[0]))), args[1], args[2]});
}

void F_action_parttype_speed(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    const RValue t = R(TypeIn(ctx, Slot(args[0])));
    Function_Call(ctx, "part_type_speed", {t, args[1], args[2], R(-D(args[5])), R(0)});
    Function_Call(ctx, "part_type_direction", {t, args[3], args[4], R(0), R(0)});
}

void F_action_parttype_gravity(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.game) Function_Call(ctx, "part_type_gravity", {R(TypeIn(ctx, Slot(args[0]))), args[1], args[2]});
}

void F_action_parttype_secondary(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    const RValue t = R(TypeIn(ctx, Slot(args[0])));
    Function_Call(ctx, "part_type_step", {t, args[2], R(TypeIn(ctx, Slot(args[1])))});
    Function_Call(ctx, "part_type_death", {t, args[4], R(TypeIn(ctx, Slot(args[3])))});
}

void F_action_partemit_create(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    ActionParticles& p = Parts(ctx);
    const int32_t slot = Slot(args[0]);
    if (slot < 0) return;
    int32_t& e = p.emitters[static_cast<size_t>(slot)];
    if (e < 0) e = I(Function_Call(ctx, "part_emitter_create", {R(p.system)}));
    Function_Call(ctx, "part_emitter_region",
                  {R(p.system), R(e), args[2], args[3], args[4], args[5], args[1], R(0)});
}

void F_action_partemit_destroy(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    ActionParticles& p = Parts(ctx);
    const int32_t slot = Slot(args[0]);
    if (slot >= 0 && p.emitters[static_cast<size_t>(slot)] >= 0)
        Function_Call(ctx, "part_emitter_destroy", {R(p.system), R(p.emitters[static_cast<size_t>(slot)])});
}

template <const char* kName>
void F_partemit_emit(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    ActionParticles& p = Parts(ctx);
    const int32_t slot = Slot(args[0]);
    if (slot < 0 || p.emitters[static_cast<size_t>(slot)] < 0) {
        Report(ctx, "The particle emitter must first be created.");
        return;
    }
    const int32_t type = TypeIn(ctx, Slot(args[1]));
    Function_Call(ctx, kName, {R(p.system), R(p.emitters[static_cast<size_t>(slot)]), R(type), args[2]});
}
constexpr char kEmitterBurst[] = "part_emitter_burst";
constexpr char kEmitterStream[] = "part_emitter_stream";

// ---- the window and the drawing state

void F_action_set_cursor(CallContext& ctx, int, Args args, RValue&) {
    if (!ctx.game) return;
    ctx.game->world.cursor_sprite = I(args[0]);
    Function_Call(ctx, "window_set_cursor", {R(D(args[1]) >= 0.5 ? 0 : -1)});
}

void F_action_fullscreen(CallContext& ctx, int, Args args, RValue&) {
    const int64_t action = Arg_Int(args[0]);
    bool full;
    if (action == 1)
        full = false;
    else if (action == 2)
        full = true;
    else
        full = !Yes(Function_Call(ctx, "window_get_fullscreen"));
    Function_Call(ctx, "window_set_fullscreen", {R(full)});
}

void F_action_effect(CallContext& ctx, int, Args args, RValue&) {
    const char* name = D(args[5]) < 0.5 ? "effect_create_below" : "effect_create_above";
    Function_Call(ctx, name, {args[0], R(X(ctx, args[1])), R(Y(ctx, args[2])), args[3], args[4]});
}

void F_action_color(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_set_color", {args[0]});
}

void F_action_font(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_set_font", {args[0]});
    Function_Call(ctx, "draw_set_halign", {args[1]});
}

// ---- drawing (in draw events; positions relative to self when the option is on)

void F_action_draw_sprite(CallContext& ctx, int, Args args, RValue&) {
    if (!Yes(Function_Call(ctx, "sprite_exists", {args[0]}))) {
        Report(ctx, "Trying to draw a non-existing sprite.");
        return;
    }
    double sub = D(args[3]);
    if (sub < 0 && ctx.self) sub = ctx.self->i_imageindex;
    Function_Call(ctx, "draw_sprite", {args[0], R(std::floor(sub)), R(X(ctx, args[1])), R(Y(ctx, args[2]))});
}

void F_action_draw_background(CallContext& ctx, int, Args args, RValue&) {
    if (!Yes(Function_Call(ctx, "background_exists", {args[0]}))) {
        Report(ctx, "Trying to draw a non-existing background.");
        return;
    }
    const char* name = D(args[3]) >= 0.5 ? "draw_background_tiled" : "draw_background";
    Function_Call(ctx, name, {args[0], R(X(ctx, args[1])), R(Y(ctx, args[2]))});
}

void F_action_draw_text(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_text", {R(X(ctx, args[1])), R(Y(ctx, args[2])), args[0]});
}

void F_action_draw_text_transformed(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_text_transformed",
                  {R(X(ctx, args[1])), R(Y(ctx, args[2])), args[0], args[3], args[4], args[5]});
}

// Shapes over a rectangle given by two corners, both relative.
template <const char* kName>
void F_draw_shape(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, kName,
                  {R(X(ctx, args[0])), R(Y(ctx, args[1])), R(X(ctx, args[2])), R(Y(ctx, args[3])),
                   R(D(args[4]) >= 0.5)});
}
constexpr char kDrawRectangle[] = "draw_rectangle";
constexpr char kDrawEllipse[] = "draw_ellipse";

void F_action_draw_gradient_hor(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_rectangle_color",
                  {R(X(ctx, args[0])), R(Y(ctx, args[1])), R(X(ctx, args[2])), R(Y(ctx, args[3])), args[4],
                   args[5], args[5], args[4], R(0)});
}

void F_action_draw_gradient_vert(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_rectangle_color",
                  {R(X(ctx, args[0])), R(Y(ctx, args[1])), R(X(ctx, args[2])), R(Y(ctx, args[3])), args[4],
                   args[4], args[5], args[5], R(0)});
}

void F_action_draw_ellipse_gradient(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_ellipse_color",
                  {R(X(ctx, args[0])), R(Y(ctx, args[1])), R(X(ctx, args[2])), R(Y(ctx, args[3])), args[4],
                   args[5], R(0)});
}

void F_action_draw_line(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_line",
                  {R(X(ctx, args[0])), R(Y(ctx, args[1])), R(X(ctx, args[2])), R(Y(ctx, args[3]))});
}

void F_action_draw_arrow(CallContext& ctx, int, Args args, RValue&) {
    Function_Call(ctx, "draw_arrow",
                  {R(X(ctx, args[0])), R(Y(ctx, args[1])), R(X(ctx, args[2])), R(Y(ctx, args[3])), args[4]});
}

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
    {"action_message", F_forward<kShowMessage, 1>, 1},
    {"action_show_info", F_forward<kShowInfo, 0>, 0},
    {"action_show_video", F_forward<kShowVideo, 3>, 3},
    {"action_splash_video", F_forward<kSplashVideo, 2>, 2},
    {"action_splash_text", F_action_splash_text, 1},
    {"action_splash_image", F_action_splash_image, 1},
    {"action_splash_web", F_action_splash_web, 2},
    {"action_splash_settings", F_action_splash_settings, 5},
    {"action_end_game", F_forward<kGameEnd, 0>, 0},
    {"action_restart_game", F_forward<kGameRestart, 0>, 0},
    {"action_save_game", F_forward<kGameSave, 1>, 1},
    {"action_load_game", F_forward<kGameLoad, 1>, 1},
    {"action_replace_sprite", F_action_replace_sprite, 3},
    {"action_replace_sound", F_action_replace_sound, 2},
    {"action_replace_background", F_action_replace_background, 2},
};

constexpr FunctionDef kScoreAndMoreActions[] = {
    {"action_if_question", F_forward<kShowQuestion, 1, true>, 1},
    {"action_draw_variable", F_action_draw_variable, 3},
    {"action_set_score", F_action_set_score, 1},
    {"action_if_score", F_action_if_score, 2},
    {"action_draw_score", F_action_draw_score, 3},
    {"action_highscore_show", F_action_highscore_show, 5},
    {"action_highscore_clear", F_forward<kHighscoreClear, 0>, 0},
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
    {"action_partemit_burst", F_partemit_emit<kEmitterBurst>, 3},
    {"action_partemit_stream", F_partemit_emit<kEmitterStream>, 3},
    {"action_cd_play", F_forward<kCdPlay, 2>, 2},
    {"action_cd_stop", F_forward<kCdStop, 0>, 0},
    {"action_cd_pause", F_forward<kCdPause, 0>, 0},
    {"action_cd_resume", F_forward<kCdResume, 0>, 0},
    {"action_cd_present", F_forward<kCdPresent, 0, true>, 0},
    {"action_cd_playing", F_forward<kCdPlaying, 0, true>, 0},
    {"action_set_cursor", F_action_set_cursor, 2},
    {"action_webpage", F_action_webpage, 1},
    {"action_draw_sprite", F_action_draw_sprite, 4},
    {"action_draw_background", F_action_draw_background, 4},
    {"action_draw_text", F_action_draw_text, 3},
    {"action_draw_text_transformed", F_action_draw_text_transformed, 6},
    {"action_draw_rectangle", F_draw_shape<kDrawRectangle>, 5},
    {"action_draw_gradient_hor", F_action_draw_gradient_hor, 6},
    {"action_draw_gradient_vert", F_action_draw_gradient_vert, 6},
    {"action_draw_ellipse", F_draw_shape<kDrawEllipse>, 5},
    {"action_draw_ellipse_gradient", F_action_draw_ellipse_gradient, 6},
    {"action_draw_line", F_action_draw_line, 4},
    {"action_draw_arrow", F_action_draw_arrow, 5},
    {"action_color", F_action_color, 1},
    {"action_font", F_action_font, 2},
    {"action_fullscreen", F_action_fullscreen, 1},
    {"action_snapshot", F_forward<kScreenSave, 1>, 1},
    {"action_effect", F_action_effect, 6},
};

}  // namespace

void Functions_RegisterGameActions(FunctionRegistry& registry) {
    registry.AddTable(kGameActions);
}

void Functions_RegisterScoreAndMoreActions(FunctionRegistry& registry) {
    registry.AddTable(kScoreAndMoreActions);
}

}  // namespace brindle
