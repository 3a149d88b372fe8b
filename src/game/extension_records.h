#pragma once
// The extension package records of the game data: packages, their files, the functions and
// constants the files declare, and the scrambled contents block that carries the files' bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stream/stream.h"

namespace brindle {

constexpr int32_t kExtensionRecordVersion = 700;
constexpr int32_t kExtensionArgTypes = 17;

enum ExtensionFileKind : int32_t {
    kExtFileNative = 1,
    kExtFileCode = 2,
    kExtFileNoData = 3,
    kExtFileOther = 4,
};

constexpr int32_t kExtArgString = 1;
constexpr int32_t kExtArgReal = 2;
constexpr int32_t kExtCallCdecl = 12;

struct CExtensionFunction {
    std::string s_name;
    std::string s_extname;
    int32_t s_kind = kExtCallCdecl;
    int32_t s_id = 0;
    int32_t s_argcount = -1;
    std::array<int32_t, kExtensionArgTypes> s_argtype = MakeRealTypes();
    int32_t s_returntype = kExtArgReal;
    std::string s_script;

    static std::array<int32_t, kExtensionArgTypes> MakeRealTypes() {
        std::array<int32_t, kExtensionArgTypes> a;
        a.fill(kExtArgReal);
        return a;
    }
};

struct CExtensionConstant {
    std::string s_name;
    std::string s_value;
};

struct CExtensionFile {
    std::string s_filename;
    int32_t s_kind = kExtFileNoData;
    std::string s_init;
    std::string s_final;
    std::vector<CExtensionFunction> s_functions;
    std::vector<CExtensionConstant> s_constants;
    // The file's bytes from the contents block (empty for kind 3).
    std::vector<uint8_t> s_data;

    const CExtensionFunction* FunctionFindName(const std::string& name) const;
    // Splits a code file into its "#define" sections and hands each function its section's text.
    void CreateScripts(const std::vector<uint8_t>& memstr);
};

struct CExtensionPackage {
    std::string s_name;
    std::string s_folder;
    std::vector<CExtensionFile> s_includes;
};

// Reads one package record with its contents block. False when the record's version is not 700;
// throws StreamError when the record runs past the end or the contents do not descramble and
// inflate. Fields are tidied as loading requires (names trimmed, wide functions all real).
bool ExtensionPackage_Read(CStream& str, CExtensionPackage& out);

// For the project tools: the record as stored (nothing tidied), where its contents block starts
// and the key that scrambles it.
struct ExtensionRawInfo {
    size_t contentsAt = 0;
    int32_t key = 0;
    bool keyed = false;  // false: the contents block held no key (no file carries data)
};
bool ExtensionPackage_ReadRaw(CStream& str, CExtensionPackage& out, ExtensionRawInfo& info);
// Writes a package record; the contents block is scrambled with key.
void ExtensionPackage_Write(CStream& str, const CExtensionPackage& pkg, int32_t key);

}  // namespace brindle
