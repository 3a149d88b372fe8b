// Writes a small seed corpus for loader_fuzz into the folder given as argument: a sample game's
// header body (mode 1) and section block (mode 2), with and without resources.
#include <fstream>
#include <random>
#include <string>

#include "container.h"

using namespace brindle;

namespace {

GameFileContents Sample(bool rich) {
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

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    for (int rich = 0; rich < 2; rich++) {
        std::mt19937 rng(static_cast<uint32_t>(rich + 1));
        // The scrambled block makes mode-1 seeds large; keep the filler small by seeding.
        Write(dir + "/body" + std::to_string(rich), 1, tools::Container_WriteBody(Sample(rich), rng).Bytes());
        Write(dir + "/sections" + std::to_string(rich), 2,
              tools::Container_WriteSections(Sample(rich), rng).Bytes());
    }
    return 0;
}
