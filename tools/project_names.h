#pragma once
// Resource names in a project: every reference (a sprite, an object's parent, an instance's
// object, a collision event, the room order, ...) may be a resource's name or its index, and an
// event may be named ("step:begin", "collision:obj_wall"). The builder resolves names to indices;
// the dumper writes a name wherever it reads back to the same index.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamedata.h"

namespace brindle::tools {

class ProjectNames {
  public:
    // Registers the resource of kind at index (names may be empty: triggers and holes).
    // file names the resource's file in messages ("objects/obj_wall.json").
    void Add(ResourceKind kind, int32_t index, const std::string& name, bool sharedNameAllowed = false,
             const std::string& file = {});
    // Game code finds a resource name in one kind only (objects first, then sprites, ...): a name
    // two resources share is ambiguous, and only a dumped game may keep one (marked in its
    // index.toml). Returns the names that clash without that mark, each with its kinds.
    std::vector<std::string> Clashes() const;

    // The index of kind named name; nullopt when no resource of that kind has the name or it
    // is ambiguous (why says which).
    std::optional<int32_t> Find(ResourceKind kind, std::string_view name, std::string* why = nullptr) const;
    // The name the dumper writes for index: a name that reads back to it in every context
    // (a valid identifier, not shared with another resource, not all digits); else empty.
    std::string SafeName(ResourceKind kind, int32_t index) const;
    int32_t Count(ResourceKind kind) const;

  private:
    struct Entry {
        ResourceKind kind;
        int32_t index;
        bool shared;
        std::string file;
    };
    std::map<std::string, std::vector<Entry>, std::less<>> byName_;
    std::array<std::vector<std::string>, kResourceKindCount> names_;
};

// A letter or "_" first, then letters, digits and "_".
bool Name_IsIdentifier(std::string_view s);

// Event names: "create", "step:begin", "alarm:3", "keyboard:left", "mouse:left-pressed",
// "collision:obj_wall", "other:user0", ... (the table in docs/project-format.md). Any event may
// also be written with a number after its kind ("keyboard:300", "collision:4").
struct EventId {
    int32_t type = 0;
    int32_t number = 0;
};
// Resolves an event name; throws KindError-like std::runtime_error text through why on failure.
std::optional<EventId> Event_FromName(std::string_view name, const ProjectNames* names, std::string& why);
// The name of an event; collisions name their object when names gives a safe name.
std::string Event_ToName(EventId id, const ProjectNames* names);

}  // namespace brindle::tools
