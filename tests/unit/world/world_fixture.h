#pragma once
// A small world for tests: objects whose events are C++ callbacks, rooms from records, and a log
// that the callbacks and creation code write to.
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/game.h"
#include "world/events.h"
#include "world/instances.h"
#include "world/run.h"

namespace brindle::test {

using Handler = std::function<void(CInstance* self, CInstance* other)>;

struct TestWorld {
    Game game;
    World& w = game.world;
    std::vector<std::string> log;
    std::map<std::tuple<int32_t, int32_t, int32_t>, Handler> handlers;

    TestWorld() {
        // Handlers are found by the event that runs, which is what the dispatcher looked up.
        w.hooks.run_event = [this](Game&, CInstance* self, CInstance* other, const CEvent& event) {
            for (auto& [key, fn] : handlers) {
                auto [obj, type, numb] = key;
                if (w.objects.Data(obj)->GetEventDirect(type, numb) == &event) return fn(self, other);
            }
        };
        // Creation code is a word that goes to the log with the instance id ("code:word@id").
        w.hooks.run_code = [this](Game&, CInstance* self, CInstance*, const std::string& code) {
            log.push_back("code:" + code + "@" + std::to_string(self ? self->i_id : -1));
            return CodeRunResult{};
        };
    }

    int32_t AddObject(const std::string& name, int32_t parent = -1, bool persistent = false) {
        auto obj = std::make_unique<CObject>();
        obj->o_parent = parent;
        obj->o_persistent = persistent;
        const int32_t ind = w.objects.Count();
        w.objects.Set(ind, std::move(obj), name);
        return ind;
    }

    // Gives object obj the event (type, numb), which runs fn.
    void On(int32_t obj, int32_t type, int32_t numb, Handler fn) {
        w.objects.Data(obj)->CreateEvent(type, numb)->AddCodeAction("//");
        handlers[{obj, type, numb}] = std::move(fn);
    }
    // An event that only logs "<tag>@<id>".
    void Log(int32_t obj, int32_t type, int32_t numb, const std::string& tag) {
        On(obj, type, numb, [this, tag](CInstance* self, CInstance*) {
            log.push_back(tag + "@" + std::to_string(self->i_id));
        });
    }

    int32_t AddRoom(const std::string& name, CRoomRecord rec = {}) {
        const int32_t ind = w.rooms.Count();
        w.rooms.Set(ind, std::make_unique<CRoomRecord>(std::move(rec)), name);
        w.room_order.push_back(ind);
        return ind;
    }

    static RRoomInstance Placed(int32_t obj, int32_t id, double x = 0, double y = 0, std::string code = "") {
        RRoomInstance ri;
        ri.objectindex = obj;
        ri.id = id;
        ri.x = x;
        ri.y = y;
        ri.initcode = std::move(code);
        return ri;
    }

    void Start() {
        game.Run_Running = true;
        Run_GameStart(game);
    }
    // One loop round without timing: the step, then acting on a request.
    void Step() {
        Run_Step(game);
        Run_HandleRequest(game);
    }
    std::string Joined() const {
        std::string s;
        for (const auto& l : log) s += (s.empty() ? "" : " ") + l;
        return s;
    }
};

}  // namespace brindle::test
