#include "toml_in.h"

#include <sstream>

#include "project.h"

namespace brindle::tools {

namespace {

// Where the scan stands in the text: a string of some kind, a comment, or plain TOML.
enum class In { kPlain, kBasic, kLiteral, kMultiBasic, kMultiLiteral, kComment };

}  // namespace

int Toml_NestingDepth(std::string_view text, int stopAbove) {
    std::vector<char> open;  // the arrays and inline tables open at this point
    In in = In::kPlain;
    bool key = true;         // a key may be read here: its dots count as levels
    bool lineStart = true;   // only blanks so far on this line, outside any array
    int dots = 0, deepest = 0;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        // Only quotes and brackets need what follows them.
        const std::string_view rest = c == '"' || c == '\'' || c == '[' ? text.substr(i) : std::string_view();
        switch (in) {
            case In::kComment:
                if (c == '\n' && open.empty()) key = true, dots = 0, lineStart = true;
                if (c == '\n') in = In::kPlain;
                continue;
            case In::kBasic:
                if (c == '\\') i++;
                else if (c == '"' || c == '\n') in = In::kPlain;
                continue;
            case In::kLiteral:
                if (c == '\'' || c == '\n') in = In::kPlain;
                continue;
            case In::kMultiBasic:
                if (c == '\\') i++;
                else if (rest.starts_with("\"\"\"")) in = In::kPlain, i += 2;
                continue;
            case In::kMultiLiteral:
                if (rest.starts_with("'''")) in = In::kPlain, i += 2;
                continue;
            case In::kPlain:
                break;
        }
        if (rest.starts_with("\"\"\"")) {
            in = In::kMultiBasic, i += 2;
        } else if (rest.starts_with("'''")) {
            in = In::kMultiLiteral, i += 2;
        } else if (c == '"' || c == '\'' || c == '#') {
            in = c == '"' ? In::kBasic : c == '#' ? In::kComment : In::kLiteral;
        } else if (c == '[' && lineStart) {  // a table header, [a.b] or [[a.b]]
            open.push_back(c);
            if (rest.starts_with("[[")) open.push_back(c), i++;
            key = true;
        } else if (c == '[' || c == '{') {
            open.push_back(c);
            key = c == '{';
        } else if ((c == ']' || c == '}') && !open.empty()) {
            open.pop_back();
            key = false;
        } else if (c == ',' && !open.empty()) {
            key = open.back() == '{';
            dots = 0;
        } else if (c == '=') {
            key = false, dots = 0;
        } else if (c == '.' && key) {
            dots++;
        } else if (c == '\n' && open.empty()) {
            key = true, dots = 0;
        }
        if (c == '\n' && open.empty()) lineStart = true;
        else if (c != ' ' && c != '\t' && c != '\r') lineStart = false;
        deepest = std::max(deepest, static_cast<int>(open.size()) + dots);
        if (deepest > stopAbove) break;
    }
    return deepest;
}

toml::value Toml_Parse(const std::filesystem::path& path) {
    const std::string text = Project_ReadText(path);
    // The parser descends once per level on the stack and slows down sharply with depth: a file
    // nested deeper than any project needs is refused before it is parsed.
    if (Toml_NestingDepth(text, kMaxTomlNesting) > kMaxTomlNesting) {
        throw BuildError(path.string() + ": nested more than " + std::to_string(kMaxTomlNesting) +
                         " levels deep (arrays, inline tables and the parts of dotted keys and table "
                         "headers together)");
    }
    std::istringstream in(text);
    return toml::parse(in, path.string());
}

}  // namespace brindle::tools
