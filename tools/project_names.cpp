/*
 * Converts between resource names and indices, and between event names and event ids. ProjectNames
 * keeps, for each kind, the name at each index, and across all kinds every resource registered
 * under a name. Add fills both, and Clashes, Find and SafeName then read them. Event_FromName
 * parses "type" or "type:detail" against a table of twelve event types, where the detail is a
 * number, a name from a per-type table, or for collisions an object name looked up through
 * ProjectNames. Event_ToName goes the other way, preferring a name and falling back to the number.
 */
#include "project_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace brindle::tools {

namespace {

// The order in which game code looks resource names up: the first kind that knows a name wins.
constexpr ResourceKind kLookupOrder[] = {
    ResourceKind::kObject,     ResourceKind::kSprite, ResourceKind::kSound,
    ResourceKind::kBackground, ResourceKind::kPath,   ResourceKind::kFont,
    ResourceKind::kTimeline,   ResourceKind::kScript, ResourceKind::kRoom,
};

// Empty text is not a number.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int32_t> Number(std::string_view s) {
    // At most nine digits keeps the value below 10^9, so it fits int32_t and from_chars cannot
    // overflow. Leading zeros are accepted: "007" gives 7.
    if (!AllDigits(s) || s.size() > 9) return std::nullopt;
    int32_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// How each event type writes its detail: not at all, as a plain number, through one of the name
// tables below, or as an object.
enum class Numbers { kNone, kAny, kKeys, kMouse, kOther, kStep, kObject };

struct EventType {
    const char* name;
    Numbers numbers;
};

// By event type 0..11.
constexpr EventType kTypes[] = {
    {"create", Numbers::kNone},   {"destroy", Numbers::kNone},     {"alarm", Numbers::kAny},
    {"step", Numbers::kStep},     {"collision", Numbers::kObject}, {"keyboard", Numbers::kKeys},
    {"mouse", Numbers::kMouse},   {"other", Numbers::kOther},      {"draw", Numbers::kNone},
    {"keypress", Numbers::kKeys}, {"keyrelease", Numbers::kKeys},  {"trigger", Numbers::kAny},
};

using NamedNumbers = std::vector<std::pair<int32_t, std::string>>;

const NamedNumbers& KeyNames() {
    // Built once, on first use. Besides the named keys, 48..57 read "0".."9", 65..90 read
    // "a".."z", 96..105 read "numpad0".."numpad9", and 112..123 read "f1".."f12".
    static const NamedNumbers names = [] {
        NamedNumbers n = {
            {0, "nokey"},      {1, "anykey"},   {8, "backspace"},  {9, "tab"},      {13, "enter"},
            {16, "shift"},     {17, "control"}, {18, "alt"},       {19, "pause"},   {27, "escape"},
            {32, "space"},     {33, "pageup"},  {34, "pagedown"},  {35, "end"},     {36, "home"},
            {37, "left"},      {38, "up"},      {39, "right"},     {40, "down"},    {44, "printscreen"},
            {45, "insert"},    {46, "delete"},  {106, "multiply"}, {107, "add"},    {109, "subtract"},
            {110, "decimal"},  {111, "divide"}, {160, "lshift"},   {161, "rshift"}, {162, "lcontrol"},
            {163, "rcontrol"}, {164, "lalt"},   {165, "ralt"}};
        for (int c = 0; c < 10; ++c) n.push_back({48 + c, std::string(1, static_cast<char>('0' + c))});
        for (int c = 0; c < 26; ++c) n.push_back({65 + c, std::string(1, static_cast<char>('a' + c))});
        for (int c = 0; c < 10; ++c) n.push_back({96 + c, fmt::format("numpad{}", c)});
        for (int c = 0; c < 12; ++c) n.push_back({112 + c, fmt::format("f{}", c + 1)});
        return n;
    }();
    return names;
}

const NamedNumbers& MouseNames() {
    static const NamedNumbers names = [] {
        NamedNumbers n = {{0, "left-button"},     {1, "right-button"},  {2, "middle-button"},
                          {3, "no-button"},       {4, "left-pressed"},  {5, "right-pressed"},
                          {6, "middle-pressed"},  {7, "left-released"}, {8, "right-released"},
                          {9, "middle-released"}, {10, "enter"},        {11, "leave"},
                          {60, "wheel-up"},       {61, "wheel-down"}};
        // Global mouse events sit at 50 + 3*how + button, so global-left-button is 50 and
        // global-middle-released is 58.
        const char* buttons[] = {"left", "right", "middle"};
        const char* how[] = {"button", "pressed", "released"};
        for (int h = 0; h < 3; ++h)
            for (int b = 0; b < 3; ++b)
                n.push_back({50 + h * 3 + b, fmt::format("global-{}-{}", buttons[b], how[h])});
        const char* dirs[] = {"left", "right", "up", "down"};
        // Each joystick takes a block of 15: joystick1 has its directions at 16..19 and its
        // buttons at 21..28, and joystick2 has 31..34 and 36..43.
        for (int j = 0; j < 2; ++j) {
            for (int d = 0; d < 4; ++d)
                n.push_back({16 + j * 15 + d, fmt::format("joystick{}-{}", j + 1, dirs[d])});
            for (int b = 0; b < 8; ++b)
                n.push_back({21 + j * 15 + b, fmt::format("joystick{}-button{}", j + 1, b + 1)});
        }
        return n;
    }();
    return names;
}

const NamedNumbers& OtherNames() {
    static const NamedNumbers names = [] {
        NamedNumbers n = {{0, "outside-room"},   {1, "intersect-boundary"}, {2, "game-start"},
                          {3, "game-end"},       {4, "room-start"},         {5, "room-end"},
                          {6, "no-more-lives"},  {7, "animation-end"},      {8, "end-of-path"},
                          {9, "no-more-health"}, {30, "close-button"}};
        // User events fill 10..25 ("user0".."user15"), and the view events fill 40..47 and 50..57.
        for (int u = 0; u < 16; ++u) n.push_back({10 + u, fmt::format("user{}", u)});
        for (int v = 0; v < 8; ++v) {
            n.push_back({40 + v, fmt::format("outside-view{}", v)});
            n.push_back({50 + v, fmt::format("boundary-view{}", v)});
        }
        return n;
    }();
    return names;
}

const NamedNumbers& StepNames() {
    static const NamedNumbers names = {{0, "normal"}, {1, "begin"}, {2, "end"}};
    return names;
}

// Only the key, mouse, other and step types have a name table; every other type gets null.
const NamedNumbers* TableOf(Numbers n) {
    switch (n) {
        case Numbers::kKeys:
            return &KeyNames();
        case Numbers::kMouse:
            return &MouseNames();
        case Numbers::kOther:
            return &OtherNames();
        case Numbers::kStep:
            return &StepNames();
        default:
            return nullptr;
    }
}

}  // namespace

