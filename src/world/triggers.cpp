#include "world/triggers.h"

#include "world/record_io.h"

namespace brindle {

bool CTrigger::LoadFromStream(CStream& str) {
    Clear();
    try {
        Record_ExpectVersion(str, kTriggerVersion);
        i_name = str.ReadString();
        i_condition = str.ReadString();
        i_moment = str.ReadInteger();
        i_constname = str.ReadString();
        return true;
    } catch (const std::exception&) {
        Clear();
        return false;
    }
}

void CTrigger::WriteToStream(CStream& str) const {
    str.WriteInteger(kTriggerVersion);
    str.WriteString(i_name);
    str.WriteString(i_condition);
    str.WriteInteger(i_moment);
    str.WriteString(i_constname);
}

}  // namespace brindle
