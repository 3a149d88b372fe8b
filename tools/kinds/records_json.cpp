/*
 * Converts the records of actions, events, objects, rooms, time lines and triggers to JSON and
 * back. Each record lists its scalar fields once, in a fields function that takes a visitor.
 * Writer emits only the values that differ from a default-constructed record. Reader fills in the
 * keys that are present and gathers the known keys, so that Finish can report the rest. Faults go
 * through Kind_Report, which throws unless a KindProblems on this thread is collecting them, so
 * one reading can list many faults. Code text is held with CR LF in records and with the system's
 * line ends in JSON.
 */
#include "kinds/records_json.h"

#include <fmt/format.h>

#include <set>
#include <string>

#include "line_ends.h"

namespace brindle::tools {

using nlohmann::json;

namespace {

// The innermost active collector on this thread. Null means each reported fault is thrown at once.
thread_local KindProblems* t_problems = nullptr;

}  // namespace

// Collectors nest: each one saves the collector it replaces and puts it back when destroyed, so
// their lifetimes must be strictly nested scopes.
KindProblems::KindProblems() : outer_(t_problems) {
    t_problems = this;
}

KindProblems::~KindProblems() {
    t_problems = outer_;
}

KindTooMany::KindTooMany()
    : KindError(
          fmt::format("more problems follow; only the first {} of a file are listed", kMaxFileProblems)) {}

// With no collector, the fault ends the reading. A full collector throws KindTooMany instead.
// Otherwise the fault is stored and the caller carries on with a placeholder value such as -1 or a
// default.
void Kind_Report(KindError e) {
    if (!t_problems) throw e;
    if (t_problems->list_.size() >= kMaxFileProblems) throw KindTooMany();
    t_problems->list_.push_back(std::move(e));
}

namespace {

std::string Quoted(const std::string& key) {
    return "\"" + key + "\"";
}

// Each record lists its fields once, as (key, field, default) calls on a visitor; the writer
// emits the fields that differ from their default, the reader fills the ones present and refuses
// keys it does not know.
struct Writer {
    json& j;
    template <typename T>
    void operator()(const char* key, const T& v, const T& def) {
        // Only values that differ from the default are written, so a record left at its defaults
        // gives {}. Room_ToJson uses this to skip unused layers and views.
        if (!(v == def)) j[key] = v;
    }
};

struct Reader {
    const json& j;
    std::set<std::string> known;
    std::string what;

