#pragma once
// The world's run-time state: object and room lists, the room order, live rooms, the current room,
// carried persistent instances, id counters, the event context and the per-step counters. One
// World lives in each Game, so a test can make a fresh one.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/value.h"
#include "world/backgrounds.h"
#include "world/collision.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/named_list.h"
#include "world/object.h"
#include "world/paths.h"
#include "world/planning.h"
#include "world/room.h"
#include "world/run_request.h"
#include "world/sprites.h"

namespace brindle {

struct Game;

// What the window caption shows of the score, lives and health (show_score, caption_score and
// the others), kept as the game set them.
struct CaptionDisplay {
    RValue show_score{1.0}, show_lives{0.0}, show_health{0.0};
    RValue caption_score{"Score: "}, caption_lives{"Lives: "}, caption_health{"Health: "};
    // A score of 0 shows only once the game asked for the score display itself.
    bool score_set = false;
};

// Event type while a time line moment runs.
constexpr int32_t kTimelineEventType = 100000;

// The event being run (read by built-in variables and error messages).
struct EventContext {
    int32_t event_object = 0;
    int32_t event_type = 0;
    int32_t event_number = 0;
    int32_t event_action = 0;
};

// The shape of sprite index sprite from the world's sprite list; null when it does not exist.
const SpriteShape* World_SpriteShape(const Game& game, int32_t sprite);

// Result of compiling and running a piece of code (creation code).
struct CodeRunResult {
    bool compiled = true;
    bool ran = true;
    std::string message;
};

// The pieces other subsystems plug into the world. Every hook is optional; an empty one means
// "that subsystem has nothing to do", which is what a headless world without graphics needs.
struct WorldHooks {
    // Runs an event's action list for self with other (the action runner).
    std::function<void(Game&, CInstance* self, CInstance* other, const CEvent& event)> run_event;
    // Compiles and runs code with self and other (room and instance creation code).
    std::function<CodeRunResult(Game&, CInstance* self, CInstance* other, const std::string& code)> run_code;
    // Triggers of a moment (0 normal, 1 begin, 2 end); the step event itself is the world's.
    std::function<void(Game&, int32_t moment)> trigger_check;
    std::function<void(Game&)> timelines_step;
    // Path following for one instance; returns true when the path's end was reached.
    std::function<bool(Game&, CInstance&)> adapt_path = World_AdaptPath;
    std::function<void(Game&)> collision_step = Collision_Step;
    std::function<bool(Game&, CInstance&, double x, double y, bool precise)> collision_point = World_CollisionPoint;
    std::function<void(Game&)> particles_step;
    std::function<void(Game&)> draw_room;
    // Room transitions: leaving a room with transition_kind set captures its picture; after the
    // first drawing of the new room the transition plays.
    std::function<void(Game&, int32_t kind)> transition_capture;
    std::function<void(Game&)> transition_run;
    std::function<void(Game&)> present_frame;
    std::function<void(Game&)> pump_messages;
    std::function<void(Game&)> standard_keys;
    std::function<void(Game&)> clear_globals;
    std::function<void(Game&)> library_init;
    // The extension packages' init functions at game start (false: a fatal error ends the start)
    // and their final functions at game end.
    std::function<bool(Game&)> extension_init;
    std::function<void(Game&)> extension_final;
    // The room just became current: adapt the window to it (and show it at game start).
    std::function<void(Game&, bool gamestart)> room_entered;
    std::function<void(Game&)> load_game;  // reads the file in World::load_file
    std::function<void(Game&, const std::string& fname)> save_game;
    // Joystick j (1 or 2): false when it cannot be read; axes 0..65535, buttons bit 0 = button 1.
    std::function<bool(Game&, int32_t j, int32_t& x, int32_t& y, uint32_t& buttons)> read_joystick;
    std::function<const SpriteShape*(const Game&, int32_t sprite)> sprite_shape = World_SpriteShape;
    // Everything of joystick j (1 or 2): false when it cannot be read.
    std::function<bool(Game&, int32_t j, JoystickState& out)> joystick_state;
    // Called after every step: the sound engine's fades and its share of the loopback mix.
    std::function<void(Game&)> audio_step;
    // Time that passed outside the steps (the frames of a room transition), in microseconds:
    // the sound engine's share of the loopback mix for it.
    std::function<void(Game&, int64_t us)> audio_advance;
    // Takes one input or window event as the window's own events are taken (and recorded when
    // the run records them); the headless harness feeds its scripted events here.
    std::function<void(Game&, const platform::Event&)> handle_event;
    // Queues a simulated input event (keyboard_key_press and the like) with the window's own,
    // so that it arrives through handle_event where messages are processed next. Unset (no
    // platform): the event takes effect at once.
    std::function<void(Game&, const platform::Event&)> inject_event;
    // Called at the start of every step (the headless harness feeds scripted input here).
    std::function<void(Game&)> before_step;
    // Called near the end of every step, after the step count moved (the debug window's watches).
    std::function<void(Game&)> step_done;
    // The character set of the current drawing font (chr() reads bytes in its code page); unset
    // while nothing has drawn, which means the default set, 1.
    std::function<int32_t(Game&)> text_charset;
};

// Settings of the game data the world reads.
struct WorldOptions {
    bool opt_createfirst = false;
    bool opt_freeze = false;
    bool window_active = true;
    // A player can press keys and buttons (a windowed run); headless input arrives between steps.
    bool player_input = false;
};

// The clock: microseconds from a base. The default is virtual time that only moves when the
// loop waits, which makes a headless run exact and instant.
struct WorldClock {
    std::function<int64_t()> now;
    std::function<void(Game&, int64_t us)> wait;
    int64_t virtual_now = 0;
    // The calendar (microseconds since 1970, UTC) and the system's tick count in milliseconds.
    // The runner sets both from its platform, so headless runs read virtual time; unset, they
    // read the system's clocks.
    std::function<int64_t()> wall_us;
    std::function<int64_t()> tick_ms;
};

// The clocks a game can read, from the world's clock.
int64_t World_WallMicros(const Game& game);
int64_t World_TickMs(const Game& game);
// The local date and time now, broken into its parts.
std::tm World_LocalTime(const Game& game);

// Receives the time taken by every event and script call while a profile is taken (nanoseconds,
// nested calls included in their callers).
class ProfileSink {
  public:
    virtual ~ProfileSink() = default;
    virtual void OnEvent(int32_t objind, int32_t etype, int32_t enumb, int64_t ns) = 0;
    virtual void OnScript(int32_t index, int64_t ns) = 0;
};
// A monotonic clock in nanoseconds, for the profile.
int64_t Profile_NowNs();

struct World {
    ObjectList objects;
    NamedList<CRoomRecord> rooms;  // the room resources (templates)
    SpriteList sprites;
    BackgroundList backgrounds;
    PathList paths;
    // Motion planning: the grids and the potential-field settings.
    GridTable mp_grids;
    PotentialSettings mp_settings;
    std::vector<int32_t> room_order;
    ObjectLists object_lists;
    int32_t trigger_count = 0;

