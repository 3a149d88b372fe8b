// The action-list walker: which actions run, in which order, for which instances.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "world/actions.h"

namespace brindle {
namespace {

struct FakeInstance {};

// Actions are written as words: "a3" runs action 3; "q5" is a question (answered from the table);
// "!q5" the same with NOT; "{" and "}" a block; "else"; "exit"; "r3" repeats 3 times; "goto" asks
// for a room change. Applied actions: "a3@o" (to other), "q3@7" (to object 7).
CEvent Parse(const std::string& text) {
    CEvent e;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        CAction a;
        std::string who;
        if (auto at = w.find('@'); at != std::string::npos) {
            who = w.substr(at + 1);
            w = w.substr(0, at);
            a.act_useapplyto = true;
            a.act_who = who == "o" ? kWhoOther : std::stoi(who);
        }
        if (w == "{")
            a.act_kind = kActBegin;
        else if (w == "}")
            a.act_kind = kActEnd;
        else if (w == "else")
            a.act_kind = kActElse;
        else if (w == "exit")
            a.act_kind = kActExit;
        else if (w == "goto")
            a.act_id = -1, a.act_exetype = kExeFunction;
        else if (w[0] == 'r')
            a.act_kind = kActRepeat, a.act_id = std::stoi(w.substr(1));
        else {
            if (w[0] == '!') a.act_isnot = true, w = w.substr(1);
            a.act_isquestion = w[0] == 'q';
            a.act_exetype = kExeFunction;
            a.act_id = std::stoi(w.substr(1));
        }
        e.e_actions.push_back(a);
    }
    return e;
}

class ScriptedHost : public ActionHost {
  public:
    std::map<int, bool> answers;                     // question id -> answer
    std::map<int, std::vector<CInstance*>> objects;  // object index -> instances
    std::ostringstream log;
    bool pending = false;
    int current = -1;

