#pragma once
// The registry of this system: a per-user store on disk. Each key is a folder under
// "<store>/<ROOT>/" (one folder per key name, lower-cased, unsafe bytes escaped as %XX), and the
// values of a key live in the one file "values.json" of its folder: a JSON object from value name
// to {"string": text} or {"binary": hex digits}. A file is replaced atomically (written beside
// and renamed). A missing store reads as empty; a damaged values file is reported on standard
// error, reads as empty and is never overwritten.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// "$XDG_CONFIG_HOME/brindle/registry", else "$HOME/.config/brindle/registry".
std::string Registry_DefaultDir();

struct RegistryValue {
    enum class Type { String, Binary } type = Type::String;
    std::string string;
    std::vector<uint8_t> binary;
};

class RegistryStore {
  public:
    // dir: the store's folder; empty: Registry_DefaultDir().
    explicit RegistryStore(std::string dir = {});

    // root: "HKEY_CURRENT_USER" and the like; key: names separated by "\" (leading and doubled
    // separators change nothing).
    bool KeyExists(std::string_view root, std::string_view key) const;
    // Creates the key and its missing parents; false when the store cannot be written.
    bool CreateKey(std::string_view root, std::string_view key) const;
    std::optional<RegistryValue> Read(std::string_view root, std::string_view key, std::string_view name) const;
    // Opens the key for writing (creating it) and stores the value. False on any failure.
    bool Write(std::string_view root, std::string_view key, std::string_view name, const RegistryValue& value) const;

    const std::string& Dir() const { return dir_; }

  private:
    std::string KeyDir(std::string_view root, std::string_view key) const;
    std::string dir_;
};

// A stored value read as a Boolean: any non-zero byte of a binary value, or a string holding a
// non-zero number or "true". (Secure mode at start-up reads its flags this way.)
bool Registry_ValueAsBoolean(const RegistryValue& value);

}  // namespace brindle
