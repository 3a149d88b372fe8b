#include "world/timelines.h"

#include <algorithm>

#include "world/record_io.h"

namespace brindle {

void CTimeLine::Clear() {
    s_event.clear();
    s_step.clear();
}

bool CTimeLine::LoadFromStream(CStream& str) {
    Clear();
    try {
        Record_ExpectVersion(str, kTimeLineVersion);
        // A moment is its number and an event record of at least two integers.
        int32_t m = Record_ReadCount(str, 12);
        s_step.reserve(static_cast<size_t>(m));
        s_event.reserve(static_cast<size_t>(m));
        for (int32_t i = 0; i < m; ++i) {
            int32_t moment = str.ReadInteger();
            if (!s_step.empty() && moment <= s_step.back()) throw RecordError("moments out of order");
            s_step.push_back(moment);
            s_event.emplace_back();
            if (!s_event.back().LoadFromStream(str)) throw RecordError("bad moment record");
        }
        return true;
    } catch (const std::exception&) {
        Clear();
        return false;
    }
}

void CTimeLine::WriteToStream(CStream& str) const {
    str.WriteInteger(kTimeLineVersion);
    str.WriteInteger(Count());
    for (size_t i = 0; i < s_step.size(); ++i) {
        str.WriteInteger(s_step[i]);
        s_event[i].WriteToStream(str);
    }
}

int32_t CTimeLine::Find(int32_t moment) const {
    auto it = std::lower_bound(s_step.begin(), s_step.end(), moment);
    return it != s_step.end() && *it == moment ? static_cast<int32_t>(it - s_step.begin()) : -1;
}

int32_t CTimeLine::FindLarger(double p) const {
    if (s_step.empty()) return -1;
    auto it = std::find_if(s_step.begin(), s_step.end(), [p](int32_t m) { return m >= p; });
    return static_cast<int32_t>(it - s_step.begin());
}

int32_t CTimeLine::FindSmaller(double p) const {
    if (s_step.empty() || s_step.front() > p) return -1;
    int32_t last = -1;
    for (int32_t i = 0; i < Count() && s_step[static_cast<size_t>(i)] <= p; ++i) last = i;
    return last;
}

int32_t CTimeLine::AddMoment(int32_t moment) {
    auto it = std::lower_bound(s_step.begin(), s_step.end(), moment);
    auto at = it - s_step.begin();
    if (it == s_step.end() || *it != moment) {
        s_step.insert(it, moment);
        s_event.insert(s_event.begin() + at, CEvent());
    }
    return static_cast<int32_t>(at);
}

void CTimeLine::DeleteMoment(int32_t moment) {
    int32_t i = Find(moment);
    if (i < 0) return;
    s_step.erase(s_step.begin() + i);
    s_event.erase(s_event.begin() + i);
}

CEvent* CTimeLine::MomentEvent(int32_t index) {
    return index >= 0 && index < Count() ? &s_event[static_cast<size_t>(index)] : nullptr;
}

}  // namespace brindle
