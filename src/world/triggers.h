#pragma once
// Triggers: named conditions checked at a chosen moment of every step; when one holds for an
// instance whose object has that trigger event, the event is performed.
#include <cstdint>
#include <memory>
#include <string>

#include "stream/stream.h"

namespace brindle {

class CCode;

constexpr int32_t kTriggerVersion = 800;

enum TriggerMoment : int32_t { kMomentStep = 0, kMomentBeginStep = 1, kMomentEndStep = 2 };

struct CTrigger {
    std::string i_name;
    std::string i_condition;
    std::shared_ptr<CCode> i_code;
    std::string i_constname;
    int32_t i_moment = kMomentBeginStep;

    void Clear() { *this = CTrigger(); }
    bool LoadFromStream(CStream& str);
    void WriteToStream(CStream& str) const;
};

}  // namespace brindle
