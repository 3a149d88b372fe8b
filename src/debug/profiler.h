#pragma once
// The profile: time per object and event, the slowest scripts, draw calls, texture memory and
// instances, per step over the last few seconds (for the overlay's plots) and for a whole run
// (written as JSON by `brindle run --profile FILE`). It only exists while asked for; without it
// the world times nothing.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "world/world.h"

namespace brindle {

struct Game;

struct ProfileStat {
    uint64_t calls = 0;
    int64_t total_ns = 0;
    int64_t worst_ns = 0;
    void Add(int64_t ns) {
        calls += 1;
        total_ns += ns;
        if (ns > worst_ns) worst_ns = ns;
    }
};

// One step as the overlay plots it.
struct ProfileStep {
    float frame_ms = 0;               // from the end of the previous step to the end of this one
    float step_ms = 0;                // the step itself
    std::array<float, 13> kind_ms{};  // per event kind (12: time lines); nested events count in both
    float draw_calls = 0;
    float texture_mb = 0;
    float instances = 0;
};

class Profiler : public ProfileSink {
  public:
    static constexpr size_t kHistory = 300;  // steps kept for the plots
    static constexpr size_t kKinds = 13;

    void OnEvent(int32_t objind, int32_t etype, int32_t enumb, int64_t ns) override;
    void OnScript(int32_t index, int64_t ns) override;
    // A test hook: every event takes kFixedEventNs and every script kFixedScriptNs, a step the sum
    // of its events and a frame the room speed's period, so that the plots and figures are the
    // same from run to run.
    void UseFixedTimes() { fixedTimes_ = true; }
    static constexpr int64_t kFixedEventNs = 250000;
    static constexpr int64_t kFixedScriptNs = 100000;
    // Starts timing with the game: the world reports to this profiler from now on.
    void Start(Game& game);
    void Stop(Game& game);
    // At the start and the end of every step.
    void StepBegin();
    void StepDone(Game& game);

    // The whole run as JSON.
    std::string Json(Game& game) const;

    const std::vector<ProfileStep>& History() const { return history_; }
    size_t HistoryStart() const { return next_; }
    // Objects by total time in the last steps, scripts by worst time over the run.
    std::vector<std::pair<std::string, double>> SlowestObjects(Game& game, size_t n) const;
    std::vector<std::pair<std::string, double>> SlowestScripts(Game& game, size_t n) const;

    static size_t KindOf(int32_t etype);
    static const char* KindName(size_t kind);

  private:
    std::map<std::tuple<int32_t, int32_t, int32_t>, ProfileStat> events_;
    std::map<int32_t, ProfileStat> scripts_;
    std::map<int32_t, double> recentObjects_;  // ms per object, decaying over the last seconds
    std::vector<ProfileStep> history_;
    size_t next_ = 0;
    ProfileStep current_;
    int64_t stepStart_ = 0;
    int64_t lastStepEnd_ = 0;
    uint64_t steps_ = 0;
    uint64_t drawCallsBase_ = 0;
    uint64_t drawCallsTotal_ = 0;
    int32_t instancesMax_ = 0;
    double textureMbMax_ = 0;
    bool fixedTimes_ = false;
};

}  // namespace brindle
