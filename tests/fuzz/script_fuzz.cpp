// libFuzzer target for the compiler and the interpreter: the input is a program, compiled and run
// on a fresh game with a bound on loop rounds (endless loops end with an error). Output of the
// debug functions is thrown away.
//
// Time: an input gets a quarter of a second of processor time (and at most five seconds of wall
// time, half of fuzz.sh's timeout, for a machine too busy to give it that); then it is asked to
// end as a signal would ask it (the language looks at that between loop rounds and after every
// built-in call), so it ends through the normal path instead of being reported as a timeout. A
// watcher thread looks at the clock of the thread that runs the inputs.
//
// Speed: a fresh game is cheap (its built-in constants are shared, not copied), so every input
// gets one and nothing of an earlier input can reach it; only the registries of built-in
// functions and variables, which running code never changes, go from one game to the next.
// Files a program writes go to the working folder (the registry too, moved there): what an input
// adds to it is removed after the input, so the next one finds the folder as the first did.
// With BRINDLE_FUZZ_DIGEST set, each input prints a digest of what it showed (debug messages,
// errors, exit status) to standard error, so that tests/fuzz/check_reset.sh can show that an input
// gives the same whether it runs alone or after the others.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/game.h"
#include "platform/signals.h"
#include "runner/families.h"
#include "script/functions.h"
#include "script/scripts.h"

using namespace brindle;

namespace {

// FNV-1a over everything the program showed, when a digest is asked for.
struct Digest {
    bool wanted = std::getenv("BRINDLE_FUZZ_DIGEST") != nullptr;
    uint64_t hash = 14695981039346656037ull;
    void Add(std::string_view text) {
        for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
    }
};
Digest g_digest;

class QuietHost : public ErrorHost {
  public:
    bool ShowErrorDialog(std::string_view caption, std::string_view text, bool) override {
        if (g_digest.wanted) g_digest.Add(caption), g_digest.Add(text);
        return true;
    }
};

QuietHost g_host;

namespace fs = std::filesystem;

// The names the working folder held at start.
std::set<fs::path> g_startNames;

void RemoveLeftovers() {
    std::error_code ec;
    std::vector<fs::path> added;
    for (auto it = fs::directory_iterator(".", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!g_startNames.count(it->path().filename())) added.push_back(it->path());
    for (const fs::path& p : added) fs::remove_all(p, ec);
}

// The registries of built-in functions and variables are the same for every game and running code
// never changes them: they are built once and handed from one input's game to the next.
struct Registries {
    FunctionRegistry functions;
    BuiltInVariableRegistry builtins;
    int32_t argument0 = -1;
    int32_t argument = -1;
};
Registries* g_registries = nullptr;

void Lend(Registries& r, ScriptRuntime& rt) {
    rt.functions = std::move(r.functions);
    rt.builtins = std::move(r.builtins);
    rt.argument0_index = r.argument0;
    rt.argument_array_index = r.argument;
}

void TakeBack(ScriptRuntime& rt, Registries& r) {
    r.functions = std::move(rt.functions);
    r.builtins = std::move(rt.builtins);
}

// Asks the running input to end once it has had its share of processor time.
class TimeBound {
  public:
    static constexpr int64_t kLimitNs = 250'000'000;
    static constexpr auto kWallLimit = std::chrono::seconds(5);

    TimeBound() {
        pthread_getcpuclockid(pthread_self(), &clock_);
        std::thread([this] { Watch(); }).detach();
    }
    void Arm() {
        std::lock_guard<std::mutex> lock(mutex_);
        start_ = Now();
        wallStart_ = std::chrono::steady_clock::now();
        armed_ = true;
    }
    // Under the lock, so that a request can never reach the next input.
    void Disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        platform::Signals_Reset();
    }

  private:
    int64_t Now() const {
        timespec t{};
        clock_gettime(clock_, &t);
        return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    [[noreturn]] void Watch() {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard<std::mutex> lock(mutex_);
            if (armed_ &&
                (Now() - start_ > kLimitNs || std::chrono::steady_clock::now() - wallStart_ > kWallLimit)) {
                platform::Signals_Request(SIGXCPU);
                armed_ = false;
            }
        }
    }
    clockid_t clock_{};
    std::mutex mutex_;
    int64_t start_ = 0;
    std::chrono::steady_clock::time_point wallStart_;
    bool armed_ = false;
};
TimeBound* g_time = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::freopen("/dev/null", "w", stdout);
    // The player's dialogs read their answers from standard input: none come, the defaults hold.
    std::freopen("/dev/null", "r", stdin);
    std::error_code ec;
    const fs::path registry = fs::current_path(ec) / "fuzz_registry";
    fs::remove_all(registry, ec);
    ::setenv("XDG_CONFIG_HOME", registry.c_str(), 1);
    for (const auto& e : fs::directory_iterator(".", ec)) g_startNames.insert(e.path().filename());
    Builtins_Install(Builtins_Tables());
    Game game;
    Script_Init(game);
    g_registries = new Registries{std::move(game.script.functions), std::move(game.script.builtins),
                                  game.script.argument0_index, game.script.argument_array_index};
    g_time = new TimeBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    auto game = std::make_unique<Game>();
    Lend(*g_registries, game->script);
    game->script.error_host = &g_host;
    game->onDebugMessage = [](std::string_view text) {
        if (g_digest.wanted) g_digest.Add(text);
    };
    Script_Init(*game);
    game->script.loop_rounds_left = 20000;
    const std::string code(reinterpret_cast<const char*>(data), size);
    g_time->Arm();
    const int status = Script_RunProgram(*game, code, false, {});
    g_time->Disarm();
    TakeBack(game->script, *g_registries);
    game.reset();
    RemoveLeftovers();
    if (g_digest.wanted) {
        g_digest.Add(std::to_string(status));
        std::fprintf(stderr, "digest %016llx\n", static_cast<unsigned long long>(g_digest.hash));
        g_digest.hash = Digest().hash;
    }
    return 0;
}
