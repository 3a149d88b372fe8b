#pragma once
// The resources that carry game code outside objects and scripts: triggers, time lines and the
// library initialisation code, as one member of the Game.
#include <string>
#include <vector>

#include "world/timelines.h"
#include "world/triggers.h"

namespace brindle {

struct GameRecords {
    TriggerTable triggers;
    TimeLineTable timelines;
    std::vector<std::string> libInitCode;
};

}  // namespace brindle
