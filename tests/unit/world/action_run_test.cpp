// Actions compiled and run by the real compiler and interpreter inside a running world.
#include <gtest/gtest.h>

#include "game/game.h"
#include "script/scripts.h"
#include "world/action_run.h"
#include "world/records/records_hooks.h"
#include "world/run.h"

namespace brindle {
namespace {

// Builds a function-call action from (type, text) pairs. The argument count is taken from the
// list, which must fit in act_argtype and act_argstring.
CAction Fn(const char* name, std::vector<std::pair<int32_t, std::string>> args, bool question = false) {
    CAction a;
    a.act_exetype = kExeFunction;
    a.act_functionname = name;
    a.act_isquestion = question;
    a.act_argumentcount = static_cast<int32_t>(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        a.act_argtype[i] = args[i].first;
        a.act_argstring[i] = args[i].second;
    }
    return a;
}

// One object, one room holding one instance of it, and a debug hook that joins every message with
// "|" into out. This lets a whole run be compared as one string.
struct ActionWorld {
    Game game;
    std::string out;
    ActionWorld() {
        game.onDebugMessage = [this](std::string_view m) {
            if (!out.empty()) out += "|";
            out += m;
        };
        Script_Init(game);
        auto obj = std::make_unique<CObject>();
        // Event (0, 0) is the one Run_GameStart performs here. n starts at 0, the repeat argument
        // "1 + 1" gives two passes printing n=1 and n=2, and then the constant and
        // argument_relative, which prints 0, follow.
        CEvent* create = obj->CreateEvent(0, 0);
        CAction rep = CAction::Create(kActRepeat);
        rep.act_argumentcount = 1;
        rep.act_argstring[0] = "1 + 1";
        create->e_actions = {
            CAction::CreateCode("n = 0;"),
            rep,
            CAction::Create(kActBegin),
            CAction::CreateCode("n += 1;"),
            Fn("show_debug_message", {{2, "'n=' + string(n)"}}),
            CAction::Create(kActEnd),
            Fn("show_debug_message", {{2, "plain text"}}),
            CAction::CreateCode("show_debug_message(argument_relative)"),
        };
        // Event (3, 0) is run by Run_Step. The relative variable action adds 10 to n, so after the
        // two passes above it prints 12.
        CEvent* step = obj->CreateEvent(3, 0);
        CAction var = CAction::Create(kActVariable);
        var.act_exetype = kExeCode;
        var.act_relative = true;
        var.act_argumentcount = 2;
        var.act_argstring[0] = "n";
        var.act_argstring[1] = "10";
        step->e_actions = {var, CAction::CreateCode("show_debug_message(n)")};
        game.world.objects.Set(0, std::move(obj), "o");
        auto room = std::make_unique<CRoomRecord>();
        room->r_instances.push_back({0, 0, 0, 100001, "", 1, 1, 0xFFFFFF, 1, 0});
        game.world.rooms.Set(0, std::move(room), "r");
        game.world.room_order = {0};
        Actions_InstallHooks(game);
        Records_InstallHooks(game);
    }
};

TEST(ActionRun, CompiledActionsRunInTheWorld) {
    ActionWorld w;
    // Scripts compile before objects. The object stage then settles each action argument's type,
    // either expression or constant, and folds constant expressions to their values.
    ASSERT_TRUE(Script_CompileAll(w.game));
    ASSERT_TRUE(Object_CompileAll(w.game));
    // Indices into the create event's list: 4 is the first show_debug_message, 6 the second and 1
    // the repeat.
    const CAction& arg = w.game.world.objects.Data(0)->o_events[0][0].e_actions[4];
    EXPECT_EQ(arg.act_argtype[0], kArgExpression);  // starts with a quote: an expression
    const CAction& plain = w.game.world.objects.Data(0)->o_events[0][0].e_actions[6];
    EXPECT_EQ(plain.act_argtype[0], kArgConstant);
    EXPECT_EQ(plain.act_argvalue[0].str(), "plain text");
    const CAction& rep = w.game.world.objects.Data(0)->o_events[0][0].e_actions[1];
    EXPECT_EQ(rep.act_argtype[0], kArgConstant);  // 1 + 1 folds to 2
    // Only the start stage runs here, so the step event's output does not appear until Run_Step
    // below.
    Run_GameStart(w.game);
    EXPECT_EQ(w.out, "n=1|n=2|plain text|0");
    w.out.clear();
    // n was left at 2 by the create event; the relative set gives 2 + 10 = 12.
    Run_Step(w.game);
    EXPECT_EQ(w.out, "12");
}

TEST(ActionRun, CompileErrorsStopTheStage) {
    ActionWorld w;
    // A code action that does not parse, in an extra event of object 0. Scripts still compile, but
    // the object stage reports it on stderr and returns false.
    w.game.world.objects.Data(0)->CreateEvent(2, 1)->AddCodeAction("x = ;");
    ASSERT_TRUE(Script_CompileAll(w.game));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Object_CompileAll(w.game));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("COMPILATION ERROR in code action"), std::string::npos) << err;
}

}  // namespace
}  // namespace brindle
