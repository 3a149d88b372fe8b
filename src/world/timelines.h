#pragma once
// Time lines: sorted lists of moments (whole step numbers), each with an action list. Instances
// running a time line advance along it every step and perform each moment they pass.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stream/stream.h"
#include "world/records/object_records.h"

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

namespace brindle {

// The game's time lines by index, with their names; empty slots are deleted or absent ones.
class TimeLineTable {
  public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool Exists(int32_t index) const;
    CTimeLine* Get(int32_t index) const;    // null when not valid
    std::string Name(int32_t index) const;  // "<undefined>" when not valid
    int32_t Find(std::string_view name) const;
    // Puts a time line at index (growing the table), replacing what was there.
    void Set(int32_t index, std::string name, std::unique_ptr<CTimeLine> tl);
    // Appends an empty time line named "__newtimeline" + its index.
    int32_t Add();
    bool Delete(int32_t index);
    void Clear();

  private:
    std::vector<std::unique_ptr<CTimeLine>> items_;
    std::vector<std::string> names_;
};

// Reads the time line section (version 800, then one compressed block per slot holding the
// exists flag, the name and the record). False on any bad record.
bool TimeLine_LoadSection(CStream& str, TimeLineTable& table);
void TimeLine_WriteSection(CStream& str, const TimeLineTable& table);

// The time line fields of one instance, as references so that actions performed during the
// advance are seen by the loop check.
struct TimeLineCursor {
    int32_t& index;
    double& position;
    double& speed;
    bool& running;
    bool& loop;
};

// Advances one instance along its time line and performs every moment it passes, in order:
// forwards every moment m with old <= m < new, backwards every m with new < m <= old from the
// highest down. perform receives the time line index, the moment and its action list; it is not
// called while a change is pending (pending() is asked before each moment).
using MomentPerformer = std::function<void(int32_t tlindex, int32_t moment, const CEvent& actions)>;
void TimeLine_AdvanceOne(const TimeLineTable& table, TimeLineCursor c, const MomentPerformer& perform,
                         const std::function<bool()>& pending);

}  // namespace brindle