    template <typename T>
    void operator()(const char* key, T& v, const T&) {
        // The key is marked known before its presence is checked, so an absent key still counts as
        // known.
        known.insert(key);
        auto it = j.find(key);
        if (it == j.end()) return;
        try {
            // A value of the wrong type is reported, and the field keeps what it held: its
            // default, or the value CreateCode gave it.
            v = it->get<T>();
        } catch (const json::exception&) {
            Kind_Report(
                KindError(fmt::format("{}: field \"{}\" has the wrong type", what, key), Quoted(key)));
        }
    }
    // Keys read by hand (arrays and nested records) count as known too.
    void Known(const char* key) { known.insert(key); }
    void Finish() const {
        // This check is repeated here because TimeLine_FromJson and the room loops build a Reader
        // without going through FromJsonWith.
        if (!j.is_object()) throw KindError(what + ": expected an object");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!known.count(it.key()))
                Kind_Report(
                    KindError(fmt::format("{}: unknown field \"{}\"", what, it.key()), Quoted(it.key())));
    }
};

template <typename V, typename A>
void ActionFields(V& io, A& a) {
    // Defaults come from a default-constructed CAction. Writer and Reader share this one list, so
    // the keys written and the keys read cannot drift apart.
    const CAction d;
    io("lib", a.act_libid, d.act_libid);
    io("id", a.act_id, d.act_id);
    io("kind", a.act_kind, d.act_kind);
    io("userelative", a.act_userelative, d.act_userelative);
    io("question", a.act_isquestion, d.act_isquestion);
    io("applyto", a.act_useapplyto, d.act_useapplyto);
    io("exetype", a.act_exetype, d.act_exetype);
    io("function", a.act_functionname, d.act_functionname);
    io("codestring", a.act_codestring, d.act_codestring);
    io("argcount", a.act_argumentcount, d.act_argumentcount);
    io("who", a.act_who, d.act_who);
    io("relative", a.act_relative, d.act_relative);
    io("not", a.act_isnot, d.act_isnot);
}

template <typename T, size_t N>
json TrimmedArray(const std::array<T, N>& arr) {
    size_t n = N;
    while (n > 0 && arr[n - 1] == T{}) --n;
    return json(std::vector<T>(arr.begin(), arr.begin() + static_cast<long>(n)));
}

template <typename T, size_t N>
void ReadArray(const json& j, const char* key, std::array<T, N>& arr, const std::string& what) {
    auto it = j.find(key);
    if (it == j.end()) return;
    std::vector<T> v;
    try {
        v = it->get<std::vector<T>>();
    } catch (const json::exception&) {
        return Kind_Report(
            KindError(fmt::format("{}: field \"{}\" has the wrong type", what, key), Quoted(key)));
    }
    // A shorter list fills the array from the start, and the rest keeps what it held. A longer one
    // is reported and leaves the array unchanged.
    if (v.size() > N)
        return Kind_Report(
            KindError(fmt::format("{}: field \"{}\" has more than {} entries", what, key, N), Quoted(key)));
    std::copy(v.begin(), v.end(), arr.begin());
}

// Compares the written bytes, so every stored field counts, including ones that ActionFields does
// not list.
bool SameBytes(const CAction& a, const CAction& b) {
    CStream x, y;
    a.WriteToStream(x);
    b.WriteToStream(y);
    return x.Data() == y.Data();
}

template <typename V, typename B>
void BackFields(V& io, B& b) {
    const CBack d;
    io("visible", b.visible, d.visible);
    io("foreground", b.foreground, d.foreground);
    // "index" is the background resource; names_json turns it into a name.
    io("index", b.index, d.index);
    io("x", b.x, d.x);
    io("y", b.y, d.y);
    io("htiled", b.htiled, d.htiled);
    io("vtiled", b.vtiled, d.vtiled);
    io("hspeed", b.hspeed, d.hspeed);
    io("vspeed", b.vspeed, d.vspeed);
    io("stretch", b.stretch, d.stretch);
}

template <typename V, typename W>
void ViewFields(V& io, W& v) {
    const CView d;
    io("visible", v.visible, d.visible);
    io("xview", v.xview, d.xview);
    io("yview", v.yview, d.yview);
    io("wview", v.wview, d.wview);
    io("hview", v.hview, d.hview);
    io("xport", v.xport, d.xport);
    io("yport", v.yport, d.yport);
    io("wport", v.wport, d.wport);
    io("hport", v.hport, d.hport);
    io("hborder", v.hborder, d.hborder);
    io("vborder", v.vborder, d.vborder);
    io("hspeed", v.hspeed, d.hspeed);
    io("vspeed", v.vspeed, d.vspeed);
    // The JSON key "follow" holds v.index, the followed object, which names_json turns into a
    // name.
    io("follow", v.index, d.index);
}

template <typename V, typename I>
void InstanceFields(V& io, I& in) {
    const RRoomInstance d;
    io("x", in.x, d.x);
    io("y", in.y, d.y);
    io("object", in.objectindex, d.objectindex);
    io("id", in.id, d.id);
    // The instance's creation code is stored with CR LF; Room_ToJson and Room_FromJson convert it.
    io("code", in.initcode, d.initcode);
    io("xscale", in.xscale, d.xscale);
    io("yscale", in.yscale, d.yscale);
    io("blend", in.blend, d.blend);
    io("alpha", in.alpha, d.alpha);
    io("angle", in.angle, d.angle);
}

template <typename V, typename T>
void TileFields(V& io, T& t) {
    const RTile d;
    io("x", t.x, d.x);
    io("y", t.y, d.y);
    io("background", t.index, d.index);
    io("xo", t.xo, d.xo);
    io("yo", t.yo, d.yo);
    io("w", t.w, d.w);
    io("h", t.h, d.h);
    io("depth", t.depth, d.depth);
    io("id", t.id, d.id);
    io("xscale", t.xscale, d.xscale);
    io("yscale", t.yscale, d.yscale);
    io("blend", t.blend, d.blend);
    io("alpha", t.alpha, d.alpha);
}

template <typename V, typename R>
void RoomFields(V& io, R& r) {
    const CRoomRecord d;
    io("version", r.r_version, d.r_version);
    io("caption", r.r_caption, d.r_caption);
    io("speed", r.r_speed, d.r_speed);
    io("width", r.r_width, d.r_width);
    io("height", r.r_height, d.r_height);
    io("persistent", r.r_persistent, d.r_persistent);
    io("color", r.r_color, d.r_color);
    io("showcolor", r.r_showcolor, d.r_showcolor);
    io("clear_view_background", r.r_clearViewBackground, d.r_clearViewBackground);
    io("code", r.r_code, d.r_code);
    io("enable_views", r.r_enableviews, d.r_enableviews);
}

template <typename V, typename O>
void ObjectFields(V& io, O& o) {
    const CObject d;
    io("sprite", o.o_spriteindex, d.o_spriteindex);
    io("solid", o.o_solid, d.o_solid);
    io("visible", o.o_visible, d.o_visible);
    io("depth", o.o_depth, d.o_depth);
    io("persistent", o.o_persistent, d.o_persistent);
    io("parent", o.o_parent, d.o_parent);
    io("mask", o.o_mask, d.o_mask);
}

template <typename V, typename T>
void TriggerFields(V& io, T& t) {
    const CTrigger d;
    io("name", t.i_name, d.i_name);
    io("condition", t.i_condition, d.i_condition);
    io("moment", t.i_moment, d.i_moment);
    io("constant", t.i_constname, d.i_constname);
}

template <typename R, typename F>
json ToJson(R& rec, F fields) {
    json j = json::object();
    Writer w{j};
    fields(w, rec);
    return j;
}

// Reads the listed fields with r; extra keys are the caller's to mark known before Finish.
template <typename R, typename F>
R FromJsonWith(Reader& r, F fields) {
    // A non-object throws instead of being reported, since there is nothing to fill from it.
    if (!r.j.is_object()) throw KindError(r.what + ": expected an object");
    R rec;
    fields(r, rec);
    return rec;
}

template <typename R, typename F>
R FromJson(const json& j, const std::string& what, F fields) {
    // No key is known beforehand, so every key in the entry must appear in the field list.
    Reader r{j, {}, what};
    R rec = FromJsonWith<R>(r, fields);
    r.Finish();
    return rec;
}

const json& ArrayAt(const json& j, const char* key, const std::string& what) {
    // A missing list reads as empty. The static array keeps the returned reference valid.
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    // A list of the wrong type throws, because there are no entries to go on with.
    if (!it->is_array()) throw KindError(fmt::format("{}: field \"{}\" must be a list", what, key));
    return *it;
}

// The entry's number in 0 .. limit-1; -1 (the fault noted) when it has none.
int32_t IndexIn(const json& j, const char* key, int32_t limit, const std::string& what) {
    auto it = j.find(key);
    // For example, with limit kEventTypes the type must be in 0 .. kEventTypes-1. Returning -1
    // lets callers skip the entry.
    if (it == j.end() || !it->is_number_integer()) {
        Kind_Report(
            KindError(fmt::format("{}: field \"{}\" must be a whole number", what, key), Quoted(key)));
        return -1;
    }
    int64_t v = it->get<int64_t>();
    // The range is checked on the 64-bit value before narrowing, so 5000000000 is out of range
    // instead of wrapping.
    if (v < 0 || v >= limit) {
        Kind_Report(KindError(fmt::format("{}: field \"{}\" out of range", what, key), Quoted(key)));
        return -1;
    }
    return static_cast<int32_t>(v);
}

}  // namespace