bool Name_IsIdentifier(std::string_view s) {
    if (s.empty()) return false;
    // An ASCII letter or "_" comes first, then those or digits: "a1" passes, while "1a" and "a-b"
    // do not.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(s[0])) return false;
    return std::all_of(s.begin(), s.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

void ProjectNames::Add(ResourceKind kind, int32_t index, const std::string& name, bool sharedNameAllowed,
                       const std::string& file) {
    auto& list = names_[static_cast<size_t>(kind)];
    // The per-kind list grows to index+1, leaving empty names in any places skipped over.
    if (index >= static_cast<int32_t>(list.size())) list.resize(static_cast<size_t>(index) + 1);
    list[static_cast<size_t>(index)] = name;
    // Empty names and every trigger name stay out of the lookup, so they never clash and Find
    // never finds them.
    if (name.empty() || kind == ResourceKind::kTrigger) return;
    byName_[name].push_back({kind, index, sharedNameAllowed, file});
}

std::vector<std::string> ProjectNames::Clashes() const {
    std::vector<std::string> out;
    for (const auto& [name, entries] : byName_) {
        // A name used once is fine, and so is one whose every user was added with
        // sharedNameAllowed. A single user without it makes the whole group a clash.
        if (entries.size() < 2) continue;
        if (std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return e.shared; })) continue;
        std::string who;
        // Each user is shown by its file, or by kind and index when it was added without a file.
        for (const Entry& e : entries)
            who += fmt::format(
                "{}{}", who.empty() ? "" : ", ",
                e.file.empty() ? fmt::format("{} {}", ResourceKind_Name(e.kind), e.index) : e.file);
        // Named by the first file, so the message reads as the others' do.
        out.push_back(
            fmt::format("{}: the name \"{}\" is used by more than one resource ({}); game code can "
                        "reach only one of them",
                        entries.front().file.empty() ? "project" : entries.front().file, name, who));
    }
    return out;
}

std::optional<int32_t> ProjectNames::Find(ResourceKind kind, std::string_view name, std::string* why) const {
    auto it = byName_.find(name);
    std::optional<int32_t> found;
    if (it != byName_.end()) {
        for (const Entry& e : it->second) {
            // Only entries of the requested kind count, so an object and a sprite may share a name
            // and each is found in its own kind.
            if (e.kind != kind) continue;
            // A second match of the same kind makes the name ambiguous: no index is returned, and
            // why asks for the index instead.
            if (found) {
                if (why)
                    *why = fmt::format("more than one {} is named \"{}\"; give its index",
                                       ResourceKind_Name(kind), name);
                return std::nullopt;
            }
            found = e.index;
        }
    }
    // why is written only on failure, and only when the caller passed it.
    if (!found && why) *why = fmt::format("no {} is named \"{}\"", ResourceKind_Name(kind), name);
    return found;
}

