#pragma once
// Reading strings written by TomlOut: plain TOML strings, or {hex = "..."} for text that is not
// valid UTF-8 (TOML cannot hold such bytes, and old games often carry them).
#include <toml.hpp>

#include <climits>
#include <filesystem>
#include <string>
#include <string_view>

#include "stream/stream.h"

namespace brindle::tools {

// How deeply a project's TOML file may nest: open arrays and inline tables plus the parts of the
// dotted key or table header being read (docs/project-format.md).
inline constexpr int kMaxTomlNesting = 64;

// The deepest nesting of a TOML text, counted as above; strings and comments do not count. The
// scan ends as soon as the depth passes stopAbove.
int Toml_NestingDepth(std::string_view text, int stopAbove = INT_MAX);
// Reads and parses a project's TOML file; a file nested deeper than kMaxTomlNesting is refused
// (BuildError) before parsing, and a syntax error is a BuildError as Toml_ShortError gives it.
toml::value Toml_Parse(const std::filesystem::path& path);
// The parser's report (several lines: the file, the lines at fault, carets under them) as one line
// like every other problem, "FILE:LINE:COLUMN: message", placed at its last caret. A message
// that holds no such report comes back as it is; text before the report is dropped (the report
// names the file itself).
std::string Toml_ShortError(const std::string& what);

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
