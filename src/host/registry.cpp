/*
 * Keeps registry keys and their values on disk for RegistryStore. KeyDir turns a root and a
 * backslash-separated key into nested folders under the store folder, with each part lower-cased
 * and escaped by EscapeName. Read and Write both go through LoadValues, which parses the key's
 * values.json into a JSON object and tells a missing file from a damaged one. Value names inside
 * that object are matched without regard to case. Write creates the folders, changes or adds one
 * entry and rewrites the whole file through SaveValues, while ToValue and FromValue convert
 * between JSON entries and RegistryValue.
 */
#include "host/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace brindle {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kValuesFile = "values.json";
// The size cap passed to ReadWholeFile (64 MiB). Whenever that call returns nothing, LoadValues
// treats the file as damaged.
constexpr uint64_t kMaxValuesFile = uint64_t{64} << 20;

// One key name as a folder name: lower case (key names ignore case), and every byte that could
// leave the folder or confuse the file system written as %XX.
std::string EscapeName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        // '%' is escaped as well, so an escape can never be confused with text already in a name.
        // For example, "Run/Once" becomes "run%2Fonce". Bytes 0x80 and above pass through
        // unchanged.
        if (c < 0x20 || c == '/' || c == '%' || c == 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // The names "." and ".." would point at the folder itself or its parent, so they are escaped
    // too.
    if (out == ".") return "%2E";
    if (out == "..") return "%2E%2E";
    return out;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Lowers ASCII letters only, like EscapeName.
        auto l = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (l(a[i]) != l(b[i])) return false;
    }
    return true;
}

enum class Load { Ok, Missing, Damaged };

// The values of a key folder. A damaged file is reported once per call and read as empty.
Load LoadValues(const std::string& dir, json& out) {
    // Reset first, so every failing return leaves an empty object.
    out = json::object();
    const std::string path = platform::JoinPath(dir, kValuesFile);
    if (!platform::FileExists(path)) return Load::Missing;
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path, kMaxValuesFile);
    // Parsing with exceptions off yields a discarded value on bad JSON instead of throwing. A
    // failed read skips parsing altogether.
    json parsed = bytes ? json::parse(bytes->begin(), bytes->end(), nullptr, false) : json();
    // Valid JSON that is not an object, such as an array, also counts as damaged.
    if (!bytes || parsed.is_discarded() || !parsed.is_object()) {
        std::fprintf(stderr, "brindle: the registry file %s is damaged; it is left as it is\n", path.c_str());
        return Load::Damaged;
    }
    out = std::move(parsed);
    return Load::Ok;
}

// Writes beside the file and renames over it, so the file is always whole.
bool SaveValues(const std::string& dir, const json& values) {
    const std::string path = platform::JoinPath(dir, kValuesFile);
    std::string tmp = path + ".XXXXXX";
    // mkstemp replaces the X's with a unique suffix and creates the file, so two writers never
    // share one temporary file.
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    std::string text = values.dump(2) + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // fsync and close run even after a failed write, so the descriptor is always closed. The data
    // reaches disk before the rename makes it visible.
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the old values.json stays as it was.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

const json* FindValue(const json& values, std::string_view name) {
    // A linear scan that ignores case; the first match wins.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (SameName(it.key(), name)) return &it.value();
    }
    return nullptr;
}

std::optional<RegistryValue> ToValue(const json& j) {
    if (!j.is_object()) return std::nullopt;
    RegistryValue v;
    // "string" wins when an entry holds both fields. A field of the wrong JSON type is ignored.
    if (auto s = j.find("string"); s != j.end() && s->is_string()) {
        v.type = RegistryValue::Type::String;
        v.string = s->get<std::string>();
        return v;
    }
    if (auto b = j.find("binary"); b != j.end() && b->is_string()) {
        const std::string hex = b->get<std::string>();
        v.type = RegistryValue::Type::Binary;
        // Two hex digits make one byte, and an odd last digit is dropped; for example, "0A1" gives
        // the single byte 0x0A.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            v.binary.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
        }
        return v;
    }
    // An entry with neither field reads as no value.
    return std::nullopt;
}

