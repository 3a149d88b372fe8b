#pragma once
// Text forms of the records that carry game logic: objects with their events and actions, rooms
// with their layers, views, instances and tiles, time lines and triggers. Each record turns into
// a JSON value holding only what differs from the defaults, and back; writing the record again
// gives the same bytes.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "world/records/object_records.h"
#include "world/records/room_records.h"
#include "world/timelines.h"
#include "world/triggers.h"

namespace brindle::tools {

// A project file that does not describe a valid record; the message names the field.
class KindError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    KindError(const std::string& what, std::string nearText)
        : std::runtime_error(what), near(std::move(nearText)) {}
    std::string near;  // text of the file near the fault (a name, a key), to give its line
};

// The faults found in one file. While a collection is open (on this thread), a fault in one field
// is noted and the reading goes on without that field, so that one build names every fault of the
// file, up to kMaxFileProblems; without one, the first fault is thrown.
inline constexpr size_t kMaxFileProblems = 20;
class KindProblems {
  public:
    KindProblems();
    ~KindProblems();
    KindProblems(const KindProblems&) = delete;
    KindProblems& operator=(const KindProblems&) = delete;
    const std::vector<KindError>& List() const { return list_; }

  private:
    friend void Kind_Report(KindError e);
    std::vector<KindError> list_;
    KindProblems* outer_;
};
// Thrown in place of the fault after kMaxFileProblems: the file is read no further.
class KindTooMany : public KindError {
  public:
    KindTooMany();
};
// Notes a fault of one field: thrown when no collection is open, noted otherwise.
void Kind_Report(KindError e);

nlohmann::json Action_ToJson(const CAction& a);
CAction Action_FromJson(const nlohmann::json& j);
nlohmann::json Event_ToJson(const CEvent& e);  // an array of actions
CEvent Event_FromJson(const nlohmann::json& j);

nlohmann::json Object_ToJson(const CObject& o);
CObject Object_FromJson(const nlohmann::json& j);

nlohmann::json Room_ToJson(const CRoomRecord& r);
CRoomRecord Room_FromJson(const nlohmann::json& j);

nlohmann::json TimeLine_ToJson(const CTimeLine& t);
CTimeLine TimeLine_FromJson(const nlohmann::json& j);

nlohmann::json Trigger_ToJson(const CTrigger& t);
CTrigger Trigger_FromJson(const nlohmann::json& j);

}  // namespace brindle::tools
