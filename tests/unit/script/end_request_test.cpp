// A signal's end request stops long work of the language: loops of game code on both engines
// and the compiler stop at once, show no error, and leave the game's end requested.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/signals.h"
#include "script/functions.h"
#include "script/interpreter.h"
#include "script/scripts.h"
#include "world/instance.h"
#include "world/run_request.h"

namespace brindle {
namespace {

// Counts the error dialogs a run asks for; every test here expects none.
class CountingHost : public ErrorHost {
  public:
    int shown = 0;
    bool ShowErrorDialog(std::string_view, std::string_view, bool) override {
        ++shown;
        return true;
    }
};

class EndRequest : public ::testing::Test {
  protected:
    // Clears a request left behind when an assertion stops a test early, so it cannot leak into
    // the next test.
    ~EndRequest() override { platform::Signals_Reset(); }
};

TEST_F(EndRequest, StopsLoopsOnBothEnginesWithoutAMessage) {
    // None of these ends soon on its own: the for step adds 0 and the repeat runs a billion
    // rounds.
    const char* loops[] = {
        "while (true) {}",
        "do { x = 1 } until (false)",
        "for (i = 0; i < 1; i += 0) {}",
        "repeat (1000000000) { x += 1 }",
    };
    // true runs the bytecode machine, false the tree engine.
    for (bool vm : {true, false}) {
        for (const char* code : loops) {
            Game game;
            CountingHost host;
            game.script.error_host = &host;
            Script_Init(game);
            game.script.use_vm = vm;
            CCode c(code, false);
            ASSERT_TRUE(c.Compile(game)) << code;
            CInstance self;
            self.i_game = &game;
            // The request comes after compiling, so only the run can be stopped by it.
            platform::Signals_Request(SIGTERM);
            RValue result;
            EXPECT_FALSE(Code_ExecuteReport(game, &self, &self, c, result)) << code;
            EXPECT_EQ(host.shown, 0) << code;
            EXPECT_TRUE(game.Run_NewRoom == kRequestAbort) << code;
            // Each case must start without a pending request.
            platform::Signals_Reset();
        }
    }
}

// A built-in function that takes its time: the fifth call is when the signal comes.
int g_slow_calls = 0;
void F_slow_call(CallContext&, int, const RValue*, RValue&) {
    // The request arrives during the fifth call; the test expects exactly five calls, so the loop
    // checks before starting the sixth round.
    if (++g_slow_calls == 5) platform::Signals_Request(SIGTERM);
}

TEST_F(EndRequest, ALoopStopsAtTheRoundAfterABuiltInFunctionThatSawTheSignal) {
    for (bool vm : {true, false}) {
        Game game;
        CountingHost host;
        game.script.error_host = &host;
        Script_Init(game);
        game.script.functions.Add("slow_call", F_slow_call, 0);
        game.script.use_vm = vm;
        CCode c("repeat (1000) { slow_call() }", false);
        ASSERT_TRUE(c.Compile(game));
        CInstance self;
        self.i_game = &game;
        // The counter is global, so it is cleared for each engine.
        g_slow_calls = 0;
        RValue result;
        EXPECT_FALSE(Code_ExecuteReport(game, &self, &self, c, result));
        EXPECT_EQ(g_slow_calls, 5) << (vm ? "machine" : "tree");
        EXPECT_EQ(host.shown, 0);
        EXPECT_TRUE(game.Run_NewRoom == kRequestAbort);
        platform::Signals_Reset();
    }
}

TEST_F(EndRequest, StopsALongCompileWithoutAMessage) {
    std::string text;
    // Each statement is 11 characters, 220000 in all, enough that the compiler is still at work
    // when it checks for the request.
    for (int k = 0; k < 20000; ++k) text += "x = y + 1;\n";
    Game game;
    CountingHost host;
    game.script.error_host = &host;
    Script_Init(game);
    CScript s;
    s.exists = true;
    s.name = "long";
    s.s_text = text;
    game.script.scripts.push_back(std::move(s));
    platform::Signals_Request(SIGINT);
    EXPECT_FALSE(Script_CompileAll(game));
    EXPECT_EQ(host.shown, 0);
    EXPECT_TRUE(game.Run_NewRoom == kRequestAbort);
    platform::Signals_Reset();
    // Without a request the same text compiles.
    Game fresh;
    // The same text compiles in a fresh game, so the failure above came from the request and not
    // from the text.
    fresh.script.error_host = &host;
    Script_Init(fresh);
    CCode c(text, false);
    EXPECT_TRUE(c.Compile(fresh));
}

}  // namespace
}  // namespace brindle
