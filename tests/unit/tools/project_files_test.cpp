// A project read from files in memory builds the same game, with the same problems, as the same
// files read from disk; and the files in memory behave as a folder does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "container.h"
#include "project.h"
#include "project_files.h"

namespace brindle::tools {
namespace {

namespace fs = std::filesystem;

// Every file below dir, at the same paths, in memory.
MemoryFiles Mirror(const fs::path& dir) {
    // The root folder is added before walking, so an empty project directory still exists in
    // memory, and each subfolder is added explicitly so empty folders are kept as a folder would
    // keep them.
    MemoryFiles files;
    files.AddFolder(dir);
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_directory())
            files.AddFolder(e.path());
        else
            files.Add(e.path(), Project_ReadText(e.path()));
    }
    return files;
}

// When the load reports errors the game bytes stay empty, so two failed builds compare equal on
// game and can differ only through their problems.
struct Built {
    std::vector<uint8_t> game;
    ProjectProblems problems;
};

Built Build(const fs::path& dir, const ProjectFiles* files) {
    Built b;
    LoadOptions options;
    options.files = files;
    // ExpectSame passes null here for the build from disk and the mirrored MemoryFiles for the
    // build from memory; the path is the same in both.
    const GameFileContents c = Project_Load(dir, b.problems, options);
    if (b.problems.errors.empty()) {
        // Both builds seed their generator with 1, so any random choices while writing the
        // sections match and byte equality tests only what the project holds.
        std::mt19937 rng(1);
        b.game = Container_WriteSections(c, rng).Data();
    }
    return b;
}

void ExpectSame(const fs::path& dir) {
    const Built disk = Build(dir, nullptr);
    const MemoryFiles files = Mirror(dir);
    const Built memory = Build(dir, &files);
    EXPECT_EQ(memory.problems.errors, disk.problems.errors) << dir;
    EXPECT_EQ(memory.problems.warnings, disk.problems.warnings) << dir;
    EXPECT_TRUE(memory.game == disk.game) << dir;
}

TEST(ProjectFiles, EveryExampleProjectBuildsTheSameFromMemory) {
    const fs::path source(BRINDLE_SOURCE_DIR);
    int projects = 0;
    for (const auto& e : fs::directory_iterator(source / "tests/games")) {
        // Folders under tests/games without a project subfolder are skipped and not counted.
        if (!fs::is_directory(e.path() / "project")) continue;
        ExpectSame(e.path() / "project");
        projects++;
    }
    ExpectSame(source / "examples/demo");
    // The count guards against the loop passing while testing nothing, as it would if the games
    // folder were empty or wrongly placed.
    EXPECT_GT(projects, 40);
}

// Files that give their own index (read once for the order, built from that reading), a bad
// index, one index given twice, and broken files: the same game or the same problems.
TEST(ProjectFiles, OwnIndicesAndFaultsReadTheSameFromMemory) {
    const fs::path root = fs::temp_directory_path() / ("brindle_pf_" + std::to_string(::getpid()));
    struct Case {
        const char* file;
        const char* text;
    };
    // The first project gives its own indices, leaves some out, and has event code both in the
    // JSON and in a file; the second has a negative index, index 0 given twice, a TOML syntax
    // error, truncated JSON and step code for an object ghost that has no JSON file, so its
    // comparison is of problems rather than games.
    const std::vector<std::vector<Case>> projects = {
        {{"rooms/room_b.json", R"({"index": 0})"},
         {"rooms/room_a.json", "{}"},
         {"paths/pth_z.toml", "index = 1\n"},
         {"paths/pth_y.toml", "closed = true\n"},
         {"objects/obj.json", R"({"index": 2, "events": {"create": "x = 1;"}})"},
         {"objects/obj/step.bscript", "x += 1;\n"}},
        {{"rooms/room_b.json", R"({"index": -3})"},
         {"rooms/room_a.json", R"({"index": 0})"},
         {"rooms/room_c.json", R"({"index": 0})"},
         {"paths/pth_z.toml", "index = [\n"},
         {"objects/obj.json", R"({"index": 0, "events": )"},
         {"objects/ghost/step.bscript", "x += 1;\n"}},
    };
    for (const std::vector<Case>& files : projects) {
        fs::remove_all(root);
        fs::create_directories(root);
        // game.toml is rewritten for each project because remove_all cleared the folder, and both
        // projects have a room_b for room_order to name.
        Project_WriteText(root / "game.toml", "[game]\nroom_order = [\"room_b\"]\n");
        for (const Case& c : files) {
            fs::create_directories((root / c.file).parent_path());
            Project_WriteText(root / c.file, c.text);
        }
        ExpectSame(root);
    }
    fs::remove_all(root);
}

TEST(ProjectFiles, MemoryFilesActAsAFolder) {
    MemoryFiles m;
    EXPECT_TRUE(m.Add("p/a/b.txt", "bytes"));
    // The "." is resolved, so this file lands at p/c.txt, as the failure under p/c.txt and the
    // read through p/a/../c.txt below show.
    EXPECT_TRUE(m.Add("p/./c.txt", "c"));
    EXPECT_TRUE(m.AddFolder("p/empty"));
    // Add refuses a path that is already a folder, or one that passes through a file, instead of
    // replacing what is there.
    EXPECT_FALSE(m.Add("p/a", "a folder already"));
    EXPECT_FALSE(m.Add("p/c.txt/d", "under a file"));
    EXPECT_FALSE(m.AddFolder("p/c.txt/e"));
    using T = ProjectFiles::Type;
    EXPECT_EQ(m.TypeOf("p/a", nullptr), T::kFolder);
    EXPECT_EQ(m.TypeOf("p/a/", nullptr), T::kFolder);
    EXPECT_EQ(m.TypeOf("p/a/b.txt", nullptr), T::kFile);
    EXPECT_EQ(m.TypeOf("p/x", nullptr), T::kMissing);
    // ".." is resolved by the path alone: p/a/../c.txt becomes p/c.txt.
    EXPECT_EQ(m.Read("p/a/../c.txt"), "c");
    // Read throws BuildError for a folder or a missing path, while TypeOf reports kMissing without
    // throwing.
    EXPECT_THROW(m.Read("p/a"), BuildError);
    EXPECT_THROW(m.Read("p/x"), BuildError);
    std::vector<std::string> names;
    for (const ProjectFiles::Entry& e : m.List("p", nullptr)) names.push_back(e.name);
    // The expected order puts the file c.txt before the folders a and empty, which is neither the
    // order they were added in nor plain alphabetical order.
    EXPECT_EQ(names, (std::vector<std::string>{"c.txt", "a", "empty"}));
    std::error_code ec;
    // With an error_code, listing a missing folder returns an empty list and sets the code;
    // without one, listing a file throws filesystem_error, as the std::filesystem overloads do.
    EXPECT_TRUE(m.List("p/x", &ec).empty());
    EXPECT_TRUE(ec);
    EXPECT_THROW(m.List("p/c.txt", nullptr), fs::filesystem_error);
    // CheckRoot refuses a file as a project root.
    EXPECT_THROW(m.CheckRoot("p/c.txt"), BuildError);
}

}  // namespace
}  // namespace brindle::tools
