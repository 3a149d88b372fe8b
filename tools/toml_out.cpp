#include "toml_out.h"

#include <cstdio>

namespace brindle::tools {

std::string Toml_Quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

void TomlOut::Comment(std::string_view text) {
    out_ << "# " << text << "\n";
}
void TomlOut::Table(std::string_view name) {
    out_ << "\n[" << name << "]\n";
}
void TomlOut::ArrayTable(std::string_view name) {
    out_ << "\n[[" << name << "]]\n";
}
void TomlOut::Key(std::string_view key, int64_t v) {
    out_ << key << " = " << v << "\n";
}
void TomlOut::Key(std::string_view key, bool v) {
    out_ << key << " = " << (v ? "true" : "false") << "\n";
}
void TomlOut::Key(std::string_view key, std::string_view v) {
    out_ << key << " = " << Toml_Quote(v) << "\n";
}
void TomlOut::Key(std::string_view key, const std::vector<int32_t>& v) {
    out_ << key << " = [";
    for (size_t i = 0; i < v.size(); i++) out_ << (i ? ", " : "") << v[i];
    out_ << "]\n";
}

}  // namespace brindle::tools
