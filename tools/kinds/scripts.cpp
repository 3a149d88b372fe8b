// Scripts: "scripts/STEM.bscript" holds the source text of one script (line ends: line_ends.h).
#include "line_ends.h"
#include "project.h"
#include "toml_out.h"

namespace brindle::tools {

namespace {

constexpr int32_t kScriptVersion = 800;

class ScriptCodec : public ResourceCodec {
  public:
    CStream Build(const ResourceFiles& files) const override {
        CStream record;
        record.WriteInteger(kScriptVersion);
        record.WriteString(LineEnds_ToStored(Project_ReadCode(files.Path(".bscript"))));
        return record;
    }

    bool Dump(const ResourceFiles& files, CStream& record) const override {
        if (record.ReadInteger() != kScriptVersion) return false;
        std::string text = record.ReadString();
        if (record.Remaining() != 0) return false;  // more than a script: keep it raw
        // Line ends that would not build back the same keep the record raw, so nothing changes.
        if (!LineEnds_RoundTrip(text)) return false;
        if (!Toml_ValidUtf8(text)) return false;  // code files are UTF-8
        Project_WriteText(files.Path(".bscript"), LineEnds_ToSystem(text));
        return true;
    }
};

}  // namespace

void Kinds_RegisterScripts() {
    Project_RegisterCodec(ResourceKind::kScript, std::make_unique<ScriptCodec>());
}

}  // namespace brindle::tools
