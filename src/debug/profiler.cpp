/*
 * Implements the profiler that the world reports to once Start has registered it. OnEvent and
 * OnScript add each timed event and script run to the whole-run statistics and to the step being
 * built, and StepBegin and StepDone bracket every step. StepDone closes that step with its frame
 * and step times, draw calls, texture memory and instance count, stores it in a ring of kHistory
 * steps and starts a new one. The overlay reads the ring and the slowest lists, and Json writes
 * the run's totals; with fixed times each measured duration is replaced by a constant, so the
 * results repeat.
 */
#include "debug/profiler.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "game/game.h"
#include "graphics/graphics.h"
#include "graphics/renderer.h"
#include "world/room.h"

namespace brindle {

namespace {

// Display names by the kind index that KindOf returns; the array length must match kKinds.
constexpr const char* kKindNames[Profiler::kKinds] = {"create",     "destroy", "alarm",   "step", "collision",
                                                      "keyboard",   "mouse",   "other",   "draw", "keypress",
                                                      "keyrelease", "trigger", "timeline"};

double Ms(int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

std::string ObjectName(Game& game, int32_t obj) {
    return std::string(game.world.objects.Name(obj));
}

std::string ScriptName(Game& game, int32_t index) {
    const ScriptRuntime& rt = game.script;
    // Scripts that do not exist are named by their index, as in "script 7".
    return rt.Script_Exists(index) ? rt.scripts[static_cast<size_t>(index)].name
                                   : fmt::format("script {}", index);
}

// Bytes of the device textures: standalone images and render targets, and the atlas pages.
double TextureMegabytes(Game& game) {
    // Without graphics or a renderer, zero is counted.
    if (!game.graphics || !game.graphics->renderer) return 0;
    const Renderer& r = *game.graphics->renderer;
    double bytes = 0;
    for (int32_t id = 0; id < r.TextureCount(); ++id) {
        const RTexture* t = r.Texture(id);
        // Four bytes per pixel; textures placed on an atlas page are skipped here because their
        // page is counted whole below.
        if (t && t->tex && t->page < 0) bytes += 4.0 * t->wt * t->ht;
    }
    // Pages are square, so a side of 1024 adds 4 MiB.
    for (int32_t p = 0; p < r.AtlasPages(); ++p) bytes += 4.0 * r.AtlasPageSide(p) * r.AtlasPageSide(p);
    return bytes / (1024.0 * 1024.0);
}

uint64_t DrawCalls(Game& game) {
    // A running count of presented draw calls; StepDone turns it into a difference per step.
    return game.graphics ? game.graphics->presentedDrawCalls : 0;
}

nlohmann::json StatJson(const ProfileStat& s) {
    return {{"calls", s.calls}, {"total_ms", Ms(s.total_ns)}, {"worst_ms", Ms(s.worst_ns)}};
}

}  // namespace

size_t Profiler::KindOf(int32_t etype) {
    // Time-line events go to the last slot; types 0 to 11 keep their own index, and any other type
    // also lands in the last slot.
    if (etype == kTimelineEventType) return kKinds - 1;
    return etype >= 0 && etype < static_cast<int32_t>(kKinds) - 1 ? static_cast<size_t>(etype) : kKinds - 1;
}

const char* Profiler::KindName(size_t kind) {
    return kind < kKinds ? kKindNames[kind] : "?";
}

void Profiler::OnEvent(int32_t objind, int32_t etype, int32_t enumb, int64_t ns) {
    // With fixed times the measured duration is ignored, so every event counts 0.25 ms.
    if (fixedTimes_) ns = kFixedEventNs;
    // Whole-run statistics are kept per object, event type and event number; the kind time and the
    // recent object time go into the current step.
    events_[{objind, etype, enumb}].Add(ns);
    current_.kind_ms[KindOf(etype)] += static_cast<float>(Ms(ns));
    recentObjects_[objind] += Ms(ns);
}

void Profiler::OnScript(int32_t index, int64_t ns) {
    // With fixed times every script run counts 0.1 ms.
    if (fixedTimes_) ns = kFixedScriptNs;
    scripts_[index].Add(ns);
}

void Profiler::Start(Game& game) {
    // Fills the ring with kHistory empty steps, so History() holds kHistory entries after Start
    // and the plots begin flat.
    history_.assign(kHistory, ProfileStep{});
    next_ = 0;
    // Both marks start now, so the first step's frame time is measured from Start.
    lastStepEnd_ = stepStart_ = Profile_NowNs();
    // The baseline keeps draw calls made before Start out of the first step.
    drawCallsBase_ = DrawCalls(game);
    game.world.profile = this;
}

void Profiler::Stop(Game& game) {
    // Leaves any other registered profiler in place.
    if (game.world.profile == this) game.world.profile = nullptr;
}

void Profiler::StepBegin() {
    stepStart_ = Profile_NowNs();
}

void Profiler::StepDone(Game& game) {
    const int64_t now = Profile_NowNs();
    current_.frame_ms = static_cast<float>(Ms(now - lastStepEnd_));
    current_.step_ms = static_cast<float>(Ms(now - stepStart_));
    if (fixedTimes_) {
        // Example: a room speed of 60 gives a frame of 16.67 ms; speeds below 1 count as 1, and no
        // room counts as speed 30.
        const int32_t speed = game.world.room ? std::max(game.world.room->r_speed, 1) : 30;
        current_.frame_ms = 1000.0f / static_cast<float>(speed);
        current_.step_ms = 0;
        // The fixed step time is the sum of the kind times, so nested events add to it more than
        // once.
        for (float ms : current_.kind_ms) current_.step_ms += ms;
    }
    lastStepEnd_ = now;
    // The draw calls of the frame presented last (this step's frame is shown after it).
    const uint64_t calls = DrawCalls(game);
    // The difference of the counter since the previous StepDone, after which the baseline moves
    // on.
    current_.draw_calls = static_cast<float>(calls - drawCallsBase_);
    drawCallsTotal_ += calls - drawCallsBase_;
    drawCallsBase_ = calls;
    const double mb = TextureMegabytes(game);
    current_.texture_mb = static_cast<float>(mb);
    textureMbMax_ = std::max(textureMbMax_, mb);
    const int32_t instances = game.world.room ? game.world.room->Number() : 0;
    current_.instances = static_cast<float>(instances);
    instancesMax_ = std::max(instancesMax_, instances);
    // Overwrites the oldest slot and moves the start of the ring on, so HistoryStart always points
    // at the oldest step.
    history_[next_] = current_;
    next_ = (next_ + 1) % kHistory;
    current_ = ProfileStep{};
    steps_ += 1;
    // The per-object figures fade over about five seconds of steps.
    for (auto& [obj, ms] : recentObjects_) ms *= 0.99;
}

std::vector<std::pair<std::string, double>> Profiler::SlowestObjects(Game& game, size_t n) const {
    std::vector<std::pair<std::string, double>> out;
    // Dividing by 100 turns the decayed sum into an average per step: an object costing 2 ms each
    // step settles at 198 ms, shown as 1.98 ms/step.
    for (const auto& [obj, ms] : recentObjects_) out.emplace_back(ObjectName(game, obj), ms / 100.0);
    // Largest first; equal values come out in no fixed order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (out.size() > n) out.resize(n);
    return out;
}

std::vector<std::pair<std::string, double>> Profiler::SlowestScripts(Game& game, size_t n) const {
    std::vector<std::pair<std::string, double>> out;
    // Scripts are ranked by their worst single run, not by their total.
    for (const auto& [index, s] : scripts_) out.emplace_back(ScriptName(game, index), Ms(s.worst_ns));
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (out.size() > n) out.resize(n);
    return out;
}

std::string Profiler::Json(Game& game) const {
    nlohmann::json events = nlohmann::json::array();
    for (const auto& [key, s] : events_) {
        const auto& [obj, etype, enumb] = key;
        nlohmann::json e = StatJson(s);
        // Each event entry names the object and the event kind and keeps the event number as it
        // was reported.
        e["object"] = ObjectName(game, obj);
        e["event"] = KindName(KindOf(etype));
        e["number"] = enumb;
        events.push_back(std::move(e));
    }
    nlohmann::json scripts = nlohmann::json::array();
    for (const auto& [index, s] : scripts_) {
        nlohmann::json e = StatJson(s);
        e["script"] = ScriptName(game, index);
        scripts.push_back(std::move(e));
    }
    nlohmann::json out = {{"steps", steps_},
                          {"draw_calls", drawCallsTotal_},
                          {"instances_max", instancesMax_},
                          {"texture_mb_max", textureMbMax_},
                          {"events", std::move(events)},
                          {"scripts", std::move(scripts)}};
    // Indented by two spaces and ending with a newline.
    return out.dump(2) + "\n";
}

}  // namespace brindle
