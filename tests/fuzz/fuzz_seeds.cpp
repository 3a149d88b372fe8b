// Writes small seed corpora for the fuzz targets: FOLDER/loader (a sample game whole (mode 0),
// its header body (mode 1) and section block (mode 2), with and without resources, and one
// sprite, background, path and sound record each (mode 3)),
// FOLDER/script (programs), FOLDER/save (a save of the fuzzed game) and FOLDER/project (a dumped
// project packed as the project fuzzer unpacks it). Given the folder of the test games as well,
// every piece of their code becomes a script seed and every project small enough a project seed.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "container.h"
#include "sound/sound.h"
#include "world/backgrounds.h"
#include "world/paths.h"
#include "world/sprites.h"
#include "project.h"
#include "runner/families.h"
#include "save_fixture.h"
#include "script/functions.h"

using namespace brindle;

namespace {

// A short mono 8 kHz wave file.
std::vector<uint8_t> TinyWave() {
    CStream w;
    auto tag = [&w](const char* t) { w.WriteBytes(t, 4); };
    const int32_t frames = 64;
    tag("RIFF");
    w.WriteInteger(36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    w.WriteInteger(16);
    const uint16_t fmt[2] = {1, 1};
    w.WriteBytes(fmt, 4);
    w.WriteInteger(8000);
    w.WriteInteger(16000);
    const uint16_t align[2] = {2, 16};
    w.WriteBytes(align, 4);
    tag("data");
    w.WriteInteger(frames * 2);
    for (int16_t i = 0; i < frames; ++i) {
        const int16_t v = static_cast<int16_t>((i % 16 - 8) * 2000);
        w.WriteBytes(&v, 2);
    }
    return w.Data();
}

// One record of each kind the owners read at start-up: sprite, background, path, sound.
std::vector<std::pair<ResourceKind, CStream>> Records() {
    std::vector<std::pair<ResourceKind, CStream>> out;
    CSprite spr;
    TBitmap32 image(4, 3);
    image.Fill({10, 20, 30, 255});
    image.SetPixel(0, 0, {0, 0, 0, 0});
    spr.CreateFromBitmap(image, 0, false, 1, 1);
    spr.AddFromBitmap(image, false, false);
    MaskSettings mask;
    mask.sepmasks = true;
    spr.ComputeMask(mask);
    CStream s;
    spr.SaveToStream(s);
    out.emplace_back(ResourceKind::kSprite, s);
    CBackground back;
    back.i_bitmap = image;
    CStream b;
    back.SaveToStream(b);
    out.emplace_back(ResourceKind::kBackground, b);
    CPath path;
    path.SetKind(1);
    path.AddPoint(0, 0, 100);
    path.AddPoint(32, 8, 50);
    path.AddPoint(16, 40, 100);
    CStream p;
    path.SaveToStream(p);
    out.emplace_back(ResourceKind::kPath, p);
    CSound snd;
    snd.s_kind = 0;
    snd.s_extension = ".wav";
    snd.s_origname = "tone.wav";
    snd.s_sound = TinyWave();
    CStream w;
    snd.SaveToStream(w);
    out.emplace_back(ResourceKind::kSound, w);
    return out;
}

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
    for (auto& [kind, record] : Records()) {
        record.SetPosition(0);
        c.data.List(kind).entries.emplace_back(ResourceEntry{std::string(ResourceKind_Name(kind)), record});
    }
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

// library_fuzz: the first byte picks the reader (0 stack ... 5 grid, 6 INI).
void WriteLibrarySeeds(const std::string& dir) {
    using namespace std::string_view_literals;
    WritePlain(dir + "/stack", "\000650000000100000000000000000000000000F03F00000000"sv);
    WritePlain(dir + "/list", "\0022D01000001000000010000000000000000000000020000006162"sv);
    WritePlain(dir + "/ini", "\006[s]\r\nk = v\r\n; c\n[t]\nx=1,5e2\n"sv);
}

// decoder_fuzz: the first byte picks the extension (0 .wav, 1 .mp3, 2 .mid, 3 .ogg, 4 none).
void WriteDecoderSeeds(const std::string& dir) {
    auto put = [&](const std::string& name, uint8_t ext, const std::vector<uint8_t>& bytes) {
        Write(dir + "/" + name, ext, bytes);
    };
    put("wav", 0, TinyWave());
    put("wav_noext", 4, TinyWave());
    // Four silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz).
    std::vector<uint8_t> frame(417, 0);
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90;
    std::vector<uint8_t> mp3;
    for (int i = 0; i < 4; ++i) mp3.insert(mp3.end(), frame.begin(), frame.end());
    put("mp3", 1, mp3);
    // One note of a standard MIDI file.
    const std::vector<uint8_t> mid = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                      'M', 'T', 'r', 'k', 0, 0, 0, 15, 0, 0xC0, 0, 0, 0x90, 60, 100,
                                      0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
    put("mid", 2, mid);
}

// A project folder packed as the project fuzzer unpacks it: name line, size line, bytes.
std::string PackProject(const std::filesystem::path& dir) {
    std::string packed;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        packed += e.path().lexically_relative(dir).string() + "\n" + std::to_string(bytes.size()) + "\n" + bytes;
    }
    return packed;
}

void WriteProject(const std::string& out) {
    const std::filesystem::path tmp = std::filesystem::temp_directory_path() / "brindle_fuzz_seed_project";
    std::filesystem::remove_all(tmp);
    tools::Project_Save(Sample(true), tmp);
    WritePlain(out, PackProject(tmp));
    std::filesystem::remove_all(tmp);
}

// Every "code" text of a JSON record (actions of objects and time lines, creation code of rooms).
void CollectCode(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            if (key == "code" && value.is_string()) out.push_back(value.get<std::string>());
            else CollectCode(value, out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) CollectCode(v, out);
    }
}