// Code is stored with CR LF line ends and written to projects with the system's (line_ends.h);
// a record whose code would not build back the same is kept raw by its codec.
void CodeToSystem(json& j, const char* key) {
    auto it = j.find(key);
    // Non-text values are left for the reader to report.
    if (it != j.end() && it->is_string()) *it = LineEnds_ToSystem(it->get<std::string>());
}

json Action_ToJson(const CAction& a) {
    // The short {"code": text} form is used only when the action matches, byte for byte, a code
    // action made from its first argument. An action with any other field set differently gets the
    // full form, so nothing is lost.
    if (a.act_kind == kActCode && SameBytes(a, CAction::CreateCode(a.act_argstring[0])))
        return json{{"code", LineEnds_ToSystem(a.act_argstring[0])}};
    json j = ToJson(a, [](auto& io, auto& r) { ActionFields(io, r); });
    CodeToSystem(j, "codestring");
    // argtypes and args are written only when some entry is not the default.
    if (json t = TrimmedArray(a.act_argtype); !t.empty()) j["argtypes"] = t;
    if (json s = TrimmedArray(a.act_argstring); !s.empty()) {
        // For code actions the first argument is the code text, so it also gets the system's line
        // ends.
        if (a.act_kind == kActCode) s[0] = LineEnds_ToSystem(s[0].get<std::string>());
        j["args"] = s;
    }
    return j;
}

