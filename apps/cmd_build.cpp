// `brindle build PROJECT -o GAME [--runner FILE]` and `brindle dump GAME OUTDIR`.
#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <memory>

#include "commands.h"
#include "container.h"
#include "game/load_ui.h"
#include "platform/files.h"
#include "project.h"

namespace brindle::app {

namespace {

// Filled by the options of AddBuildCommands and read by RunBuild. An empty runner means no image
// goes before the game data, and noCheck becomes checkCode = false in LoadChecked.
struct BuildArgs {
    std::string project;
    std::string output;
    std::string runner;
    bool noCheck = false;
};

// force reaches Project_Save as DumpOptions::force. Without it the target folder must be empty.
struct DumpArgs {
    std::string game;
    std::string outdir;
    bool force = false;
};

// The largest game file a dump reads: the runner reads none larger either.
constexpr uint64_t kMaxGameFile = uint64_t{1} << 31;
// The largest runner image a build puts before a game: with its game it still fits a game file.
constexpr uint64_t kMaxRunner = uint64_t{1} << 30;

// A regular file of at most maxBytes, its kind and size checked before a byte is read.
std::vector<uint8_t> ReadAll(const std::string& path, uint64_t maxBytes, const std::string& what) {
    std::vector<uint8_t> bytes;
    // kOk hands the bytes back. kTooLarge reports the file's real size beside the limit. A file
    // that is not regular and one that cannot be opened share a message carrying the reason from
    // WhyNotRegularFile. Any other result gets the bare message. Every failure throws BuildError
    // to the caller.
    switch (platform::ReadRegularFile(path, maxBytes, bytes)) {
        case platform::ReadResult::kOk:
            return bytes;
        case platform::ReadResult::kTooLarge:
            throw tools::BuildError(fmt::format("{}: {} bytes is more than {} may be (at most {} bytes)",
                                                path, platform::FileSize(path), what, maxBytes));
        case platform::ReadResult::kNotRegular:
        case platform::ReadResult::kCannotOpen:
            throw tools::BuildError(path + ": cannot read (" + platform::WhyNotRegularFile(path) + ")");
        default:
            throw tools::BuildError(path + ": cannot read");
    }
}

// Reports a failure on standard error and ends the command with status 1.
[[noreturn]] void Fail(const std::string& message) {
    fmt::print(stderr, "brindle: {}\n", message);
    // Throwing rather than exiting lets the stack unwind; main's parse handler returns the status
    // carried by CLI::RuntimeError.
    throw CLI::RuntimeError(1);
}

// Reads and checks a project, printing every problem; ends the command with status 1 on errors.
GameFileContents LoadChecked(const std::string& project, bool check) {
    tools::ProjectProblems problems;
    tools::LoadOptions options;
    options.checkCode = check;
    // Warnings are printed with the brindle prefix and errors as they come. Only errors stop the
    // command, and only after all of them are printed, so one run shows every problem. For
    // example, 1 error ends with "1 problem" and 3 end with "3 problems".
    GameFileContents contents = tools::Project_Load(project, problems, options);
    for (const std::string& w : problems.warnings) fmt::print(stderr, "brindle: warning: {}\n", w);
    for (const std::string& e : problems.errors) fmt::print(stderr, "{}\n", e);
    if (!problems.errors.empty()) {
        fmt::print(stderr, "brindle: {}: {} problem{}\n", project, problems.errors.size(),
                   problems.errors.size() == 1 ? "" : "s");
        throw CLI::RuntimeError(1);
    }
    return contents;
}

void RunCheck(const std::string& project) {
    try {
        LoadChecked(project, true);
    } catch (const CLI::RuntimeError&) {
        // A RuntimeError has already printed its reason and carries its status, so it passes
        // through unchanged; any other exception becomes one line with status 1.
        throw;
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

void RunBuild(const BuildArgs& a) {
    try {
        GameFileContents contents = LoadChecked(a.project, !a.noCheck);
        std::vector<uint8_t> image;
        // The image stays empty when no --runner is given, and then the container holds the game
        // data alone.
        if (!a.runner.empty()) image = ReadAll(a.runner, kMaxRunner, "a runner image");
        tools::ContainerOptions options;
        options.runnerImage = image;
        std::vector<uint8_t> file = tools::Container_Write(contents, options);
        // trunc replaces an existing output file. The stream state is checked after the write, so
        // a file that cannot be opened or written ends the command.
        std::ofstream out(a.output, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) Fail(a.output + ": cannot write");
        out.close();
        // Only a runner makes the output a program, so only then are the execute bits added for
        // owner, group and others. A failure to set them is held in ec and not reported.
        if (!a.runner.empty()) {
            std::error_code ec;
            std::filesystem::permissions(a.output,
                                         std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_exec,
                                         std::filesystem::perm_options::add, ec);
        }
    } catch (const CLI::RuntimeError&) {
        throw;
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

void RunDump(const DumpArgs& a) {
    try {
        GameFileContents contents;
        NullLoadUI ui;
        // The whole file is read within kMaxGameFile before parsing. NullLoadUI is passed because
        // a dump shows no load progress.
        auto failure = GameFile_Read(ReadAll(a.game, kMaxGameFile, "a game file"), contents, ui);
        if (failure) {
            // A silent failure gets one fixed message. Any other failure gets its message, with
            // the preceding text and a space in front when that text is not empty.
            Fail(a.game + ": " +
                 (failure->silent
                      ? std::string("the game data fails its check (damaged or altered)")
                      : (failure->preceding.empty() ? "" : failure->preceding + " ") + failure->message));
        }
        tools::DumpOptions options;
        options.force = a.force;
        // Project_Save returns the files it found in the folder but did not write.
        std::vector<std::string> others = tools::Project_Save(contents, a.outdir, options);
        // Files the dump did not write stay; a later build would take them in, so name them.
        for (const std::string& f : others)
            fmt::print(stderr, "brindle: {}: kept {}, which this dump did not write\n", a.outdir, f);
    } catch (const CLI::RuntimeError&) {
        throw;
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

}  // namespace

void AddBuildCommands(CLI::App& app) {
    // Options bind to fields of a shared struct because the callback runs during parsing, after
    // this function has returned; each lambda keeps its struct alive.
    auto buildArgs = std::make_shared<BuildArgs>();
    auto* build = app.add_subcommand("build", "Build game data from a text project folder");
    build->add_option("PROJECT", buildArgs->project, "project folder (see docs/project-format.md)")
        ->required()
        ->check(CLI::ExistingDirectory);
    build->add_option("-o,--output", buildArgs->output, "game file to write")->required();
    build
        ->add_option(
            "--runner", buildArgs->runner,
            "executable to put before the game data (a standalone game); the data starts at byte 3800004, "
            "or right after a larger executable")
        ->check(CLI::ExistingFile);
    build->add_flag("--no-check", buildArgs->noCheck,
                    "build even when code does not compile, references are missing or function actions "
                    "name no function (each is printed as a warning); for games that show how the runtime "
                    "reports such faults");
    // RunBuild runs only when `build` was the chosen subcommand.
    build->callback([buildArgs] { RunBuild(*buildArgs); });

    auto checkProject = std::make_shared<std::string>();
    auto* check = app.add_subcommand("check", "Check a text project as a build would, writing nothing");
    check->add_option("PROJECT", *checkProject, "project folder (see docs/project-format.md)")
        ->required()
        ->check(CLI::ExistingDirectory);
    check->callback([checkProject] { RunCheck(*checkProject); });

    auto dumpArgs = std::make_shared<DumpArgs>();
    auto* dump = app.add_subcommand("dump", "Write the text project of a game file");
    dump->add_option("GAME", dumpArgs->game, "game file (or executable carrying game data)")
        ->required()
        ->check(CLI::ExistingFile);
    dump->add_option("OUTDIR", dumpArgs->outdir,
                     "project folder to write (created when missing; must be empty)")
        ->required();
    dump->add_flag("--force", dumpArgs->force,
                   "write into a folder that is not empty: replaces the files the dump writes and lists "
                   "the others");
    // The same pattern as build: dumpArgs is held by the callback.
    dump->callback([dumpArgs] { RunDump(*dumpArgs); });
}

}  // namespace brindle::app
