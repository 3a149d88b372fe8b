#include "project_source.h"

#include <fmt/core.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "container.h"
#include "platform/trace.h"
#include "project.h"

namespace brindle::app {

namespace {

// How long the folder must be quiet before a rebuild: a file still being written (an editor
// saving, a copy) keeps changing, and is read once it is done.
constexpr int64_t kQuietUs = 150000;

int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<uint8_t> Project_BuildInMemory(const std::filesystem::path& dir,
                                           std::vector<std::string>& warnings) {
    GameFileContents contents = tools::Project_Load(dir, &warnings);
    // A fixed scramble: the same project gives the same bytes, so a change that alters nothing
    // of the game (a file the game itself wrote into the folder) restarts nothing.
    tools::ContainerOptions options;
    options.seed = 1;
    return tools::Container_Write(contents, options);
}

ProjectSource::ProjectSource(std::filesystem::path dir, bool watch)
    : dir_(std::move(dir)), watching_(watch), debounce_(kQuietUs) {}

bool ProjectSource::Start() {
    if (watching_) {
        std::string error;
        // BRINDLE_WATCH_POLL=1 polls as where inotify cannot watch (for tests of that case).
        const char* poll = std::getenv("BRINDLE_WATCH_POLL");
        if (!watch_.Start(dir_.string(), &error, poll && *poll && std::string_view(poll) != "0")) {
            fmt::print(stderr, "brindle: {}\n", error);
            return false;
        }
        TellNote();
    }
    Rebuild();
    return ready_.has_value() || watching_;
}

// Why the watch polls, once, on standard error and in the trace log.
void ProjectSource::TellNote() {
    if (watch_.Note().empty() || watch_.Note() == toldNote_) return;
    toldNote_ = watch_.Note();
    fmt::print(stderr, "brindle: {}\n", toldNote_);
    std::fflush(stderr);
    Trace_Write("Watch: " + toldNote_);
}

std::optional<std::vector<uint8_t>> ProjectSource::Take() {
    std::optional<std::vector<uint8_t>> data = std::move(ready_);
    ready_.reset();
    return data;
}

bool ProjectSource::Poll() {
    if (!watching_) return false;
    const bool changed = watch_.Changed();
    TellNote();
    if (!debounce_.Settled(changed, NowUs())) return false;
    return Rebuild();
}

bool ProjectSource::Rebuild() {
    std::vector<std::string> warnings;
    std::vector<uint8_t> data;
    try {
        data = Project_BuildInMemory(dir_, warnings);
    } catch (const std::exception& e) {
        // The old game (if any) runs on with the errors over it until the next change builds.
        problems_ = Lines(e.what());
        if (problems_.empty()) problems_.push_back("the project does not build");
        for (const std::string& line : problems_) fmt::print(stderr, "brindle: {}\n", line);
        std::fflush(stderr);
        return false;
    }
    problems_.clear();
    for (const std::string& w : warnings) fmt::print(stderr, "brindle: warning: {}\n", w);
    if (!last_.empty() && data == last_) return false;
    last_ = data;
    ready_ = std::move(data);
    return true;
}

}  // namespace brindle::app
