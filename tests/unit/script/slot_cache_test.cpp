// An instruction remembers where it last found each variable it reads; run for another instance,
// whose list holds the same names elsewhere, it must find them again and read the same values on
// every engine.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game.h"
#include "script/interpreter.h"
#include "script/scripts.h"
#include "world/instance.h"

namespace brindle {
namespace {

class SilentHost : public ErrorHost {
  public:
    bool ShowErrorDialog(std::string_view, std::string_view message, bool) override {
        shown.emplace_back(message);
        return true;
    }
    std::vector<std::string> shown;
};

TEST(SlotCache, EachInstanceIsReadFromItsOwnList) {
    // b[i, j] and b[j, i] with both indices of self, and a counting loop with a constant limit.
    const char* text = "t = b[i, j] * 10 + b[j, i]; n = 0; for (k = 0; k < 4; k += 1) n += k; t += n";
    for (const bool vm : {true, false}) {
        for (const bool shortcuts : {true, false}) {
            Game game;
            SilentHost host;
            game.script.error_host = &host;
            Script_Init(game);
            game.script.use_vm = vm;
            game.script.shortcuts = shortcuts;
            CCode code(text, false);
            ASSERT_TRUE(code.Compile(game));
            auto var = [&](const char* name) { return game.script.varnames.FindOrAdd(name); };
            auto at = [](int64_t i, int64_t j) { return i * kArrayDim + j; };
            // The same names in other orders, with other names between them.
            CInstance first, second;
            first.i_game = second.i_game = &game;
            first.i_vars.SetVar(var("i"), 0, RValue(1.0));
            first.i_vars.SetVar(var("j"), 0, RValue(2.0));
            first.i_vars.SetVar(var("b"), at(1, 2), RValue(3.0));
            first.i_vars.SetVar(var("b"), at(2, 1), RValue(4.0));
            second.i_vars.SetVar(var("zz"), 0, RValue(0.0));
            second.i_vars.SetVar(var("b"), at(0, 1), RValue(5.0));
            second.i_vars.SetVar(var("b"), at(1, 0), RValue(6.0));
            second.i_vars.SetVar(var("k"), 0, RValue(9.0));
            second.i_vars.SetVar(var("j"), 0, RValue(1.0));
            second.i_vars.SetVar(var("i"), 0, RValue(0.0));
            std::vector<double> got;
            for (CInstance* self : {&first, &second, &first, &second}) {
                RValue result;
                EXPECT_TRUE(Code_ExecuteReport(game, self, self, code, result));
                const RValue* t = self->i_vars.Lookup(var("t"), 0);
                got.push_back(t ? t->val : -1);
            }
            EXPECT_EQ(got, (std::vector<double>{40, 62, 40, 62}))
                << "machine " << vm << ", shortcuts " << shortcuts;
            EXPECT_TRUE(host.shown.empty());
        }
    }
}

}  // namespace
}  // namespace brindle
