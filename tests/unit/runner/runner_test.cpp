/*
 * Drives Runner_Main end to end on a game file written into a private temporary folder, with
 * tracing sent to a log beside it. Each test passes options and, where needed, a callback that
 * receives the Runner before the game runs and may replace runGame or the platform's event sink.
 * Results are read from the exit status, captured stderr and the trace lines, whose order shows
 * the loading stages.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "container.h"
#include "game/game.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/trace.h"
#include "runner/harness.h"
#include "runner/loadform.h"
#include "runner/runner.h"

using namespace brindle;
namespace fs = std::filesystem;

namespace {

// A minimal valid game written to a private folder, with the trace log beside it.
class RunnerTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("brindle-runner-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        GameFileContents contents;
        contents.data.roomOrder = {0};
        // A room order of {0} is the only content this minimal game needs.
        const std::vector<uint8_t> file = tools::Container_Write(contents, {.seed = 7});
        std::ofstream(game(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        Trace_Setup(true, (dir_ / "Trace.log").string());
    }
    void TearDown() override {
        // Tracing is switched off before the folder holding its log is removed.
        Trace_Setup(false, "Trace.log");
        fs::remove_all(dir_);
    }
    std::string game() const { return (dir_ / "game.bin").string(); }
    std::vector<std::string> TraceLines() const {
        std::ifstream in(dir_ / "Trace.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    fs::path dir_;
};

}  // namespace

TEST_F(RunnerTest, LoadsPreparesRunsAndFinishesInOrder) {
    std::vector<std::string> order;
    const int status = Runner_Main({.game = game(), .headless = true, .frames = 5}, [&](Runner& r) {
        // The frames option has already become the world's step limit when the callback runs.
        EXPECT_EQ(r.game.world.max_steps, 5);
        r.runGame = [&](Runner& run) {
            order.push_back("run");
            // The input is attached once the game is ready: a scripted close acts as Esc.
            run.platform.QueueEvent({.kind = platform::EventKind::CloseRequest});
            run.platform.PumpMessages();
            EXPECT_EQ(run.game.world.input.keyboard_lastkey, 27);
            EXPECT_FALSE(run.game.tempDir.Path().empty());
            // This value becomes Runner_Main's status.
            return 3;
        };
    });
    EXPECT_EQ(status, 3) << "the run's own exit status";
    EXPECT_EQ(order, std::vector<std::string>{"run"});
    const auto lines = TraceLines();
    for (const char* stage : {"Creating forms", "Loading", "Loading sprites", "Loading room order",
                              "Extracting included files", "Preparing graphics", "Ready", "Finishing"}) {
        EXPECT_TRUE(Has(lines, stage)) << stage;
    }
    // Index of a line in the trace; a missing line gives the line count, past every real index.
    auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
    EXPECT_LT(at("Loading room order"), at("Extracting included files"));
    EXPECT_LT(at("Ready"), at("Starting the game"));
    EXPECT_LT(at("Starting the game"), at("Finishing"));
}

TEST_F(RunnerTest, AnExceptionWhileRunningIsReportedAndFailsTheRun) {
    testing::internal::CaptureStderr();
    // An exception from runGame ends the run with kExitLoadFailure, a message on stderr and the
    // exception in the trace, and skips the Finishing stage.
    const int status = Runner_Main({.game = game(), .headless = true}, [](Runner& r) {
        r.runGame = [](Runner&) -> int { throw std::runtime_error("boom"); };
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kExitLoadFailure);
    EXPECT_NE(err.find("Unexpected error occured when running the game.\n"), std::string::npos) << err;
    const auto lines = TraceLines();
    EXPECT_TRUE(Has(lines, "Unhandled Exception - boom"));
    EXPECT_TRUE(Has(lines, "Stack Trace"));
    EXPECT_FALSE(Has(lines, "Finishing"));
}

TEST_F(RunnerTest, ReadingFailuresShowTheirMessage) {
    // Five bytes cannot be a game file.
    std::ofstream(game(), std::ios::binary | std::ios::trunc) << "short";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Runner_Main({.game = game(), .headless = true}), kExitLoadFailure);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Not a valid game file.\n");
}

TEST_F(RunnerTest, StandaloneGamesAreFoundOnlyPastTheExecutableImage) {
    // A tiny 64-bit ELF header whose section table ends at byte 4096: the image.
    std::vector<uint8_t> elf(4096, 0);
    // ELF magic, class 2 (64-bit) and data 1 (little-endian).
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1};
    std::copy(std::begin(ident), std::end(ident), elf.begin());
    elf[0x28] = 0x40;  // e_shoff = 64
    elf[0x3A] = 64;    // e_shentsize
    // The image ends where its section table does: 64 + 63 * 64 = 4096.
    elf[0x3C] = 63;    // e_shnum: 64 + 63 * 64 = 4096
    GameFileContents contents;
    contents.data.roomOrder = {0};
    const std::vector<uint8_t> file = tools::Container_Write(contents, {.runnerImage = elf, .seed = 3});
    const std::string exe = (dir_ / "standalone").string();
    std::ofstream(exe, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    EXPECT_TRUE(Runner_CarriesGame(exe));
    EXPECT_TRUE(Runner_CarriesGame(game())) << "a bare game file has no image at all";
    // The image claims to reach past the marker: its bytes are not taken for a game.
    elf[0x3C] = 0xFF;
    elf[0x3D] = 0xFF;
    const std::vector<uint8_t> tall = tools::Container_Write(contents, {.runnerImage = elf, .seed = 3});
    std::ofstream(exe, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(tall.data()), static_cast<std::streamsize>(tall.size()));
    EXPECT_FALSE(Runner_CarriesGame(exe));
    // The test program carries no game of its own.
    EXPECT_FALSE(Runner_CarriesGame(platform::ExecutablePath())) << "the test program itself";
}

TEST_F(RunnerTest, ARecordThatDoesNotReadFailsTheLoadAsResourceData) {
    // Each record with a version its reader refuses.
    const std::pair<ResourceKind, int32_t> cases[] = {
        {ResourceKind::kScript, 799}, {ResourceKind::kTrigger, 799}, {ResourceKind::kTimeline, 499},
        {ResourceKind::kObject, 429}, {ResourceKind::kRoom, 540},
    };
    for (const auto& [kind, version] : cases) {
        SCOPED_TRACE(ResourceKind_Name(kind));
        GameFileContents contents;
        contents.data.roomOrder = {0};
        CStream record;
        record.WriteInteger(version);
        // The zeros pad the record so it is more than just its version.
        for (int i = 0; i < 64; i++) record.WriteInteger(0);
        contents.data.List(kind).entries.emplace_back(ResourceEntry{"bad", record});
        const std::vector<uint8_t> file = tools::Container_Write(contents, {.seed = 7});
        std::ofstream(game(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        testing::internal::CaptureStderr();
        EXPECT_EQ(Runner_Main({.game = game(), .headless = true}), kExitLoadFailure);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Error in resource data.\n");
    }
}

// Running out of memory is not a damaged file: wherever loading runs out, the player is told so.
TEST_F(RunnerTest, RunningOutOfMemoryWhileLoadingIsReportedAsSuch) {
    for (const char* stage : {"Loading", "Loading sprites", "Loading room order", "Extracting included files",
                              "Preparing graphics"}) {
        SCOPED_TRACE(stage);
        testing::internal::CaptureStderr();
        const int status = Runner_Main({.game = game(), .headless = true}, [stage](Runner& r) {
            // Every pump of the loading form hands this sink one event; it fails at the stage.
            r.platform.SetEventSink([&r, stage](const platform::Event& e) {
                r.platform.QueueEvent(e);
                if (dynamic_cast<LoadForm&>(r.load).text() == stage) throw std::bad_alloc();
            });
            // Seeds the queue with the first event for the sink to recycle.
            r.platform.QueueEvent({.kind = platform::EventKind::MouseMove});
            r.runGame = [](Runner&) { return 0; };
        });
        EXPECT_EQ(status, kExitLoadFailure);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to load the game data. Out of memory.\n");
    }
}
