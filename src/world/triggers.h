#pragma once
// Triggers: named conditions checked at a chosen moment of every step; when one holds for an
// instance whose object has that trigger event, the event is performed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/value.h"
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

// The game's triggers by number; a trigger's number is its position, empty positions stay empty.
class TriggerTable {
  public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool Exists(int32_t n) const { return Get(n) != nullptr; }
    CTrigger* Get(int32_t n);
    const CTrigger* Get(int32_t n) const;
    std::string Name(int32_t n) const;  // "<Deleted>" for an empty position
    int32_t FindConstName(std::string_view name) const;
    void Set(int32_t n, std::optional<CTrigger> t);
    void Clear() { items_.clear(); }

  private:
    std::vector<std::optional<CTrigger>> items_;
};

bool Trigger_LoadSection(CStream& str, TriggerTable& table);
void Trigger_WriteSection(CStream& str, const TriggerTable& table);

// Compiles a condition as a program; on failure returns null and sets the compiler's message.
using ProgramCompiler = std::function<std::shared_ptr<CCode>(const std::string& code, std::string& error)>;

// Compiles every condition in order. The first failure is reported as "COMPILATION ERROR in
// condition of trigger " + name + CR + message and stops.
bool Trigger_PrepareAll(TriggerTable& table, const ProgramCompiler& compile,
                        const std::function<void(const std::string&)>& fatal);

struct CInstance;

// What checking triggers needs of the world and the interpreter.
class TriggerHost {
  public:
    virtual ~TriggerHost() = default;
    // Ascending indices of the objects that have event (etype, enumb), through their parents.
    virtual std::vector<int32_t> ObjectsWithEvent(int32_t etype, int32_t enumb) = 0;
    // Visits the instances of exactly that object in the room's order, skipping those marked for
    // removal by the time their turn comes.
    virtual void ForEachInstanceOf(int32_t objindex, const std::function<void(CInstance*)>& visit) = 0;
    // Runs the condition quietly; false with a message in error when running failed.
    virtual bool RunCondition(CInstance* inst, const CTrigger& trigger, RValue& result,
                              std::string& error) = 0;
    virtual void PerformEvent(CInstance* inst, int32_t etype, int32_t enumb) = 0;
    virtual void ReportError(const std::string& message) = 0;
};

// Checks the triggers of one moment (0 step, 1 begin step, 2 end step), performing the trigger
// event where a condition holds, then performs that step event for every instance that has it.
void Trigger_Check(const TriggerTable& table, TriggerHost& host, int32_t moment);
// Only the trigger events, for a main loop that performs the step event itself.
void Trigger_CheckConditions(const TriggerTable& table, TriggerHost& host, int32_t moment);

// Library initialisation code: pieces of code run once at every game start.
bool LibInit_Load(CStream& str, std::vector<std::string>& code);
void LibInit_Write(CStream& str, const std::vector<std::string>& code);

}  // namespace brindle