CAction Action_FromJson(const json& j) {
    const std::string what = "action";
    if (j.is_object() && j.contains("code")) {
        // A code action; other fields given beside the code (applies to, relative) change it.
        const bool text = j["code"].is_string();
        if (!text) Kind_Report(KindError("action: field \"code\" must be text", "\"code\""));
        // A code value that is not text is reported, and empty code stands in so the fields beside
        // it can still be checked.
        CAction a = CAction::CreateCode(text ? LineEnds_ToStored(j["code"].get<std::string>()) : "");
        // "code" starts out known so Finish does not report it. Fields given beside it overwrite
        // what CreateCode set.
        Reader r{j, {"code"}, what};
        ActionFields(r, a);
        r.Finish();
        return a;
    }
    Reader r{j, {}, what};
    CAction a = FromJsonWith<CAction>(r, [](auto& io, auto& rec) { ActionFields(io, rec); });
    // These arrays are read by hand below, so they are marked known before Finish.
    r.Known("argtypes");
    r.Known("args");
    ReadArray(j, "argtypes", a.act_argtype, what);
    ReadArray(j, "args", a.act_argstring, what);
    r.Finish();
    // Line ends go back to the stored CR LF, undoing CodeToSystem and the conversion in
    // Action_ToJson.
    a.act_codestring = LineEnds_ToStored(a.act_codestring);
    if (a.act_kind == kActCode) a.act_argstring[0] = LineEnds_ToStored(a.act_argstring[0]);
    // argcount may run from 0 to kActionArgs inclusive.
    if (a.act_argumentcount < 0 || a.act_argumentcount > kActionArgs)
        Kind_Report(KindError("action: field \"argcount\" out of range", "\"argcount\""));
    return a;
}

json Event_ToJson(const CEvent& e) {
    json list = json::array();
    for (const CAction& a : e.e_actions) list.push_back(Action_ToJson(a));
    return list;
}

CEvent Event_FromJson(const json& j) {
    // Throws instead of reporting, because the actions cannot be read at all.
    if (!j.is_array()) throw KindError("event: actions must be a list");
    CEvent e;
    for (const json& a : j) e.e_actions.push_back(Action_FromJson(a));
    return e;
}

json Object_ToJson(const CObject& o) {
    json j = ToJson(o, [](auto& io, auto& r) { ObjectFields(io, r); });
    json events = json::array();
    // Walks every type from 0 to kEventTypes-1 and each number under it, writing only non-empty
    // events. Empty events therefore read back as absent.
    for (int32_t t = 0; t < kEventTypes; ++t) {
        const auto& list = o.o_events[static_cast<size_t>(t)];
        for (size_t n = 0; n < list.size(); ++n)
            if (!list[n].Empty())
                events.push_back({{"type", t}, {"number", n}, {"actions", Event_ToJson(list[n])}});
    }
    if (!events.empty()) j["events"] = events;
    return j;
}

