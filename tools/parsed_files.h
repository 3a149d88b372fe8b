#pragma once
// Resource files that listing their folder parsed already (to find the index a file gives), kept
// for the build of their resource so that each file is parsed once. They live for one load.
#include <toml.hpp>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace brindle::tools {

struct ParsedFiles {
    std::map<std::string, nlohmann::json> json;
    std::map<std::string, toml::value> toml;
};

// The parsed files of the load running on this thread; null outside one.
ParsedFiles* ParsedFiles_Current();
class ParsedFilesScope {
  public:
    ParsedFilesScope();
    ~ParsedFilesScope();
    ParsedFilesScope(const ParsedFilesScope&) = delete;
    ParsedFilesScope& operator=(const ParsedFilesScope&) = delete;

  private:
    ParsedFiles files_;
    ParsedFiles* outer_;
};

// Keeps a parsed file (nothing outside a load).
void ParsedFiles_KeepJson(const std::filesystem::path& path, nlohmann::json j);
void ParsedFiles_KeepToml(const std::filesystem::path& path, toml::value v);
// Hands a kept file over (and forgets it); nothing when it was not kept.
std::optional<nlohmann::json> ParsedFiles_TakeJson(const std::filesystem::path& path);
std::optional<toml::value> ParsedFiles_TakeToml(const std::filesystem::path& path);

}  // namespace brindle::tools
