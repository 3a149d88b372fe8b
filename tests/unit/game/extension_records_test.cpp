// The extension package record laid out by hand: packages, files, functions, constants and the
// scrambled contents block with one compressed sub-stream per file that carries data.
#include <gtest/gtest.h>

#include "../layout_bytes.h"
#include "game/extension_records.h"

namespace brindle {
namespace {

using test::HandBytes;

HandBytes Function(std::string_view name, std::string_view ext, int32_t id, int32_t argc, int32_t firstType) {
    HandBytes h;
    h.Int(700).Str(name).Str(ext).Int(12).Int(id).Int(argc);
    for (int i = 0; i < 17; i++) h.Int(i == 0 ? firstType : 2);
    return h.Int(1);
}

constexpr int32_t kKey = 12345;
const std::string kCode =
    "ignored before the first section\r\n#define   add2   \r\nreturn argument0 +\r\nargument1;\r\n#define other\r\n"
    "return 1;";
const std::string kOther = "plain bytes\n\x01\x02";

// otherVersions: records of another version among them (read as cleared ones).
std::vector<uint8_t> HandPackage(bool otherVersions = true) {
    HandBytes pkg;
    pkg.Int(700).Str("Maths").Str("temp17").Int(otherVersions ? 4 : 3);
    // A code file: two functions (one padded, one wide with a string type), a constant.
    pkg.Int(700).Str("maths.bscript").Int(2).Str("maths_init").Str("").Int(otherVersions ? 3 : 2);
    pkg.Append(Function("  add2 ", "", 3, 2, 2));
    pkg.Append(Function("wide", "other", 7, 5, 1));
    if (otherVersions) pkg.Int(699);  // a function record of another version: left cleared
    pkg.Int(1).Int(700).Str("MATHS_K").Str("40 + 2");
    // A file without data, then a file record of another version, then a plain file.
    pkg.Int(700).Str("readme").Int(3).Str("").Str("").Int(0).Int(0);
    if (otherVersions) pkg.Int(699);
    pkg.Int(700).Str("data.txt").Int(4).Str("").Str("maths_final").Int(0).Int(0);
    // Contents: the key, then the scrambled sub-streams of the code file and the plain file.
    HandBytes body;
    body.Compressed(std::span(reinterpret_cast<const uint8_t*>(kCode.data()), kCode.size()));
    body.Compressed(std::span(reinterpret_cast<const uint8_t*>(kOther.data()), kOther.size()));
    body.Substitute(kKey);
    HandBytes contents;
    contents.Int(kKey).Append(body);
    pkg.Block(contents);
    return pkg.b;
}

TEST(ExtensionRecords, HandLaidPackageReadsEveryField) {
    CStream s(HandPackage());
    CExtensionPackage p;
    ASSERT_TRUE(ExtensionPackage_Read(s, p));
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_EQ(p.s_name, "Maths");
    EXPECT_EQ(p.s_folder, "temp17");
    ASSERT_EQ(p.s_includes.size(), 4u);
    const CExtensionFile& code = p.s_includes[0];
    EXPECT_EQ(code.s_kind, kExtFileCode);
    EXPECT_EQ(code.s_init, "maths_init");
    ASSERT_EQ(code.s_functions.size(), 3u);
    const CExtensionFunction& add2 = code.s_functions[0];
    EXPECT_EQ(add2.s_name, "add2");  // trimmed
    EXPECT_EQ(add2.s_extname, "add2");  // the name when empty
    EXPECT_EQ(add2.s_id, 3);
    EXPECT_EQ(add2.s_argcount, 2);
    EXPECT_EQ(add2.s_returntype, kExtArgString);
    EXPECT_EQ(add2.s_script, "return argument0 +\r\nargument1;");
    const CExtensionFunction& wide = code.s_functions[1];
    EXPECT_EQ(wide.s_argtype[0], kExtArgReal);  // more than 4 arguments: all real
    EXPECT_EQ(wide.s_script, "return 1;");
    EXPECT_EQ(code.s_functions[2].s_argcount, -1);  // cleared
    ASSERT_EQ(code.s_constants.size(), 1u);
    EXPECT_EQ(code.s_constants[0].s_value, "40 + 2");
    EXPECT_EQ(std::string(code.s_data.begin(), code.s_data.end()), kCode);
    EXPECT_EQ(p.s_includes[1].s_kind, kExtFileNoData);
    EXPECT_TRUE(p.s_includes[2].s_filename.empty());
    EXPECT_EQ(p.s_includes[3].s_final, "maths_final");
    EXPECT_EQ(std::string(p.s_includes[3].s_data.begin(), p.s_includes[3].s_data.end()), kOther);
}

TEST(ExtensionRecords, OurWriterReadsBackTheSame) {
    CStream in(HandPackage(false));
    CExtensionPackage p;
    ExtensionRawInfo info;
    ASSERT_TRUE(ExtensionPackage_ReadRaw(in, p, info));
    EXPECT_EQ(info.key, kKey);
    CStream out;
    ExtensionPackage_Write(out, p, info.key);
    // The records before the contents block are the same bytes, the contents the same files.
    ASSERT_GE(out.Size(), info.contentsAt);
    const std::vector<uint8_t> hand = HandPackage(false);
    EXPECT_TRUE(std::equal(hand.begin(), hand.begin() + static_cast<ptrdiff_t>(info.contentsAt), out.Data().begin()));
    out.SetPosition(0);
    CExtensionPackage q;
    ASSERT_TRUE(ExtensionPackage_Read(out, q));
    EXPECT_EQ(q.s_includes[0].s_data, p.s_includes[0].s_data);
    EXPECT_EQ(q.s_includes[2].s_data, p.s_includes[2].s_data);
}

TEST(ExtensionRecords, BadPackagesFailWithoutHarm) {
    const std::vector<uint8_t> good = HandPackage();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrongKey = good;
    wrongKey[wrongKey.size() - 3] ^= 0x55;  // the last sub-stream's check sum
    std::vector<Case> cases = {
        {"absurd file count", HandBytes().Int(700).Str("x").Str("y").Int(0x7fffffff).b},
        {"absurd function count", HandBytes().Int(700).Str("x").Str("y").Int(1).Int(700).Str("f").Int(2).Str("").Str("").Int(1 << 30).b},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"contents that do not inflate", wrongKey},
        {"contents block missing its sub-streams", HandBytes().Int(700).Str("x").Str("y").Int(1).Int(700).Str("f").Int(4).Str("").Str("").Int(0).Int(0).Block(HandBytes().Int(1)).b},
    };
    for (const Case& c : cases) {
        CStream s(c.bytes);
        CExtensionPackage p;
        bool ok = true;
        try {
            ok = ExtensionPackage_Read(s, p);
        } catch (const StreamError&) {
            ok = false;
        }
        EXPECT_FALSE(ok) << c.what;
    }
    CStream other(HandBytes().Int(701).b);
    CExtensionPackage p;
    EXPECT_FALSE(ExtensionPackage_Read(other, p));
}

TEST(ExtensionRecords, CodeFileSections) {
    struct Case {
        std::string text;
        std::string want;  // the text of section "f"
    };
    const Case cases[] = {
        {"#define f\r\na;\r\nb;", "a;\r\nb;"},
        {"#define   f   \r\nx;", "x;"},
        {"#define f\nline feeds only\nstay one line", ""},  // the section's name is the whole rest
        {"no define at all", ""},
        {"#define g\r\ng;\r\n#define f\r\nf;\r\n#define h", "f;"},
    };
    for (const Case& c : cases) {
        CExtensionFile file;
        file.s_functions.resize(1);
        file.s_functions[0].s_extname = "f";
        file.CreateScripts(std::vector<uint8_t>(c.text.begin(), c.text.end()));
        EXPECT_EQ(file.s_functions[0].s_script, c.want) << c.text;
    }
}

}  // namespace
}  // namespace brindle
