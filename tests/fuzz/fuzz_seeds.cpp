// Writes small seed corpora for the fuzz targets: FOLDER/loader (a sample game whole (mode 0),
// its header body (mode 1) and section block (mode 2), with and without resources),
// FOLDER/script (programs), FOLDER/save (a save of the fuzzed game) and FOLDER/project (a dumped
// project packed as the project fuzzer unpacks it).
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "container.h"
#include "project.h"
#include "save_fixture.h"

using namespace brindle;

namespace {

GameFileContents Sample(bool rich) {
    // (also the project seed: a game with one room so that it builds again)
    GameFileContents c;
    c.data.roomOrder = {0};
    if (!rich) return c;
    c.constants = {{"A", "1"}};
    CStream rec;
    rec.WriteInteger(800);
    rec.WriteString("return 1;");
    c.data.List(ResourceKind::kScript).entries.emplace_back(ResourceEntry{"s", rec});
    c.data.List(ResourceKind::kScript).entries.emplace_back();
    CDataFile f;
    f.s_filename = "a.txt";
    f.s_exists = f.s_store = true;
    f.s_data = {'x'};
    c.dataFiles.push_back(f);
    c.data.libraryInit = {"x = 1", ""};
    c.settings.opt_loadimage = Bitmap(2, 2);
    c.settings.opt_loadimage->rgba.assign(16, 255);
    return c;
}

void Write(const std::string& path, uint8_t mode, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(mode));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void WritePlain(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

constexpr const char* kPrograms[] = {
    "a = 1; b = a + 2 * 3; show_debug_message(string(b));",
    "s = \"ab\"; repeat (3) s += s; t = 3 * s; u = string_length(t) + real(\"1.5\");",
    "var i; for (i = 0; i < 10; i += 1) { a[i] = i * i; b[i, 2] = a[i] } while (i > 0) i -= 1;",
    "switch (5) { case 1: x = 1; break; case 5: x = 2; default: x = 3 } do { x -= 1 } until (x < 0)",
    "with (all) x = 1; if (!(1 && 0) || 2 ^^ 3) { y = 4 div 3 mod 2 << 1 | 8 & ~1 } else exit;",
    "execute_string(\"argument0 = 1; return argument_count\", 7); global.g = chr(65) + ord(\"a\");",
};

void WriteProject(const std::string& out) {
    const std::filesystem::path tmp = std::filesystem::temp_directory_path() / "brindle_fuzz_seed_project";
    std::filesystem::remove_all(tmp);
    tools::Project_Save(Sample(true), tmp);
    std::string packed;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        packed += e.path().lexically_relative(tmp).string() + "\n" + std::to_string(bytes.size()) + "\n" + bytes;
    }
    std::filesystem::remove_all(tmp);
    WritePlain(out, packed);
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    namespace fs = std::filesystem;
    const std::string root = argv[1];
    for (const char* sub : {"loader", "script", "save", "project"}) fs::create_directories(root + "/" + sub);
    int k = 0;
    for (const char* p : kPrograms) WritePlain(root + "/script/p" + std::to_string(k++), p);
    SaveFixture fixture;
    const std::vector<uint8_t> save = Game_SaveToBytes(fixture.game);
    WritePlain(root + "/save/start", std::string_view(reinterpret_cast<const char*>(save.data()), save.size()));
    WriteProject(root + "/project/sample");
    const std::string dir = root + "/loader";
    for (int rich = 0; rich < 2; rich++) {
        std::mt19937 rng(static_cast<uint32_t>(rich + 1));
        // The scrambled block makes mode-1 seeds large; keep the filler small by seeding.
        Write(dir + "/body" + std::to_string(rich), 1, tools::Container_WriteBody(Sample(rich), rng).Bytes());
        Write(dir + "/sections" + std::to_string(rich), 2,
              tools::Container_WriteSections(Sample(rich), rng).Bytes());
        tools::ContainerOptions options;
        options.dataStart = 0;
        options.seed = static_cast<uint32_t>(rich + 1);
        Write(dir + "/whole" + std::to_string(rich), 0, tools::Container_Write(Sample(rich), options));
    }
    return 0;
}