json FromValue(const RegistryValue& v) {
    // Binary data is written as upper-case hex; for example, the bytes {0x0A, 0xFF} become "0AFF".
    if (v.type == RegistryValue::Type::String) return json{{"string", v.string}};
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : v.binary) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return json{{"binary", hex}};
}

}  // namespace

std::string Registry_DefaultDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // XDG_CONFIG_HOME is used only when it is an absolute path. If HOME is unset or empty, "." is
    // used, so the store becomes relative to the working directory.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/brindle/registry";
}

RegistryStore::RegistryStore(std::string dir) : dir_(dir.empty() ? Registry_DefaultDir() : std::move(dir)) {}

std::string RegistryStore::KeyDir(std::string_view root, std::string_view key) const {
    std::string path = platform::JoinPath(dir_, EscapeName(root));
    size_t pos = 0;
    // Splits the key at each backslash. The <= lets the part after the last separator run, and
    // empty parts are skipped. Example: root "HKEY_CURRENT_USER" with key "\Software\\Game" gives
    // <dir>/hkey_current_user/software/game, and an empty key gives the root folder.
    while (pos <= key.size()) {
        size_t end = key.find('\\', pos);
        if (end == std::string_view::npos) end = key.size();
        // Appended in place (escaped names hold no '/'): joining path objects would parse the
        // whole path again for every part, slow for a key of thousands of parts.
        if (end > pos) path += '/' + EscapeName(key.substr(pos, end - pos));
        pos = end + 1;
    }
    return path;
}

bool RegistryStore::KeyExists(std::string_view root, std::string_view key) const {
    return platform::DirExists(KeyDir(root, key));
}

bool RegistryStore::CreateKey(std::string_view root, std::string_view key) const {
    std::error_code ec;
    const std::string dir = KeyDir(root, key);
    // The error code is ignored, and success is judged by the folder existing afterwards, so a key
    // that already exists also returns true.
    fs::create_directories(dir, ec);
    return platform::DirExists(dir);
}

std::optional<RegistryValue> RegistryStore::Read(std::string_view root, std::string_view key,
                                                 std::string_view name) const {
    const std::string dir = KeyDir(root, key);
    if (!platform::DirExists(dir)) return std::nullopt;
    json values;
    // A missing file and a damaged file both read as no value.
    if (LoadValues(dir, values) != Load::Ok) return std::nullopt;
    const json* v = FindValue(values, name);
    return v ? ToValue(*v) : std::nullopt;
}

bool RegistryStore::Write(std::string_view root, std::string_view key, std::string_view name,
                          const RegistryValue& value) const {
    if (!CreateKey(root, key)) return false;
    const std::string dir = KeyDir(root, key);
    json values;
    // A missing file is fine: values stays an empty object and the save creates the file. A
    // damaged file refuses the write, so it is never replaced.
    if (LoadValues(dir, values) == Load::Damaged) return false;
    // Value names ignore case: the first spelling stays.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (SameName(it.key(), name)) {
            it.value() = FromValue(value);
            return SaveValues(dir, values);
        }
    }
    // A new name keeps the caller's spelling.
    values[std::string(name)] = FromValue(value);
    return SaveValues(dir, values);
}

bool Registry_ValueAsBoolean(const RegistryValue& v) {
    if (v.type == RegistryValue::Type::Binary) {
        for (uint8_t b : v.binary) {
            if (b) return true;
        }
        return false;
    }
    // strtod reads a leading number, so "1.5" or "2abc" counts as true. Only the exact strings
    // "true" and "True" count otherwise, so "TRUE" and "yes" are false. An empty binary value is
    // false.
    return std::strtod(v.string.c_str(), nullptr) != 0 || v.string == "true" || v.string == "True";
}

}  // namespace brindle