std::string ProjectNames::SafeName(ResourceKind kind, int32_t index) const {
    const auto& list = names_[static_cast<size_t>(kind)];
    // An index out of range, a hole, a name that is not an identifier, or a name registered more
    // than once in any kind all give "". The caller can then write the number instead.
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return {};
    const std::string& name = list[static_cast<size_t>(index)];
    if (!Name_IsIdentifier(name)) return {};
    auto it = byName_.find(name);
    if (it == byName_.end() || it->second.size() != 1) return {};
    return name;
}

int32_t ProjectNames::Count(ResourceKind kind) const {
    // One past the highest index added for the kind, holes included.
    return static_cast<int32_t>(names_[static_cast<size_t>(kind)].size());
}

std::optional<EventId> Event_FromName(std::string_view name, const ProjectNames* names, std::string& why) {
    const size_t colon = name.find(':');
    // Without a colon, kind is the whole text and rest stays empty.
    const std::string_view kind = name.substr(0, colon);
    const std::string_view rest =
        colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
    // t is both the position in kTypes and the event type number of the result.
    for (int32_t t = 0; t < static_cast<int32_t>(std::size(kTypes)); ++t) {
        if (kind != kTypes[t].name) continue;
        const Numbers numbers = kTypes[t].numbers;
        if (colon == std::string_view::npos) {
            // Only the types without a detail, and step (as its normal step, 0), may be written
            // bare. "step" gives {3, 0}, while a bare "alarm" is an error.
            if (numbers == Numbers::kNone || numbers == Numbers::kStep) return EventId{t, 0};
            why = fmt::format("the event \"{}\" needs a number or name after \"{}:\"", name, kind);
            return std::nullopt;
        }
        // "#N" is always a number; plain digits too, except a single digit naming a key.
        const bool hash = !rest.empty() && rest[0] == '#';
        std::optional<int32_t> n = Number(hash ? rest.substr(1) : rest);
        // Examples: "alarm:3" gives 3, "keyboard:#5" gives 5 and "keyboard:65" gives 65.
        // "keyboard:5" is not taken as a number, so it falls to the key table and gives 53.
        if (n && (hash || numbers != Numbers::kKeys || rest.size() > 1)) return EventId{t, *n};
        // Otherwise the detail must match a table name exactly; "keyboard:a" gives 65.
        if (const NamedNumbers* table = TableOf(numbers)) {
            for (const auto& [number, text] : *table)
                if (text == rest) return EventId{t, number};
        } else if (numbers == Numbers::kObject && names) {
            if (auto o = names->Find(ResourceKind::kObject, rest, &why)) return EventId{t, *o};
            why = fmt::format("the event \"{}\": {}", name, why);
            return std::nullopt;
        }
        // Reached when the detail is neither a number nor a name the type knows, e.g. "alarm:x" or
        // "mouse:foo".
        why =
            fmt::format("unknown event \"{}\" (the event names are listed in docs/project-format.md)", name);
        return std::nullopt;
    }
    why = fmt::format("unknown event \"{}\" (the event names are listed in docs/project-format.md)", name);
    return std::nullopt;
}

std::string Event_ToName(EventId id, const ProjectNames* names) {
    // id.type must be 0..11, since it indexes kTypes directly.
    const EventType& type = kTypes[id.type];
    if (type.numbers == Numbers::kNone && id.number == 0) return type.name;
    // The normal step is written bare, the form Event_FromName reads as step 0.
    if (type.numbers == Numbers::kStep && id.number == 0) return type.name;
    // A table name wins over the number when one exists; the first entry with the number is used.
    if (const NamedNumbers* table = TableOf(type.numbers)) {
        for (const auto& [number, text] : *table)
            if (number == id.number) return fmt::format("{}:{}", type.name, text);
    }
    if (type.numbers == Numbers::kObject && names) {
        // SafeName gives "" for a name that is not unique or not an identifier, and the number is
        // written instead.
        const std::string object = names->SafeName(ResourceKind::kObject, id.number);
        if (!object.empty()) return fmt::format("{}:{}", type.name, object);
    }
    // Key numbers get "#", so 5 is written "keyboard:#5" and does not read back as the key "5"
    // (53). Other types use the plain number, e.g. "alarm:3".
    return fmt::format("{}:{}{}", type.name, type.numbers == Numbers::kKeys ? "#" : "", id.number);
}

}  // namespace brindle::tools
