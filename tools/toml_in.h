#pragma once
// Reading strings written by TomlOut: plain TOML strings, or {hex = "..."} for text that is not
// valid UTF-8 (TOML cannot hold such bytes, and old games often carry them).
#include <toml.hpp>

#include <string>

#include "stream/stream.h"

namespace brindle::tools {

inline std::string Toml_GetString(const toml::value& table, const char* key, std::string fallback = {}) {
    if (!table.is_table() || !table.contains(key)) return fallback;
    const toml::value& v = toml::find(table, key);
    if (v.is_table()) {
        CStream bytes;
        bytes.ConvertFromString(toml::find<std::string>(v, "hex"));
        return std::string(bytes.Data().begin(), bytes.Data().end());
    }
    return toml::find<std::string>(table, key);
}

}  // namespace brindle::tools
