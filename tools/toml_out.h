#pragma once
// A tiny TOML writer that keeps keys in the order they are written (the parser's tables are
// unordered), so dumped projects read naturally and diff well.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::tools {

class TomlOut {
  public:
    void Comment(std::string_view text);
    void Table(std::string_view name);       // [name]
    void ArrayTable(std::string_view name);  // [[name]]
    void Key(std::string_view key, int64_t v);
    void Key(std::string_view key, bool v);
    // A float that reads back to the same double (shortest exact form, nan and inf included).
    void Real(std::string_view key, double v);
    // Text that is not valid UTF-8 is written as {hex = "..."} (see toml_in.h).
    void Key(std::string_view key, std::string_view v);
    void Key(std::string_view key, const char* v) { Key(key, std::string_view(v)); }
    void Key(std::string_view key, const std::vector<int32_t>& v);
    // An array of values already in TOML form ("1", "\"room_main\"").
    void Raw(std::string_view key, const std::vector<std::string>& values);
    std::string Text() const { return out_.str(); }

  private:
    std::ostringstream out_;
};

// Whether s is well-formed UTF-8 (what a TOML string may hold).
bool Toml_ValidUtf8(std::string_view s);
// The length of the longest well-formed start of s (s.size() when all of it is).
size_t Toml_Utf8Prefix(std::string_view s);

// A TOML basic string literal with every needed escape.
std::string Toml_Quote(std::string_view s);

}  // namespace brindle::tools
