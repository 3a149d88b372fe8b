#pragma once
// Line ends of game code. The game data stores code with CR LF line ends, as the tool's editor
// wrote it; a project holds code with whatever line ends the author's editor writes. The builder
// stores CR LF whatever the project uses, and the dumper writes the system's own line ends (LF).
#include <string>
#include <string_view>

namespace brindle::tools {

// Every line feed that no carriage return goes before gets one.
inline std::string LineEnds_ToStored(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Every CR LF becomes LF.
inline std::string LineEnds_ToSystem(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// True when the dumper's text builds back to exactly these bytes (a lone line feed or a CR CR LF
// would not): only then is the code written with the system's line ends.
inline bool LineEnds_RoundTrip(std::string_view text) {
    return LineEnds_ToStored(LineEnds_ToSystem(text)) == text;
}

}  // namespace brindle::tools
