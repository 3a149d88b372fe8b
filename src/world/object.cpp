#include "world/object.h"

namespace brindle {

// Walks from objind up the parent chain; stops at a negative parent or an empty entry. The chain
// length is bounded by the list size so that a parent cycle (possible after object_set_parent)
// cannot hang the game.
CEvent* ObjectList::FindUpChain(int32_t objind, int32_t etype, int32_t enumb, int32_t* owner) const {
    int32_t guard = Count();
    for (int32_t o = objind; Exists(o) && guard-- >= 0; o = Data(o)->o_parent) {
        if (CEvent* ev = Data(o)->GetEventDirect(etype, enumb)) {
            if (owner) *owner = o;
            return ev;
        }
    }
    return nullptr;
}

CEvent* ObjectList::GetEventRecursive(int32_t objind, int32_t etype, int32_t enumb, int32_t* owner) const {
    if (CEvent* ev = FindUpChain(objind, etype, enumb, owner)) return ev;
    // A collision with X also matches an event for any ancestor of X, nearest ancestor first.
    if (etype == ev_collision && Exists(enumb)) {
        int32_t guard = Count();
        for (int32_t a = Data(enumb)->o_parent; Exists(a) && guard-- >= 0; a = Data(a)->o_parent)
            if (CEvent* ev = FindUpChain(objind, etype, a, owner)) return ev;
    }
    return nullptr;
}

bool ObjectList::HasEventRecursive(int32_t objind, int32_t etype) const {
    int32_t guard = Count();
    for (int32_t o = objind; Exists(o) && guard-- >= 0; o = Data(o)->o_parent)
        if (Data(o)->HasEventDirect(etype)) return true;
    return false;
}

bool ObjectList::IsDecendentOf(int32_t objind, int32_t ancestor) const {
    if (!Exists(objind)) return false;
    int32_t guard = Count();
    for (int32_t o = Data(objind)->o_parent; Exists(o) && guard-- >= 0; o = Data(o)->o_parent)
        if (o == ancestor) return true;
    return false;
}

int32_t ObjectLists_Range(int32_t etype, int32_t triggerCount) {
    switch (etype) {
        case ev_create:
        case ev_destroy:
        case ev_draw:
            return 0;
        case ev_alarm:
            return 12;
        case ev_step:
            return 16;
        case ev_collision:
            return -1;  // collisions use the pair table
        case ev_trigger:
            return triggerCount - 1;
        default:
            return 128;
    }
}

void ObjectLists::Build(const ObjectList& objects, int32_t triggerCount) {
    ++builds_;
    for (int32_t t = 0; t < kEventTypes; ++t) {
        auto& perNumber = lists_[static_cast<size_t>(t)];
        perNumber.assign(static_cast<size_t>(ObjectLists_Range(t, triggerCount) + 1), {});
        for (size_t n = 0; n < perNumber.size(); ++n)
            for (int32_t o = 0; o < objects.Count(); ++o)
                if (objects.Exists(o) && objects.GetEventRecursive(o, t, static_cast<int32_t>(n)))
                    perNumber[n].push_back(o);
    }
}

const std::vector<int32_t>& ObjectLists::Get(int32_t etype, int32_t enumb) const {
    static const std::vector<int32_t> none;
    if (etype < 0 || etype >= kEventTypes || enumb < 0) return none;
    const auto& perNumber = lists_[static_cast<size_t>(etype)];
    return static_cast<size_t>(enumb) < perNumber.size() ? perNumber[static_cast<size_t>(enumb)] : none;
}

}  // namespace brindle
