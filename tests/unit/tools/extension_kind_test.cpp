// Extension packages go through a text project (package.toml, files/) and come back as the same
// records; a package the text cannot carry stays raw.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "game/extension_records.h"
#include "project.h"

namespace brindle::tools {
namespace {

namespace fs = std::filesystem;

// Builds a package whose name and file name hold "..", path separators and a space, with one
// native file carrying a function and a constant and one empty file, and writes it with
// ExtensionPackage_Write and -77.
CStream Package(const std::string& name, const std::string& fileName) {
    CExtensionPackage pkg;
    pkg.s_name = name;
    pkg.s_folder = "temp9";
    CExtensionFile f;
    f.s_filename = fileName;
    f.s_kind = kExtFileNative;
    f.s_data = {'M', 'Z', 0, 1, '\r', '\n'};
    CExtensionFunction fn;
    fn.s_name = "native_f";
    fn.s_extname = "_native_f@8";
    fn.s_kind = 11;
    fn.s_id = 4;
    fn.s_argcount = 2;
    fn.s_argtype[1] = kExtArgString;
    f.s_functions.push_back(fn);
    f.s_constants.push_back({"K", "\"text\""});
    pkg.s_includes = {f, CExtensionFile{}};
    CStream s;
    ExtensionPackage_Write(s, pkg, -77);
    return s;
}

TEST(ExtensionKind, BuildDumpBuildKeepsThePackagesInOrder) {
    // The checked-in project gives two packages, so the odd one becomes index 2 and the
    // hand-written record index 3.
    GameFileContents c = Project_Load(fs::path(BRINDLE_SOURCE_DIR) / "tests/games/extension_code/project");
    ASSERT_EQ(c.data.extensionPackages.size(), 2u);
    c.data.extensionPackages.push_back(Package("Odd name/..", "..\\bin\\odd.dll"));
    CStream raw;
    // A package record written by hand: version 700, name, folder, a file count of 1, then that
    // file's record.
    raw.WriteInteger(700);
    raw.WriteString("Raw");
    raw.WriteString("temp1");
    raw.WriteInteger(1);
    raw.WriteInteger(699);  // a file record of another version: the text cannot carry it
    raw.WriteStream(CStream(std::vector<uint8_t>{0, 0, 0, 0}));
    c.data.extensionPackages.push_back(raw);

    const fs::path root = fs::temp_directory_path() / ("brindle_ek_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Project_Save(c, root);
    EXPECT_TRUE(fs::exists(root / "extensions" / "Maths" / "package.toml"));
    // Script text is dumped without carriage returns.
    EXPECT_EQ(Project_ReadText(root / "extensions" / "Maths" / "files" / "maths.bscript").find('\r'), std::string::npos);
    // The package the text cannot carry is saved raw under its index, 0003.
    EXPECT_TRUE(fs::exists(root / "extensions" / "0003.bin"));
    GameFileContents again = Project_Load(root);
    ASSERT_EQ(again.data.extensionPackages.size(), c.data.extensionPackages.size());
    // Every package, text or raw, must build back to identical bytes in the same order.
    for (size_t i = 0; i < c.data.extensionPackages.size(); ++i)
        EXPECT_EQ(again.data.extensionPackages[i].Data(), c.data.extensionPackages[i].Data()) << i;
    fs::remove_all(root);
}

}  // namespace
}  // namespace brindle::tools
