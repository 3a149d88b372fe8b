#pragma once
// An INI file held in memory: ordered sections of ordered lines, written back whole with CR LF
// line ends in the encoding it was read in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class CIniFile {
  public:
    // Text encodings of the file: plain 8-bit text without a byte-order mark is taken as UTF-8
    // when it is valid UTF-8 and as Windows-1252 otherwise.
    enum class Encoding { Plain, Windows1252, Utf8Bom, Utf16LE, Utf16BE };

    struct Section {
        std::string name;
        std::vector<std::string> lines;  // "key=value" or a line without "="
    };

    explicit CIniFile(std::string fname) : fname_(std::move(fname)) {}

    // Replaces the contents by the file's text.
    void Load(std::string_view bytes);
    // The whole file as it is written.
    std::string Save() const;

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    void Write(std::string_view section, std::string_view key, std::string_view value);
    bool KeyExists(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }
    void DeleteKey(std::string_view section, std::string_view key);
    void DeleteSection(std::string_view section);

    const std::string& FileName() const { return fname_; }
    Encoding encoding() const { return encoding_; }
    const std::vector<Section>& Sections() const { return sections_; }

  private:
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);

    std::string fname_;
    Encoding encoding_ = Encoding::Plain;
    std::vector<Section> sections_;
};

// Text to number for ini_read_real: digits, one "." or ",", an "E" exponent, and "-" anywhere
// flipping the sign of the part it is in; the first other character ends the number.
double IniReadReal(std::string_view text);
// Reals as INI text: up to 15 significant digits, exponent form from 1E15 up and below 1E-5.
std::string IniRealToText(double x);

}  // namespace brindle