    int32_t last_instance_id = kFirstInstanceId;
    int32_t last_tile_id = 10000000;

    std::vector<std::unique_ptr<CRoom>> live_rooms;
    CRoom* room = nullptr;
    int32_t room_index = -1;
    std::vector<std::unique_ptr<CInstance>> carried;
    // While the collision step runs: every instance whose box was recomputed, in order.
    std::vector<CInstance*>* bbox_log = nullptr;
    // Object pairs with a collision event, and the object-list build they were made from.
    std::vector<std::pair<int32_t, int32_t>> collision_pairs;
    int32_t collision_pairs_builds = -1;

    EventContext ev;
    int32_t Run_StepCount = 0;
    int32_t fps = 0;
    bool Run_AutoDraw = true;
    int32_t view_current = 0;
    int32_t transition_kind = 0;
    int32_t transition_steps = 80;
    double score = 0;
    double lives = -1;
    double health = 100;
    int32_t cursor_sprite = -1;
    CaptionDisplay caption_display;
    std::string load_file;  // file named by game_load, acted on at the end of the step
    // Where game_load was called: errors of the load that follows the step name that action.
    EventContext load_context;
    // A bounded run (the headless harness) ends the game after this many steps; -1 runs on.
    int32_t max_steps = -1;
    int32_t steps_run = 0;

    // Resource names for the compiler (world_script.cpp); shared so this header needs no class.
    std::shared_ptr<void> name_lookup;

    InputState input;
    WorldOptions options;
    WorldHooks hooks;
    WorldClock clock;
    // Set only while a profile is taken: the loop then times events and scripts.
    ProfileSink* profile = nullptr;
};

}  // namespace brindle