CObject Object_FromJson(const json& j) {
    const std::string what = "object";
    Reader r{j, {}, what};
    CObject o = FromJsonWith<CObject>(r, [](auto& io, auto& rec) { ObjectFields(io, rec); });
    r.Known("events");
    r.Finish();
    // Events are read after Finish, so unknown top-level keys are reported before any event
    // faults.
    for (const json& ev : ArrayAt(j, "events", what)) {
        const std::string ew = "object event";
        if (!ev.is_object()) throw KindError(ew + ": expected an object");
        for (auto it = ev.begin(); it != ev.end(); ++it)
            if (it.key() != "type" && it.key() != "number" && it.key() != "actions")
                Kind_Report(
                    KindError(fmt::format("{}: unknown field \"{}\"", ew, it.key()), Quoted(it.key())));
        int32_t type = IndexIn(ev, "type", kEventTypes, ew);
        // Event numbers are key codes, object indices and the like; a bound keeps arrays small.
        int32_t number = IndexIn(ev, "number", 1 << 20, ew);
        // An entry whose type or number was already reported is skipped.
        if (type < 0 || number < 0) continue;
        CEvent* e = o.CreateEvent(type, number);
        // CreateEvent hands back the slot for this type and number. A slot that already holds
        // actions means the same pair came earlier in the list.
        if (!e->Empty()) {
            Kind_Report(KindError(fmt::format("{}: event {}/{} given twice", ew, type, number)));
            continue;
        }
        *e = Event_FromJson(ev.contains("actions") ? ev["actions"] : json::array());
    }
    return o;
}

json Room_ToJson(const CRoomRecord& r) {
    json j = ToJson(r, [](auto& io, auto& rec) { RoomFields(io, rec); });
    CodeToSystem(j, "code");
    json backs = json::array(), views = json::array(), insts = json::array(), tiles = json::array();
    // Backgrounds and views are fixed slots. Only slots that differ from the default are written,
    // each tagged with its slot number as "layer" or "view".
    for (int32_t i = 0; i < kRoomLayers; ++i) {
        json b =
            ToJson(r.r_background[static_cast<size_t>(i)], [](auto& io, auto& rec) { BackFields(io, rec); });
        if (b.empty()) continue;
        json entry{{"layer", i}};
        // update merges the slot's field keys into the entry beside "layer".
        entry.update(b);
        backs.push_back(entry);
    }
    for (int32_t i = 0; i < kRoomViews; ++i) {
        json v = ToJson(r.r_view[static_cast<size_t>(i)], [](auto& io, auto& rec) { ViewFields(io, rec); });
        if (v.empty()) continue;
        json entry{{"view", i}};
        entry.update(v);
        views.push_back(entry);
    }
    // Ids are always written: a project that leaves one out gets a fresh id when it is built.
    // Objects too, even object 0, so that every instance says what it is.
    for (const auto& in : r.r_instances) {
        insts.push_back(ToJson(in, [](auto& io, auto& rec) { InstanceFields(io, rec); }));
        insts.back()["id"] = in.id;
        insts.back()["object"] = in.objectindex;
        CodeToSystem(insts.back(), "code");
    }
    for (const auto& t : r.r_tiles) {
        tiles.push_back(ToJson(t, [](auto& io, auto& rec) { TileFields(io, rec); }));
        // Tile ids are always written, as instance ids are.
        tiles.back()["id"] = t.id;
    }
    if (!backs.empty()) j["backgrounds"] = backs;
    if (!views.empty()) j["views"] = views;
    if (!insts.empty()) j["instances"] = insts;
    if (!tiles.empty()) j["tiles"] = tiles;
    return j;
}

