// Deeply nested TOML is refused before it reaches the parser, whose recursion would overflow the
// stack (arrays, inline tables) or take minutes (long dotted table headers).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "project.h"
#include "toml_in.h"

namespace brindle::tools {
namespace {

namespace fs = std::filesystem;

// Concatenates n copies of s. An n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// Each [ and { opens a level, and each dot in a key adds one, so "[[a.b]]" counts 2 + 1 = 3. Dots
// in numbers such as 1.5 add nothing. Strings of every quote kind and # comments hide what they
// hold. Unclosed input is still counted to its deepest point, as in the last two cases.
TEST(TomlNesting, DepthCountsBracketsBracesAndDottedKeysButNotStringsOrComments) {
    const struct {
        std::string text;
        int depth;
    } cases[] = {
        {"a = 1\n", 0},
        {"x = [[1, 2], [3]]\n", 2},
        {"x = 1.5\ny = [2.5, 3.5]\n", 1},
        {"t = {a = {b.c.d = 1}}\n", 4},
        {"[a.b.c]\nk = 1\n", 3},
        {"[[a.b]]\n", 3},
        {"a.b = 1\n[x]\n", 1},
        {"s = \"[[[{{{\" # [[[[\n", 0},
        {"s = '[[[' \nm = \"\"\"\n[[[\\\"\"\" \"\"\"\nl = '''[[[\n]]'''\n", 0},
        {"x = [\n  [1],\n  # ]]]] [[[[\n  [2],\n]\n", 2},
        {Repeat("[", 10000), 10000},
        {"x = " + Repeat("{a = ", 5000), 5000},
    };
    // Prints only the first 80 characters on failure, because two cases are thousands of bytes
    // long.
    for (const auto& c : cases) EXPECT_EQ(Toml_NestingDepth(c.text), c.depth) << c.text.substr(0, 80);
}

TEST(TomlNesting, TooDeepAProjectFileIsRefusedNotParsed) {
    // The process id in the folder name keeps parallel test runs apart.
    const fs::path dir = fs::temp_directory_path() / ("brindle_nesting_" + std::to_string(::getpid()));
    std::string headers;
    std::string key = "a";
    // Header i has i + 1 parts ("[a]", "[a.a]", ...), so the last header alone reaches depth 1000.
    for (int i = 0; i < 1000; i++, key += ".a") headers += "[" + key + "]\n";
    const std::string deep[] = {
        "x = " + Repeat("[", 10000) + Repeat("]", 10000) + "\n",
        "x = " + Repeat("{a = ", 5000) + "1" + Repeat("}", 5000) + "\n",
        headers,
    };
    for (const std::string& text : deep) {
        // Each case starts from an empty folder, so game.toml is the only file Project_Load finds.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "game.toml") << text;
        // Project_Load must throw a BuildError whose text names the file and the 64-level limit.
        // Returning normally counts as a failure.
        try {
            Project_Load(dir);
            ADD_FAILURE() << "loaded";
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find("game.toml: nested more than 64 levels deep"), std::string::npos)
                << e.what();
        }
    }
    // The limit itself still parses.
    std::ofstream(dir / "game.toml") << "x = " + Repeat("[", kMaxTomlNesting) + Repeat("]", kMaxTomlNesting) + "\n";
    // The temporary ofstream above is flushed and closed at the end of its statement, so this read
    // sees the whole text; opening it also truncated the last deep case.
    EXPECT_EQ(Toml_NestingDepth(Project_ReadText(dir / "game.toml")), kMaxTomlNesting);
    EXPECT_NO_THROW(Toml_Parse(dir / "game.toml"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace brindle::tools
