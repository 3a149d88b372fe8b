// Hostile game files: truncations and byte flips of a valid game must always end in a failure
// message (or, for damage the check word catches, a silent end), never a crash or a hang.
#include <gtest/gtest.h>

#include "container.h"
#include "game/gamedata.h"
#include "game/load_ui.h"
#include "game/sections.h"

namespace brindle {
namespace {

// Builds contents with something in every section the sweeps damage: a 3x3 loading image (36 = 3 *
// 3 * 4 RGBA bytes), constants, scripts, a 300-byte stored file, an extension package, library
// init and a room order.
GameFileContents Sample() {
    GameFileContents c;
    c.settings.opt_loadimage = Bitmap(3, 3);
    c.settings.opt_loadimage->rgba.assign(36, 255);
    c.constants = {{"A", "1"}, {"B", "2"}};
    auto& scripts = c.data.List(ResourceKind::kScript).entries;
    for (int i = 0; i < 6; i++) {
        CStream rec;
        rec.WriteInteger(800);
        rec.WriteString("return " + std::to_string(i) + ";");
        // Slot 2 stays a default entry, so the script list also holds an empty slot between filled
        // ones.
        if (i == 2) {
            scripts.emplace_back();
        } else {
            scripts.emplace_back(ResourceEntry{"s" + std::to_string(i), rec});
        }
    }
    CDataFile f;
    f.s_filename = "a.txt";
    f.s_exists = f.s_store = true;
    f.s_data.assign(300, 'x');
    c.dataFiles.push_back(f);
    CStream pkg;
    pkg.WriteInteger(700);
    pkg.WriteString("p");
    pkg.WriteString("f");
    pkg.WriteInteger(0);
    pkg.WriteStream(CStream());
    c.data.extensionPackages.push_back(pkg);
    c.data.libraryInit = {"x = 1"};
    c.data.roomOrder = {0, 1};
    return c;
}

// Wraps the body in a container using an rng seeded with seed and reads it back; nullopt means the
// read succeeded.
std::optional<LoadFailure> ReadWrapped(std::span<const uint8_t> body, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> file = tools::Container_Wrap(body, tools::ContainerOptions{}, rng);
    GameFileContents out;
    NullLoadUI ui;
    return GameFile_Read(std::move(file), out, ui);
}

TEST(LoaderSweep, EveryTruncationFailsWithAMessage) {
    std::mt19937 rng(3);
    CStream body = tools::Container_WriteBody(Sample(), rng);
    const std::vector<uint8_t>& bytes = body.Data();
    // The whole body must read, so any failure in the loop comes from the cut.
    ASSERT_FALSE(ReadWrapped(bytes, 1).has_value());
    const size_t step = std::max<size_t>(1, bytes.size() / 100);
    // Cuts every 2 bytes up to 40, then by about a hundredth of the size; a 5000-byte body steps
    // by 50. Cut 0 tests an empty body, and the full length is never reached.
    for (size_t cut = 0; cut < bytes.size(); cut += (cut < 40 ? 2 : step)) {
        auto failure = ReadWrapped(std::span(bytes).first(cut), 1);
        ASSERT_TRUE(failure.has_value()) << cut;
        EXPECT_FALSE(failure->silent) << cut;
        EXPECT_FALSE(failure->message.empty()) << cut;
    }
}

TEST(LoaderSweep, FlippedBytesNeverCrash) {
    std::mt19937 rng(4);
    CStream body = tools::Container_WriteBody(Sample(), rng);
    for (int round = 0; round < 120; round++) {
        std::vector<uint8_t> bytes = body.Data();
        // One to four flips, by round % 4; XOR with 1..255 always changes the byte.
        for (int k = 0; k < 1 + round % 4; k++)
            bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        auto failure = ReadWrapped(bytes, round);
        // A flip can leave readable data, so success is allowed; only a failure's form is checked.
        if (failure) {
            EXPECT_FALSE(failure->silent);
            EXPECT_FALSE(failure->message.empty());
        }
    }
}

TEST(LoaderSweep, DamagedSectionContentNeverCrashes) {
    std::mt19937 rng(5);
    const CStream plain = tools::Container_WriteSections(Sample(), rng);
    const size_t size = plain.Size();
    int failures = 0;
    for (int round = 0; round < 600; round++) {
        CStream block = plain;
        // A third of the rounds truncate below the full size; the rest overwrite one or two bytes,
        // which may rewrite the same value.
        if (round % 3 == 0) {
            block.Data().resize(rng() % size);
        } else {
            for (int k = 0; k < 1 + round % 3; k++) block.Data()[rng() % size] = static_cast<uint8_t>(rng());
        }
        // Reading starts at the beginning of the copied block.
        block.SetPosition(0);
        GameFileContents out;
        NullLoadUI ui;
        auto failure = Runner_ReadSections(block, out, ui);
        if (failure) {
            failures++;
            EXPECT_EQ(failure->message, kMsgResourceData);
        }
    }
    // Only 200 of the 600 rounds truncate, so more than 200 failures means some overwrites were
    // caught as well.
    EXPECT_GT(failures, 200);
}

TEST(LoaderSweep, DamagedFileEndsSilentlyOrFails) {
    std::vector<uint8_t> file = tools::Container_Write(Sample());
    std::mt19937 rng(6);
    for (int round = 0; round < 40; round++) {
        std::vector<uint8_t> bad = file;
        // Only bytes at or past kGameDataSearchStart are flipped.
        size_t at = kGameDataSearchStart + rng() % (bad.size() - kGameDataSearchStart);
        bad[at] ^= 0x10;
        GameFileContents out;
        NullLoadUI ui;
        // A silent end also comes back as a LoadFailure, so both allowed outcomes satisfy
        // has_value.
        EXPECT_TRUE(GameFile_Read(std::move(bad), out, ui).has_value()) << at;
    }
}

}  // namespace
}  // namespace brindle
