#pragma once
// The object list and the event lookups the world needs: through the parent chain (with the
// collision-parent rule) and the per-event object lists the step iterates. The object and event
// records themselves are in object_records.h.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "world/named_list.h"
#include "world/records/object_records.h"

namespace brindle {

enum EventType : int32_t {
    ev_create = 0,
    ev_destroy = 1,
    ev_alarm = 2,
    ev_step = 3,
    ev_collision = 4,
    ev_keyboard = 5,
    ev_mouse = 6,
    ev_other = 7,
    ev_draw = 8,
    ev_keypress = 9,
    ev_keyrelease = 10,
    ev_trigger = 11,
};
enum StepNumber : int32_t { ev_step_normal = 0, ev_step_begin = 1, ev_step_end = 2 };
enum OtherNumber : int32_t {
    ev_outside = 0,
    ev_boundary = 1,
    ev_game_start = 2,
    ev_game_end = 3,
    ev_room_start = 4,
    ev_room_end = 5,
    ev_no_more_lives = 6,
    ev_animation_end = 7,
    ev_end_of_path = 8,
    ev_no_more_health = 9,
    ev_user0 = 10,
    ev_close_button = 30,
    ev_outside_view0 = 40,
    ev_boundary_view0 = 50,
};
enum MouseNumber : int32_t {
    ev_left_button = 0,
    ev_no_button = 3,
    ev_left_press = 4,
    ev_left_release = 7,
    ev_mouse_enter = 10,
    ev_mouse_leave = 11,
    ev_global_press = 12,
    ev_global_release = 13,
    ev_joystick1_left = 16,
    ev_joystick1_button1 = 21,
    ev_joystick2_left = 31,
    ev_joystick2_button1 = 36,
    ev_global_left_button = 50,
    ev_global_left_press = 53,
    ev_global_left_release = 56,
    ev_mouse_wheel_up = 60,
    ev_mouse_wheel_down = 61,
};

// The object list, with the lookups that climb the parent chain.
class ObjectList : public NamedList<CObject> {
  public:
    int32_t AddEmpty() { return NamedList<CObject>::AddEmpty("__newobject"); }

    // Parent chain lookups. Owner receives the object in whose event list the event was found.
    CEvent* GetEventRecursive(int32_t objind, int32_t etype, int32_t enumb, int32_t* owner = nullptr) const;
    bool HasEventRecursive(int32_t objind, int32_t etype) const;
    bool IsDecendentOf(int32_t objind, int32_t ancestor) const;

  private:
    CEvent* FindUpChain(int32_t objind, int32_t etype, int32_t enumb, int32_t* owner) const;
};

// Per event (type, number), the ascending indices of the objects that have it, parents included.
class ObjectLists {
  public:
    void Build(const ObjectList& objects, int32_t triggerCount);
    // Empty for numbers outside the built range (so keys above 128 raise nothing).
    const std::vector<int32_t>& Get(int32_t etype, int32_t enumb) const;
    // Counts the builds, so that tables derived from the lists know when to follow.
    int32_t Builds() const { return builds_; }

  private:
    std::array<std::vector<std::vector<int32_t>>, kEventTypes> lists_;
    int32_t builds_ = 0;
};

// The highest event number for which a per-event list exists, per type (-1: none).
int32_t ObjectLists_Range(int32_t etype, int32_t triggerCount);

}  // namespace brindle
