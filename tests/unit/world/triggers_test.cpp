// Triggers: loading, preparing, and which instances fire at which moment.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "world/triggers.h"

namespace brindle {
namespace {

// The constant name is the trigger name with a tc_ prefix; without a given condition the trigger
// answers 1.
CTrigger Make(std::string name, int32_t moment, std::string cond = "return 1;") {
    CTrigger t;
    t.i_name = std::move(name);
    t.i_condition = std::move(cond);
    t.i_moment = moment;
    t.i_constname = "tc_" + t.i_name;
    return t;
}

// Stands in for an instance: Host passes its address on as a CInstance* and casts it back, never
// using it as a real instance.
struct FakeInst {
    int id;
    double cond;  // what the trigger condition answers for this instance; < 0 fails
};

// Serves event lists and instances from maps and writes each performed event as "id:type/number "
// and each error in brackets, so one trigger check compares as one string.
class Host : public TriggerHost {
  public:
    std::map<std::pair<int, int>, std::vector<int32_t>> lists;  // (type, number) -> objects
    std::map<int32_t, std::vector<FakeInst>> objects;
    std::ostringstream log;

    std::vector<int32_t> ObjectsWithEvent(int32_t t, int32_t n) override { return lists[{t, n}]; }
    void ForEachInstanceOf(int32_t obj, const std::function<void(CInstance*)>& visit) override {
        for (auto& i : objects[obj]) visit(reinterpret_cast<CInstance*>(&i));
    }
    // A negative cond fails with error "boom"; any other value becomes the condition's real
    // result.
    bool RunCondition(CInstance* inst, const CTrigger&, RValue& result, std::string& error) override {
        auto* i = reinterpret_cast<FakeInst*>(inst);
        if (i->cond < 0) {
            error = "boom";
            return false;
        }
        result.setReal(i->cond);
        return true;
    }
    void PerformEvent(CInstance* inst, int32_t t, int32_t n) override {
        log << reinterpret_cast<FakeInst*>(inst)->id << ':' << t << '/' << n << ' ';
    }
    void ReportError(const std::string& m) override { log << '[' << m << "] "; }
};

TEST(Triggers, CheckedAtTheirMoment) {
    TriggerTable table;
    table.Set(0, Make("begin", kMomentBeginStep));
    table.Set(2, Make("step", kMomentStep));
    table.Set(3, Make("end", kMomentEndStep));
    Host h;
    h.lists[{11, 0}] = {1};
    h.lists[{11, 2}] = {1, 2};
    h.lists[{11, 3}] = {2};
    h.lists[{3, 0}] = {2};
    h.lists[{3, 1}] = {1};
    h.objects[1] = {{10, 1}, {11, 0.4}};
    h.objects[2] = {{20, 0.5}, {21, -1}};
    // Instance 11 (0.4) never fires while 20 (0.5) does; the failing 21 is reported with the
    // trigger's name, yet still gets the other listed event of the step moment.
    const std::pair<int, const char*> cases[] = {
        {kMomentBeginStep, "10:11/0 10:3/1 11:3/1 "},
        {kMomentStep, "10:11/2 20:11/2 [ERROR in trigger step\r\nboom] 20:3/0 21:3/0 "},
        {kMomentEndStep, "20:11/3 [ERROR in trigger end\r\nboom] "},
    };
    for (const auto& [moment, want] : cases) {
        h.log.str("");
        Trigger_Check(table, h, moment);
        EXPECT_EQ(h.log.str(), want) << moment;
    }
}

TEST(Triggers, SectionTableAndPrepare) {
    TriggerTable table;
    table.Set(1, Make("many", kMomentStep, "return instance_number(obj) > 3;"));
    table.Set(2, Make("bad", kMomentStep, "x > 3"));
    CStream s;
    Trigger_WriteSection(s, table);
    s.SetPosition(0);
    TriggerTable r;
    ASSERT_TRUE(Trigger_LoadSection(s, r));
    // Triggers were set at 1 and 2 only, so the loaded table has three slots and slot 0 reads as
    // deleted.
    EXPECT_EQ(r.Count(), 3);
    EXPECT_EQ(r.Name(0), "<Deleted>");
    EXPECT_EQ(r.Name(1), "many");
    EXPECT_EQ(r.FindConstName("tc_bad"), 2);
    EXPECT_EQ(r.FindConstName("nope"), -1);
    std::string fatal;
    // Code starting with "return" gets a non-null handle, an int freed as an int; any other code
    // sets the parse error and gets null.
    auto compile = [](const std::string& code, std::string& error) -> std::shared_ptr<CCode> {
        if (code.rfind("return", 0) == 0)
            return std::shared_ptr<CCode>(reinterpret_cast<CCode*>(new int(1)),
                                          [](CCode* p) { delete reinterpret_cast<int*>(p); });
        error = "Assignment operator expected.";
        return nullptr;
    };
    // Preparation fails on trigger bad and reports its name and the compiler message joined by a
    // carriage return, while trigger 1 still ends up with code.
    EXPECT_FALSE(Trigger_PrepareAll(r, compile, [&](const std::string& m) { fatal = m; }));
    EXPECT_EQ(fatal, "COMPILATION ERROR in condition of trigger bad\rAssignment operator expected.");
    EXPECT_NE(r.Get(1)->i_code, nullptr);

    // A truncated section fails.
    CStream cut(std::vector<uint8_t>(s.Data().begin(), s.Data().end() - 3));
    // The same section minus its last three bytes must not load.
    EXPECT_FALSE(Trigger_LoadSection(cut, r));
}

TEST(Triggers, LibraryInitCode) {
    CStream s;
    LibInit_Write(s, {"a = 1;", "", "b = 2;"});
    s.SetPosition(0);
    std::vector<std::string> code;
    ASSERT_TRUE(LibInit_Load(s, code));
    EXPECT_EQ(code, (std::vector<std::string>{"a = 1;", "", "b = 2;"}));
    CStream bad;
    // A stream holding only the integers 500 and 1000 is rejected.
    bad.WriteInteger(500);
    bad.WriteInteger(1000);
    bad.SetPosition(0);
    EXPECT_FALSE(LibInit_Load(bad, code));
}

}  // namespace
}  // namespace brindle