    bool ChangePending() override { return pending; }
    void SetCurrentAction(int32_t index) override { current = index; }
    bool Execute(CInstance* self, CInstance* other, const CAction& a) override {
        if (a.act_id == -1) {
            pending = true;
            return false;
        }
        if (a.act_exetype == kExeNone) return false;
        log << a.act_id << Who(self) << Who(other) << ' ';
        bool r = answers.count(a.act_id) ? answers[a.act_id] : true;
        return a.act_isnot ? !r : r;
    }
    int32_t RepeatCount(CInstance*, CInstance*, const CAction& a) override { return a.act_id; }
    void ForEachInstanceOf(int32_t obj, const std::function<bool(CInstance*)>& visit) override {
        for (CInstance* i : objects[obj])
            if (!visit(i)) return;
    }
    std::string Who(CInstance* i) {
        if (i == self) return "s";
        if (i == other) return "o";
        for (auto& [_, list] : objects)
            for (size_t k = 0; k < list.size(); ++k)
                if (list[k] == i) return std::to_string(k);
        return "?";
    }
    FakeInstance fs, fo, f0, f1, f2;
    CInstance* self = reinterpret_cast<CInstance*>(&fs);
    CInstance* other = reinterpret_cast<CInstance*>(&fo);
    CInstance* inst(int k) { return reinterpret_cast<CInstance*>(k == 0 ? &f0 : k == 1 ? &f1 : &f2); }
};

struct Case {
    const char* list;
    std::map<int, bool> answers;
    const char* ran;  // actions run, each with its self and other
};

TEST(Actions, ListsRunAsStructuredPrograms) {
    const Case cases[] = {
        {"a1 a2 a3", {}, "1so 2so 3so "},
        {"q1 a2 else a3 a4", {{1, true}}, "1so 2so 4so "},
        {"q1 a2 else a3 a4", {{1, false}}, "1so 3so 4so "},
        {"!q1 a2 else a3", {{1, true}}, "1so 3so "},
        {"q1 { a2 a3 } a4", {{1, false}}, "1so 4so "},
        {"q1 { a2 a3 } else { a5 a6 } a4", {{1, true}}, "1so 2so 3so 4so "},
        {"q1 { a2 a3 } else { a5 a6 } a4", {{1, false}}, "1so 5so 6so 4so "},
        {"r3 { a1 a2 }", {}, "1so 2so 1so 2so 1so 2so "},
        {"r0 { a1 a2 } a3", {}, "3so "},
        {"r2 q1 a2 a3", {{1, true}}, "1so 2so 1so 2so 3so "},
        {"a1 exit a2", {}, "1so "},
        {"{ a1 { exit } a2 } a3", {}, "1so "},
        {"q1 q2 a3 else a4 else a5", {{1, true}, {2, false}}, "1so 2so 4so "},
        // With the outer question false, the inner else is met first and taken as the outer one's.
        {"q1 q2 a3 else a4 else a5", {{1, false}}, "1so 4so 5so "},
        {"else a1", {}, "1so "},  // a stray else runs as a single (empty) action
        {"a1@o q2@o a3", {}, "1os 2os 3so "},
        {"a1@7 a2", {}, "1 0o 1 1o 2so "},  // placeholder replaced below
        {"a1 goto a2", {}, "1so "},
        {"r3 { a1 goto } a2", {}, "1so "},
        {"{ a1", {}, "1so "},  // a block without its end runs to the end of the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ScriptedHost h;
        h.answers = c.answers;
        h.objects[7] = {h.inst(0), h.inst(1)};
        CEvent e = Parse(c.list);
        Action_RunList(h, h.self, h.other, e);
        std::string want = c.ran;
        if (want == "1 0o 1 1o 2so ") want = "10o 11o 2so ";
        EXPECT_EQ(h.log.str(), want);
    }
}

TEST(Actions, QuestionsAppliedToObjects) {
    struct QCase {
        const char* list;
        std::vector<int> instances;
        std::map<int, bool> answers;
        const char* ran;
    };
    const QCase cases[] = {
        // No instances: the answer is true, with or without NOT.
        {"q1@7 a2 else a3", {}, {{1, false}}, "2so "},
        {"!q1@7 a2 else a3", {}, {{1, true}}, "2so "},
        // Every instance answers; the first false stops the loop.
        {"q1@7 a2 else a3", {0, 1, 2}, {{1, true}}, "10o 11o 12o 2so "},
        {"q1@7 a2 else a3", {0, 1, 2}, {{1, false}}, "10o 3so "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ScriptedHost h;
        h.answers = c.answers;
        for (int k : c.instances) h.objects[7].push_back(h.inst(k));
        CEvent e = Parse(c.list);
        Action_RunList(h, h.self, h.other, e);
        EXPECT_EQ(h.log.str(), c.ran);
    }
}

TEST(Actions, SkipCoversTheWholeStatement) {
    ScriptedHost h;
    CEvent e = Parse("q1 r2 { a1 { a2 } } a3 else a4");
    EXPECT_EQ(Action_SkipStatement(h, e, 0), 8);
    EXPECT_EQ(Action_SkipStatement(h, e, 2), 8);
    EXPECT_EQ(Action_SkipStatement(h, e, 9), 10);  // else is a statement of its own
    EXPECT_EQ(Action_SkipStatement(h, e, 11), kActionEnd);
    h.pending = true;
    EXPECT_EQ(Action_SkipStatement(h, e, 0), kActionEnd);
}

TEST(Actions, CurrentActionIndexFollowsTheRunningAction) {
    ScriptedHost h;
    CEvent e = Parse("a1 q2 a3 exit");
    EXPECT_EQ(Action_RunStatement(h, h.self, h.other, e, 0), 1);
    EXPECT_EQ(h.current, 0);
    EXPECT_EQ(Action_RunStatement(h, h.self, h.other, e, 1), 3);
    EXPECT_EQ(h.current, 2);
    EXPECT_EQ(Action_RunStatement(h, h.self, h.other, e, 3), kActionEnd);
    EXPECT_EQ(h.current, 3);
}

}  // namespace
}  // namespace brindle
