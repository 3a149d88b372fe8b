/*
 * Reads and writes extension package records. A package is a version word, two names and its file
 * records; each file record carries function and constant records. A contents block follows, made
 * of a key word and then one stream for each file whose kind carries data, scrambled from byte 4
 * on. ExtensionPackage_Read tidies function fields before reading the contents, so CreateScripts
 * matches sections against trimmed external names. ExtensionPackage_ReadRaw keeps fields as stored
 * and reports where the block began and its key. ExtensionPackage_Write produces the same layout.
 */
#include "game/extension_records.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace brindle {

namespace {

// A count that cannot fit in the bytes left (each item takes at least minBytes) fails the record
// before anything is allocated.
int32_t ReadCount(CStream& s, size_t minBytes) {
    int32_t n = s.ReadInteger();
    // The product is taken in 64 bits, so a huge n cannot wrap. Example: n = 1000000 with minBytes
    // 4 and 100 bytes left throws.
    if (n < 0 || static_cast<uint64_t>(n) * minBytes > s.Remaining()) throw StreamError("count too large");
    return n;
}

std::string Trim(std::string_view s) {
    // Only spaces are trimmed, not tabs; a string of nothing but spaces gives "".
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

void ReadFunction(CStream& s, CExtensionFunction& f) {
    // A mismatch consumes only the version word, and the next record is read from what follows.
    if (s.ReadInteger() != kExtensionRecordVersion) return;  // left cleared
    f.s_name = s.ReadString();
    f.s_extname = s.ReadString();
    f.s_kind = s.ReadInteger();
    f.s_id = s.ReadInteger();
    f.s_argcount = s.ReadInteger();
    // All seventeen argument types are read whatever s_argcount says.
    for (int32_t& t : f.s_argtype) t = s.ReadInteger();
    f.s_returntype = s.ReadInteger();
}

void ReadConstant(CStream& s, CExtensionConstant& c) {
    if (s.ReadInteger() != kExtensionRecordVersion) return;
    c.s_name = s.ReadString();
    c.s_value = s.ReadString();
}

void ReadFile(CStream& s, CExtensionFile& f) {
    if (s.ReadInteger() != kExtensionRecordVersion) return;
    f.s_filename = s.ReadString();
    f.s_kind = s.ReadInteger();
    f.s_init = s.ReadString();
    f.s_final = s.ReadString();
    f.s_functions.resize(static_cast<size_t>(ReadCount(s, 4)));
    for (CExtensionFunction& fn : f.s_functions) ReadFunction(s, fn);
    f.s_constants.resize(static_cast<size_t>(ReadCount(s, 4)));
    for (CExtensionConstant& c : f.s_constants) ReadConstant(s, c);
}

void Tidy(CExtensionFunction& f) {
    f.s_name = Trim(f.s_name);
    f.s_extname = Trim(f.s_extname);
    if (f.s_extname.empty()) f.s_extname = f.s_name;
    // Example: s_argcount 5 sets all seventeen types to real; the default -1 is not above 4 and
    // keeps its types.
    if (f.s_argcount > 4) f.s_argtype.fill(kExtArgReal);
    // Any return type but string becomes real, for example 0 becomes 2.
    if (f.s_returntype != kExtArgString) f.s_returntype = kExtArgReal;
}

// The key, or none when no file carries data and the block is too short to hold one (nothing
// in it is needed then).
std::optional<int32_t> ReadContents(CStream& s, CExtensionPackage& pkg) {
    // The whole block is read even when unneeded, so s ends up past it either way.
    CStream block = s.ReadStream();
    const bool needed = std::any_of(pkg.s_includes.begin(), pkg.s_includes.end(),
                                    [](const CExtensionFile& f) { return f.s_kind != kExtFileNoData; });
    if (!needed && block.Size() < 4) return std::nullopt;
    const int32_t key = block.ReadInteger();
    // The key word stays in the clear at offset 0, since descrambling needs it.
    block.Decrypt(key, 4, 0);
    block.SetPosition(4);
    for (CExtensionFile& f : pkg.s_includes) {
        if (f.s_kind == kExtFileNoData) continue;
        // One stream per data-carrying file, in s_includes order, matching the loop in
        // ExtensionPackage_Write.
        CStream file = block.ReadStreamC();
        f.s_data = std::move(file.Data());
        // Code files become scripts at once, so ExtensionPackage_Read matches the already tidied
        // external names.
        if (f.s_kind == kExtFileCode) f.CreateScripts(f.s_data);
    }
    return key;
}

bool ReadRecords(CStream& s, CExtensionPackage& out) {
    // Only the records are read here; nothing is tidied.
    if (s.ReadInteger() != kExtensionRecordVersion) return false;
    out.s_name = s.ReadString();
    out.s_folder = s.ReadString();
    out.s_includes.resize(static_cast<size_t>(ReadCount(s, 4)));
    for (CExtensionFile& f : out.s_includes) ReadFile(s, f);
    return true;
}

void WriteFunction(CStream& s, const CExtensionFunction& f) {
    s.WriteInteger(kExtensionRecordVersion);
    s.WriteString(f.s_name);
    s.WriteString(f.s_extname);
    s.WriteInteger(f.s_kind);
    s.WriteInteger(f.s_id);
    s.WriteInteger(f.s_argcount);
    for (int32_t t : f.s_argtype) s.WriteInteger(t);
    s.WriteInteger(f.s_returntype);
}

void WriteFile(CStream& s, const CExtensionFile& f) {
    s.WriteInteger(kExtensionRecordVersion);
    s.WriteString(f.s_filename);
    s.WriteInteger(f.s_kind);
    s.WriteString(f.s_init);
    s.WriteString(f.s_final);
    s.WriteInteger(static_cast<int32_t>(f.s_functions.size()));
    for (const CExtensionFunction& fn : f.s_functions) WriteFunction(s, fn);
    s.WriteInteger(static_cast<int32_t>(f.s_constants.size()));
    // Written inline in the layout ReadConstant reads.
    for (const CExtensionConstant& c : f.s_constants) {
        s.WriteInteger(kExtensionRecordVersion);
        s.WriteString(c.s_name);
        s.WriteString(c.s_value);
    }
}

}  // namespace

const CExtensionFunction* CExtensionFile::FunctionFindName(const std::string& name) const {
    for (const CExtensionFunction& f : s_functions)
        if (f.s_name == name) return &f;
    return nullptr;
}

void CExtensionFile::CreateScripts(const std::vector<uint8_t>& memstr) {
    // Clearing first leaves functions with no matching section with an empty script.
    for (CExtensionFunction& f : s_functions) f.s_script.clear();
    std::vector<std::string> lines(1);
    for (uint8_t b : memstr) {
        // A CR starts a new line and an LF is dropped, so "a\r\nb" gives "a" and "b", while a lone
        // LF does not split.
        if (b == '\r') {
            lines.emplace_back();
        } else if (b != '\n') {
            lines.back().push_back(static_cast<char>(b));
        }
    }
    auto isDefine = [](const std::string& l) { return l.rfind("#define", 0) == 0; };
    size_t i = 0;
    while (i < lines.size() && !isDefine(lines[i])) ++i;
    while (i < lines.size()) {
        // Drops the seven characters of "#define" and trims spaces: "#define  foo " gives "foo".
        const std::string name = Trim(std::string_view(lines[i]).substr(7));
        std::string text;
        size_t j = i + 1;
        for (; j < lines.size() && !isDefine(lines[j]); ++j) {
            // Lines are rejoined with CRLF. Example: "#define f\r\nx\r\n" splits into "#define f",
            // "x" and "", giving f the text "x\r\n".
            if (j > i + 1) text += "\r\n";
            text += lines[j];
        }
        for (CExtensionFunction& f : s_functions)
            if (f.s_extname == name) f.s_script = text;
        i = j;
    }
}

bool ExtensionPackage_ReadRaw(CStream& s, CExtensionPackage& out, ExtensionRawInfo& info) {
    if (!ReadRecords(s, out)) return false;
    // Recorded before ReadContents moves past the block.
    info.contentsAt = s.Position();
    const std::optional<int32_t> key = ReadContents(s, out);
    info.keyed = key.has_value();
    // keyed tells a stored key of 0 from no key at all.
    info.key = key.value_or(0);
    return true;
}

bool ExtensionPackage_Read(CStream& s, CExtensionPackage& out) {
    if (!ReadRecords(s, out)) return false;
    for (CExtensionFile& f : out.s_includes)
        for (CExtensionFunction& fn : f.s_functions) Tidy(fn);
    // The key is not kept on this path.
    ReadContents(s, out);
    return true;
}

void ExtensionPackage_Write(CStream& s, const CExtensionPackage& pkg, int32_t key) {
    s.WriteInteger(kExtensionRecordVersion);
    s.WriteString(pkg.s_name);
    s.WriteString(pkg.s_folder);
    s.WriteInteger(static_cast<int32_t>(pkg.s_includes.size()));
    for (const CExtensionFile& f : pkg.s_includes) WriteFile(s, f);
    // The block always holds the key word, even with no data-carrying files, so reading it back
    // always finds a key.
    CStream block;
    block.WriteInteger(key);
    for (const CExtensionFile& f : pkg.s_includes) {
        if (f.s_kind == kExtFileNoData) continue;
        block.WriteStreamC(CStream(std::span<const uint8_t>(f.s_data)));
    }
    // Scrambling happens after every file stream is in place, from byte 4 on, as ReadContents
    // expects.
    block.Encrypt(key, 4, 0);
    s.WriteStream(block);
}

}  // namespace brindle