// The test games' code as script seeds, their projects as project seeds (up to maxProject bytes).
void WriteGameSeeds(const std::filesystem::path& games, const std::string& root, size_t maxScript,
                    size_t maxProject) {
    namespace fs = std::filesystem;
    int n = 0;
    for (const auto& game : fs::directory_iterator(games)) {
        const fs::path project = game.path() / "project";
        if (!fs::is_directory(project)) continue;
        const std::string packed = PackProject(project);
        if (packed.size() <= maxProject) WritePlain(root + "/project/" + game.path().filename().string(), packed);
        std::vector<std::string> code;
        for (const auto& e : fs::recursive_directory_iterator(project)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (e.path().extension() == ".bscript") code.push_back(text);
            if (e.path().extension() == ".json") CollectCode(nlohmann::json::parse(text, nullptr, false), code);
        }
        for (const std::string& c : code)
            if (!c.empty() && c.size() <= maxScript) WritePlain(root + "/script/g" + std::to_string(n++), c);
    }
}

// fuzz_seeds FOLDER [GAMES]: GAMES is tests/games of the source tree.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    Builtins_Install(Builtins_Tables());
    namespace fs = std::filesystem;
    const std::string root = argv[1];
    for (const char* sub : {"loader", "script", "save", "project", "library", "decoder", "model", "net"})
        fs::create_directories(root + "/" + sub);
    WriteLibrarySeeds(root + "/library");
    WriteDecoderSeeds(root + "/decoder");
    // Model files: a triangle list with colours and texture coordinates, and a block.
    WritePlain(root + "/model/triangles",
               "100\n6\n0 4 0 0 0 0 0 0 0 0 0\n6 0 0 0 0 0 1 0 0 16711680 1\n8 10 0 0 0 0 1 1 0 65280 0.5\n"
               "9 0 10 0 0 0 1 0 1 255 0.3333\n1 0 0 0 0 0 0 0 0 0 0\n10 0 0 0 4 4 4 1 1 0 0\n");
    WritePlain(root + "/net/empty", "");
    int k = 0;
    for (const char* p : kPrograms) WritePlain(root + "/script/p" + std::to_string(k++), p);
    SaveFixture fixture;
    const std::vector<uint8_t> save = Game_SaveToBytes(fixture.game);
    WritePlain(root + "/save/start", std::string_view(reinterpret_cast<const char*>(save.data()), save.size()));
    WriteProject(root + "/project/sample");
    if (argc == 3) WriteGameSeeds(argv[2], root, 8192, 65536);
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
    // Mode 3: one record, its kind in the byte after the mode.
    for (const auto& [kind, record] : Records()) {
        const uint8_t pick = kind == ResourceKind::kSprite ? 0 : kind == ResourceKind::kBackground ? 1
                             : kind == ResourceKind::kPath                                        ? 2
                                                                                                  : 3;
        std::vector<uint8_t> bytes{pick};
        bytes.insert(bytes.end(), record.Data().begin(), record.Data().end());
        Write(dir + "/record_" + std::string(ResourceKind_Name(kind)), 3, bytes);
    }
    return 0;
}
