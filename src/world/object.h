#pragma once
// Objects are the templates of instances: default sprite, mask, depth and flags, a parent, and per
// event type a growable array of events (action lists). Reading the records from a stream lives
// with the other record readers; this file has the data and the lookups the world needs.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "world/named_list.h"

namespace brindle {

class CAction;
class CStream;

constexpr int32_t kEventTypes = 12;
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

// One event: an ordered list of actions. Actions are shared pointers so that this header needs
// no knowledge of the action class; an event with no actions counts as absent everywhere.
class CEvent {
public:
    std::vector<std::shared_ptr<CAction>> e_actions;
    int32_t e_number = 0;

    bool IsEmpty() const { return e_number <= 0; }
    CAction* Action(int32_t i) const {
        return (i >= 0 && i < e_number && static_cast<size_t>(i) < e_actions.size()) ? e_actions[i].get()
                                                                                       : nullptr;
    }
    void Clear() {
        e_actions.clear();
        e_number = 0;
    }
};

class CObject {
public:
    int32_t o_spriteindex = -1;
    bool o_solid = false;
    bool o_visible = true;
    int32_t o_depth = 0;
    bool o_persistent = false;
    int32_t o_parent = -1;
    int32_t o_mask = -1;
    // o_events[type][number]; slots exist up to the highest number ever created.
    std::array<std::vector<std::unique_ptr<CEvent>>, kEventTypes> o_events;

    void Clear();
    // Grows the type's array with empty events up to enumb; null for an invalid type or number.
    CEvent* CreateEvent(int32_t etype, int32_t enumb);
    CEvent* GetEventDirect(int32_t etype, int32_t enumb) const;
    bool HasEventDirect(int32_t etype) const;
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

private:
    std::array<std::vector<std::vector<int32_t>>, kEventTypes> lists_;
};

// The highest event number for which a per-event list exists, per type (-1: none).
int32_t ObjectLists_Range(int32_t etype, int32_t triggerCount);

}  // namespace brindle
