// Sounds: "sounds/STEM.toml" holds the kind, the effect bits, volume, pan, preload and the names
// the sound was made from; the sound's bytes are a file of their own, "STEM.wav", "STEM.mp3",
// "STEM.mid" ... after the sound's extension ("STEM.data" when the extension is not a plain one),
// kept byte for byte.
#include <fmt/format.h>

#include <cctype>

#include "project.h"
#include "sound/sound.h"
#include "toml_in.h"
#include "toml_out.h"

namespace brindle::tools {

namespace {

// The data file's extension: the sound's own when it is short and plain.
std::string DataExtension(const std::string& ext) {
    if (ext.size() < 2 || ext.size() > 9 || ext[0] != '.') return ".data";
    for (size_t i = 1; i < ext.size(); i++)
        if (!std::isalnum(static_cast<unsigned char>(ext[i]))) return ".data";
    std::string lower = ext;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ".toml" || lower == ".bin" || lower == ".data") return ".data";
    return lower;
}

double GetReal(const toml::value& t, const char* key, double fallback) {
    if (!t.contains(key)) return fallback;
    const toml::value& v = toml::find(t, key);
    return v.is_integer() ? static_cast<double>(v.as_integer()) : v.as_floating();
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string bytes = Project_ReadText(path);
    return {bytes.begin(), bytes.end()};
}

class SoundCodec : public ResourceCodec {
  public:
    CStream Build(const ResourceFiles& files) const override {
        const auto path = files.Path(".toml");
        CSound snd;
        try {
            const toml::value t = Toml_Parse(path);
            snd.s_kind = static_cast<int32_t>(toml::find_or<int64_t>(t, "kind", 0));
            snd.s_extension = Toml_GetString(t, "extension");
            snd.s_origname = Toml_GetString(t, "original_name");
            snd.s_effects = static_cast<int32_t>(toml::find_or<int64_t>(t, "effects", 0));
            snd.s_volume = GetReal(t, "volume", 1.0);
            snd.s_pan = GetReal(t, "pan", 0.0);
            snd.s_preload = toml::find_or<bool>(t, "preload", true);
            const std::string data = Toml_GetString(t, "data_file");
            if (!data.empty()) snd.s_sound = ReadBytes(files.dir / data);
        } catch (const toml::exception& e) {
            throw BuildError(fmt::format("{}: {}", path.string(), e.what()));
        } catch (const std::out_of_range& e) {
            throw BuildError(fmt::format("{}: {}", path.string(), e.what()));
        }
        CStream record;
        snd.SaveToStream(record);
        return record;
    }

    bool Dump(const ResourceFiles& files, CStream& record) const override {
        CSound snd;
        try {
            if (!snd.LoadFromStream(record) || record.Remaining() != 0) return false;
        } catch (const StreamError&) {
            return false;
        }
        // Booleans stored as other numbers than 0 and 1 would not write back the same bytes.
        CStream again;
        snd.SaveToStream(again);
        if (again.Data() != record.Data()) return false;
        TomlOut t;
        if (files.numbered) t.Key("index", int64_t{files.index});
        t.Comment("kind: 0 normal, 1 background music, 2 3D, 3 played by the media player");
        t.Key("kind", int64_t{snd.s_kind});
        t.Key("extension", snd.s_extension);
        t.Key("original_name", snd.s_origname);
        if (snd.s_sound) t.Key("data_file", files.stem + DataExtension(snd.s_extension));
        t.Comment("effects: 1 chorus, 2 echo, 4 flanger, 8 gargle, 16 reverb, 32 compressor, 64 equalizer");
        t.Key("effects", int64_t{snd.s_effects});
        t.Real("volume", snd.s_volume);
        t.Real("pan", snd.s_pan);
        t.Key("preload", snd.s_preload);
        Project_WriteText(files.Path(".toml"), t.Text());
        if (snd.s_sound) {
            // The dump's one writer: never through a link, and the file counts as written.
            const std::vector<uint8_t>& bytes = *snd.s_sound;
            Project_WriteText(files.Path(DataExtension(snd.s_extension)),
                              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        return true;
    }
};

}  // namespace

void Kinds_RegisterSounds() {
    Project_RegisterCodec(ResourceKind::kSound, std::make_unique<SoundCodec>());
}

}  // namespace brindle::tools
