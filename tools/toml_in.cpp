#include "toml_in.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "parsed_files.h"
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
    if (std::optional<toml::value> kept = ParsedFiles_TakeToml(path)) return std::move(*kept);
    const std::string text = Project_ReadText(path);
    // The parser descends once per level on the stack and slows down sharply with depth: a file
    // nested deeper than any project needs is refused before it is parsed.
    if (Toml_NestingDepth(text, kMaxTomlNesting) > kMaxTomlNesting) {
        throw BuildError(path.string() + ": nested more than " + std::to_string(kMaxTomlNesting) +
                         " levels deep (arrays, inline tables and the parts of dotted keys and table "
                         "headers together)");
    }
    std::istringstream in(text);
    try {
        return toml::parse(in, path.string());
    } catch (const toml::syntax_error& e) {
        throw BuildError(Toml_ShortError(e.what()));
    }
}

namespace {

// "toml::parse_array: value having ..." -> "value having ..."; "toml::parse_integer" -> "".
std::string WithoutFunction(const std::string& line) {
    if (!line.starts_with("toml::")) return line;
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) return line.substr(colon + 2);
    return line.find(' ') == std::string::npos ? std::string() : line;
}

}  // namespace

std::string Toml_ShortError(const std::string& what) {
    const size_t start = what.find("[error] ");
    if (start == std::string::npos) return what;
    std::istringstream in(what.substr(start + 8));
    std::string headline, file, note, line;
    std::getline(in, headline);
    headline = WithoutFunction(headline);
    long row = 0, caretRow = 0, caretColumn = 0;
    while (std::getline(in, line)) {
        if (line.starts_with(" --> ") && file.empty()) {
            file = line.substr(5);
            continue;
        }
        // " 12 | source" names a line; "    |    ^--- note" points into the one above.
        const size_t bar = line.find(" | ");
        if (bar == std::string::npos) continue;
        const std::string before = line.substr(0, bar);
        const size_t digits = before.find_first_not_of(' ');
        if (digits != std::string::npos) {
            row = std::strtol(before.c_str() + digits, nullptr, 10);
            continue;
        }
        const size_t mark = line.find_first_of("^~", bar + 3);
        if (mark == std::string::npos || row <= 0) continue;
        caretRow = row;
        caretColumn = static_cast<long>(mark - (bar + 3)) + 1;
        const size_t text = line.find_first_not_of("^~- ", mark);
        note = text == std::string::npos ? std::string() : line.substr(text);
    }
    if (file.empty() || caretRow == 0) return what;
    std::string message = headline;
    if (message.empty()) message = note;
    else if (!note.empty() && note != headline) {
        if (message.ends_with('.')) message.pop_back();
        message += ": " + note;
    }
    if (message.empty()) message = "not valid TOML";
    return file + ":" + std::to_string(caretRow) + ":" + std::to_string(caretColumn) + ": " + message;
}

}  // namespace brindle::tools
