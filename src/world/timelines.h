#pragma once
// Time lines: sorted lists of moments (whole step numbers), each with an action list. Instances
// running a time line advance along it every step and perform each moment they pass.
#include <cstdint>
#include <string>
#include <vector>

#include "stream/stream.h"
#include "world/object_records.h"

namespace brindle {

constexpr int32_t kTimeLineVersion = 500;

class CTimeLine {
  public:
    std::vector<CEvent> s_event;  // actions of each moment, parallel to s_step
    std::vector<int32_t> s_step;  // strictly ascending moments

    int32_t Count() const { return static_cast<int32_t>(s_step.size()); }
    void Clear();
    // Moments must be strictly ascending; anything else fails the record.
    bool LoadFromStream(CStream& str);
    void WriteToStream(CStream& str) const;

    // Index of the entry with exactly that moment, or -1.
    int32_t Find(int32_t moment) const;
    // -1 with no moments; else the first index whose moment is >= p, or Count() when none is.
    int32_t FindLarger(double p) const;
    // -1 with no moments or when the first moment is above p; else the last index with moment <= p.
    int32_t FindSmaller(double p) const;
    // Inserts an empty action list at its sorted place (nothing when the moment exists); returns
    // the moment's index.
    int32_t AddMoment(int32_t moment);
    void DeleteMoment(int32_t moment);
    CEvent* MomentEvent(int32_t index);
};

}  // namespace brindle
