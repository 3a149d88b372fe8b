/*
 * Keeps, per thread, a pointer to the ParsedFiles of the innermost open ParsedFilesScope. Each
 * scope saves the pointer it replaces and restores it when destroyed, so scopes must close in the
 * reverse order of opening. Keeping a file with no scope open drops it. Taking a file moves it out
 * and erases it, so a second take of the same path finds nothing.
 */
#include "parsed_files.h"

namespace brindle::tools {

namespace {

thread_local ParsedFiles* t_parsed = nullptr;

template <typename T>
std::optional<T> Take(std::map<std::string, T>& kept, const std::filesystem::path& path) {
    // Keys are path.string() exactly as given, with no normalising, so the keeping and the taking
    // code must spell the path the same way.
    auto it = kept.find(path.string());
    if (it == kept.end()) return std::nullopt;
    std::optional<T> out(std::move(it->second));
    kept.erase(it);
    return out;
}

}  // namespace

ParsedFiles* ParsedFiles_Current() {
    return t_parsed;
}

ParsedFilesScope::ParsedFilesScope() : outer_(t_parsed) {
    t_parsed = &files_;
}

ParsedFilesScope::~ParsedFilesScope() {
    t_parsed = outer_;
}

void ParsedFiles_KeepJson(const std::filesystem::path& path, nlohmann::json j) {
    if (t_parsed) t_parsed->json[path.string()] = std::move(j);
}

void ParsedFiles_KeepToml(const std::filesystem::path& path, toml::value v) {
    if (t_parsed) t_parsed->toml[path.string()] = std::move(v);
}

std::optional<nlohmann::json> ParsedFiles_TakeJson(const std::filesystem::path& path) {
    return t_parsed ? Take(t_parsed->json, path) : std::nullopt;
}

std::optional<toml::value> ParsedFiles_TakeToml(const std::filesystem::path& path) {
    return t_parsed ? Take(t_parsed->toml, path) : std::nullopt;
}

}  // namespace brindle::tools