CRoomRecord Room_FromJson(const json& j) {
    const std::string what = "room";
    Reader r{j, {}, what};
    CRoomRecord room = FromJsonWith<CRoomRecord>(r, [](auto& io, auto& rec) { RoomFields(io, rec); });
    // The room's code goes back to the stored CR LF.
    room.r_code = LineEnds_ToStored(room.r_code);
    // These lists are read by hand below.
    for (const char* k : {"backgrounds", "views", "instances", "tiles"}) r.Known(k);
    r.Finish();
    // Only the three listed version numbers pass.
    if (room.r_version != kRoomVersion541 && room.r_version != kRoomVersion810 &&
        room.r_version != kRoomVersion811)
        Kind_Report(KindError("room: field \"version\" must be 541, 810 or 811", "\"version\""));
    for (const json& b : ArrayAt(j, "backgrounds", what)) {
        int32_t layer = IndexIn(b, "layer", kRoomLayers, "room background");
        if (layer < 0) continue;
        // "layer" starts out known. Fields present overwrite that slot's values.
        Reader br{b, {"layer"}, "room background"};
        BackFields(br, room.r_background[static_cast<size_t>(layer)]);
        br.Finish();
    }
    for (const json& v : ArrayAt(j, "views", what)) {
        int32_t view = IndexIn(v, "view", kRoomViews, "room view");
        if (view < 0) continue;
        Reader vr{v, {"view"}, "room view"};
        ViewFields(vr, room.r_view[static_cast<size_t>(view)]);
        vr.Finish();
    }
    for (const json& in : ArrayAt(j, "instances", what)) {
        room.r_instances.push_back(FromJson<RRoomInstance>(
            in, "room instance", [](auto& io, auto& rec) { InstanceFields(io, rec); }));
        // The instance's code goes back to the stored CR LF.
        room.r_instances.back().initcode = LineEnds_ToStored(room.r_instances.back().initcode);
    }
    for (const json& t : ArrayAt(j, "tiles", what))
        room.r_tiles.push_back(
            FromJson<RTile>(t, "room tile", [](auto& io, auto& rec) { TileFields(io, rec); }));
    return room;
}

json TimeLine_ToJson(const CTimeLine& t) {
    json moments = json::array();
    for (int32_t i = 0; i < t.Count(); ++i)
        moments.push_back({{"step", t.s_step[static_cast<size_t>(i)]},
                           {"actions", Event_ToJson(t.s_event[static_cast<size_t>(i)])}});
    // "moments" is always written, even for an empty time line.
    return json{{"moments", moments}};
}

CTimeLine TimeLine_FromJson(const json& j) {
    const std::string what = "time line";
    // A time line has no fields of its own. Finish only checks that it is an object with no keys
    // other than "moments".
    Reader r{j, {"moments"}, what};
    r.Finish();
    CTimeLine t;
    for (const json& m : ArrayAt(j, "moments", what)) {
        // Throws rather than reports, because a moment without a step has no place to go.
        if (!m.is_object() || !m.contains("step") || !m["step"].is_number_integer())
            throw KindError("time line moment: field \"step\" must be a whole number");
        Reader mr{m, {"step", "actions"}, "time line moment"};
        mr.Finish();
        int64_t step = m["step"].get<int64_t>();
        // A step must fit in int32 before it is narrowed.
        if (step < INT32_MIN || step > INT32_MAX)
            throw KindError("time line moment: field \"step\" out of range");
        // Find returns a position of 0 or more for a step already added.
        if (t.Find(static_cast<int32_t>(step)) >= 0)
            throw KindError(fmt::format("time line moment: step {} given twice", step));
        *t.MomentEvent(t.AddMoment(static_cast<int32_t>(step))) =
            Event_FromJson(m.contains("actions") ? m["actions"] : json::array());
    }
    return t;
}

json Trigger_ToJson(const CTrigger& t) {
    json j = ToJson(t, [](auto& io, auto& rec) { TriggerFields(io, rec); });
    // The condition is code text, so it gets the system's line ends.
    CodeToSystem(j, "condition");
    return j;
}

CTrigger Trigger_FromJson(const json& j) {
    CTrigger t = FromJson<CTrigger>(j, "trigger", [](auto& io, auto& rec) { TriggerFields(io, rec); });
    // The condition goes back to the stored CR LF.
    t.i_condition = LineEnds_ToStored(t.i_condition);
    return t;
}

}  // namespace brindle::tools
