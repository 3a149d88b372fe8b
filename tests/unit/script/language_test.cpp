// Game code run the way brindle exec runs it: a table of programs with what they print (debug
// messages, joined by "|") or the exact error they end with.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "game/game.h"
#include "script/errors.h"
#include "script/interpreter.h"
#include "script/scripts.h"
#include "script/vm.h"

namespace brindle {
namespace {

class RecordingHost : public ErrorHost {
  public:
    std::vector<std::string> messages;
    bool ShowErrorDialog(std::string_view, std::string_view message, bool) override {
        messages.emplace_back(message);
        return true;
    }
};

struct Outcome {
    std::string out;
    std::vector<std::string> errors;
    int status = 0;
};

struct Case {
    const char* code;
    const char* expect;
};

class Language : public ::testing::Test {
  protected:
    Language() {
        game.script.error_host = &host;
        game.onDebugMessage = [this](std::string_view m) {
            if (!out.empty()) out += "|";
            out += m;
        };
        Script_Init(game);
    }

    void AddScript(const std::string& name, const std::string& text) {
        CScript s;
        s.exists = true;
        s.name = name;
        s.s_text = text;
        game.script.scripts.push_back(std::move(s));
    }

    Outcome Exec(const std::string& code) {
        out.clear();
        host.messages.clear();
        ::testing::internal::CaptureStdout();
        Outcome r;
        EXPECT_TRUE(Script_CompileAll(game)) << game.script.errmsg;
        r.status = Script_RunProgram(game, code, false, {});
        ::testing::internal::GetCapturedStdout();
        r.out = out;
        r.errors = host.messages;
        game.script.error_occurred = false;
        game.script.ending_on_error = false;
        return r;
    }

    std::string Out(const std::string& code) {
        Outcome r = Exec(code);
        EXPECT_TRUE(r.errors.empty()) << code << "\n" << (r.errors.empty() ? "" : r.errors[0]);
        return r.out;
    }

    // The message of the first error, without the header of the running action.
    std::string Err(const std::string& code) {
        Outcome r = Exec(code);
        if (r.errors.empty()) return "<no error>";
        std::string m = r.errors[0];
        size_t p = m.find(":\r\n\r\n");
        return p == std::string::npos ? m : m.substr(p + 5);
    }

    // Each case's first error, from after "at position N: " on; compile errors must also be
    // reported as such.
    void ExpectMessages(std::span<const Case> cases, bool compile = false) {
        for (const Case& c : cases) {
            std::string e = Err(c.code);
            if (compile) {
                ASSERT_EQ(e.rfind("COMPILATION ERROR in string to be executed\r", 0), 0u) << c.code << "\n" << e;
            }
            size_t p = e.find(": ", e.find("at position"));
            EXPECT_EQ(p == std::string::npos ? e : e.substr(p + 2), c.expect) << c.code << "\n" << e;
        }
    }

    Game game;
    RecordingHost host;
    std::string out;
};

TEST_F(Language, PrecedenceFoldingAndOperators) {
    const Case cases[] = {
        {"show_debug_message(1 + 2 * 3)", "7"},
        {"show_debug_message(1 | 2 == 3)", "1"},
        {"a = 1; b = 0; show_debug_message(a == 1 && b)", "0"},
        {"a = 2; show_debug_message(!a == 0)", "1"},
        {"b = 2; c = 2; a = b = c; show_debug_message(a)", "1"},
        {"v := 3; show_debug_message(v)", "3"},
        {"show_debug_message($1F); show_debug_message(.5); show_debug_message(1.2.3)", "31|0.50|1.23"},
        {"show_debug_message('it\"s' + \"it's\")", "it\"sit's"},
        {"show_debug_message(\"ab\" + \"cd\"); show_debug_message(3 * \"ab\"); show_debug_message(2.5 * "
         "\"x\")",
         "abcd|ababab|xx"},
        {"show_debug_message(0 * \"x\" + \"|\" + -1 * \"x\")", "|"},
        {"show_debug_message(0.1 + 0.2 == 0.3); show_debug_message(1 == 1 + 0.000000000001)", "1|0"},
        {"show_debug_message(\"a\" < \"b\"); show_debug_message(\"B\" < \"a\")", "1|1"},
        {"show_debug_message(7 div 2); show_debug_message(-7 div 2); show_debug_message(7 mod -3)", "3|-3|1"},
        {"show_debug_message(-7 mod 3); show_debug_message(7.5 mod 2)", "-1|1.50"},
        {"show_debug_message(1 << 3); show_debug_message(1 << 64); show_debug_message(-1 >> 60)", "8|0|15"},
        {"show_debug_message(~0); show_debug_message(!0.5); show_debug_message(!0.4)", "-1|0|1"},
        {"show_debug_message(2.5 | 0); show_debug_message(3.5 | 0)", "2|4"},
        {"show_debug_message(1 xor 1); show_debug_message(1 ^^ 0); show_debug_message(5 & 3 ^ 1)", "0|1|0"},
        {"a = 0; show_debug_message(- -a + +2)", "2"},
        {"show_debug_message(-8 >> 1 == power(2, 63))", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Out(c.code), c.expect) << c.code;
}

TEST_F(Language, StatementsAndControlFlow) {
    const Case cases[] = {
        {"p=1;;;q=2; show_debug_message(p + q)", "3"},
        {"{;p=1; show_debug_message(p)}", "1"},
        {"a = 1; if a then b=1 else b=2; show_debug_message(b)", "1"},
        {"a = 0; if (a) {b=1} else b = 2 show_debug_message(b)", "2"},
        {"i = 0; s = 0; while (i < 5) { i += 1; if i == 2 continue; if i == 4 break; s += i } "
         "show_debug_message(s)",
         "4"},
        {"i = 0; do i += 1 until i >= 3; show_debug_message(i)", "3"},
        {"s = 0; for (i = 0; i < 4; i += 1) s += i; show_debug_message(s)", "6"},
        {"s = 0; repeat 3.5 s += 1; repeat -1 s += 100; show_debug_message(s)", "4"},
        {"switch (2) { case 1: a = 1; case 2: a = 2; case 3: a = 3; } show_debug_message(a)", "3"},
        {"a = 0; switch (5) { default: a = 9; break; case 5: a = 5; } show_debug_message(a)", "9"},
        {"a = 0; switch (\"\") { case 0: a = 1; } show_debug_message(a)", "0"},
        {"a = 0; switch (\"x\") { case \"x\": a = 1; break; case \"y\": a = 2; } show_debug_message(a)", "1"},
        {"var a; a = 1; show_debug_message(self.a + 0)", "<error>"},
        {"globalvar g; g = 4; show_debug_message(global.g)", "4"},
        {"global.h = 2; globalvar h; show_debug_message(h)", "2"},
        {"a[3] = 1; show_debug_message(a[2]); a[0, 0] = 7; show_debug_message(a)", "0|7"},
        {"with (self) { p = 4 } show_debug_message(p); with (noone) p = 9; show_debug_message(p)", "4|4"},
        {"var v; v = 3; with (self) show_debug_message(v)", "3"},
        {"show_debug_message(execute_string(\"return argument0 + 1\", 4))", "5"},
        {"exit; show_debug_message(1)", "<no output>"},
        {"variable_global_set(\"n\", 3); show_debug_message(global.n); "
         "show_debug_message(variable_global_get(\"n\") + variable_global_exists(\"zz\"))",
         "3|3"},
        {"variable_local_array2_set(\"q\", 1, 2, 8); show_debug_message(q[1, 2]); "
         "show_debug_message(variable_local_array_get(\"q\", -1))",
         "8|0"},
    };
    for (const Case& c : cases) {
        Outcome r = Exec(c.code);
        std::string got = r.out.empty() ? "<no output>" : r.out;
        if (!r.errors.empty()) got = "<error>";
        EXPECT_EQ(got, c.expect) << c.code << (r.errors.empty() ? "" : "\n" + r.errors[0]);
    }
}

TEST_F(Language, InterpreterErrors) {
    const Case cases[] = {
        {"x = yy", "Unknown variable yy"},
        {"a[2] = 1; x = a[5]", "Unknown variable a or array index out of bounds"},
        {"a[-1] = 0", "Negative array index"},
        {"a[32000] = 0", "Array index >= 32000"},
        {"a[\"1\"] = 0", "Wrong type of array index"},
        {"o = \"o\"; o.p = 0", "Wrong type of variable index"},
        {"s = \"a\"; s += 1", "Wrong type of arguments to +."},
        {"a = \"x\"; b = -a", "Wrong type of arguments to unary operator."},
        {"a = 1; b = a / 0", "Division by 0."},
        {"a = 1; b = a mod 0", "Modulo by 0."},
        {"a = 1; b = a div 0", "Division by 0."},
        {"a = \"1\"; b = a == 1", "Cannot compare arguments."},
        {"a = \"x\"; b = 1 && a", "Wrong type of arguments for &&."},
        {"a = \"x\"; b = a * 3", "Wrong type of arguments to *."},
        {"a = \"x\"; b = a - 3", "Wrong type of arguments to -."},
        {"noone.x = 1", "Cannot assign to the variable"},
        {"argument_count = 1", "Cannot assign to the variable"},
        {"if \"a\" x = 1", "Expression expected"},
        {"while \"a\" x = 1", "Boolean expression expected"},
        {"do p = 1 until \"a\"", "Boolean expression expected"},
        {"for (i = 0; \"a\"; i += 1) {}", "Expression expected"},
        {"repeat \"a\" x = 1", "Repeat count must be a number"},
        {"with (\"a\") x = 1", "Object id expected"},
        {"with (local) x = 1", "Cannot use local in with statement."},
        {"with (global) x = 1", "Cannot use global in with statement."},
        {"case 1: x = 1", "Case statement only allowed inside switch statement."},
        {"default: x = 1", "Default statement only allowed inside switch statement."},
        // Strings stop growing at 256 MiB instead of exhausting memory.
        {"s = 134217729 * \"x\"; t = s + s", "The resulting string is too long."},
        {"s = 134217729 * \"x\"; s += s", "The resulting string is too long."},
        {"n = 268435457; s = n * \"x\"", "The resulting string is too long."},
        {"n = power(10, 300); s = n * \"ab\"", "The resulting string is too long."},
        {"s = 1000000000000000 * \"ab\"", "The resulting string is too long."},
        // Files are read within the same limit, also those without a size.
        {"execute_file(\"/dev/zero\")", "The resulting string is too long."},
        {"execute_file(\"/no/such/file\")", "Trying to execute non-existing file."},
    };
    ExpectMessages(cases);
}

// An instruction that last found its variable in one list looks it up again in another; the
// second list here (the locals of the second call) is still empty.
TEST_F(Language, VariableFoundAgainInAnEmptyList) {
    EXPECT_EQ(Out("i = 1; repeat (2) { show_debug_message(execute_string("
                  "\"var a, b; if (argument0) { a = 1; b = 2 } else b = 5; return b\", i)); i = 0 }"),
              "2|5");
}

// Runaway code (the fuzzer's programs) ends once the allowance of loop rounds is spent, on both
// engines; games have no limit.
TEST_F(Language, LoopRoundAllowanceEndsEndlessLoops) {
    const Case cases[] = {
        {"while (true) {}", "Too many loop rounds."},
        {"do { x = 1 } until (false)", "Too many loop rounds."},
        {"repeat (100000) {}", "Too many loop rounds."},
        {"for (i = 0; i < 1; i += 0) {}", "Too many loop rounds."},
    };
    for (bool vm : {true, false}) {
        game.script.use_vm = vm;
        for (const Case& c : cases) {
            game.script.loop_rounds_left = 1000;
            ExpectMessages(std::span<const Case>(&c, 1));
        }
    }
    game.script.loop_rounds_left = 1000;
    EXPECT_EQ(Out("repeat (10) { x = 1 }; show_debug_message(\"ok\")"), "ok");
}

TEST_F(Language, CompileErrorsWithPositions) {
    const Case cases[] = {
        {"x = 1 # 2", "Unexpected symbol."},
        {"{;x=1} y = 1", "Program ends before end of the code."},
        {"x = foo(1)", "Unknown function or script: foo"},
        {"x = abs(1", "Symbol ) expected."},
        {"x = abs(1 2)", "Symbol , or ) expected."},
        {"x = abs(1, 2)", "Wrong number of arguments to function or script."},
        {"x = a[1 2]", "Symbol , or ] expected."},
        {"x = a[1, 2 3]", "Symbol ] expected."},
        {"x = a[1, 2, 3]", "Only 1- and 2-dimensional arrays are supported."},
        {"x = )", "Unexpected symbol in expression."},
        {"x 1", "Assignment operator expected."},
        {"var x", "Cannot redeclare a builtin variable."},
        {"switch (1) { case 1 x = 1 }", "Symbol : expected."},
        {"switch (1) x = 1", "Symbol { expected."},
        {"{ x = 1", "Symbol } expected."},
        {"do x = 1", "Keyword until expected."},
        {"for i = 0", "Symbol ( expected."},
        {"if 1", "Unexpected end of code reached."},
        {"{ x = 1 } y = 2", "Program ends before end of the code."},
        {"c_red = 5", "Variable name expected."},
        {"x = other.1", "Variable name expected."},
        {"\"a\".x = 1", "Left hand side must be a real value."},
        {"x = 1 / 0", "Division by 0."},
        {"x = \"a\" + 1", "Wrong type of arguments to +."},
        // A statement that fails to fold comes before a later one that fails to parse.
        {"x = 1 / 0; y = )", "Unexpected symbol in expression."},
        {"{ x = 1 / 0; y = 2 } z", "Program ends before end of the code."},
        {"x = 1; y = 1 / 0; z = \"a\" - 1", "Division by 0."},
    };
    ExpectMessages(cases, true);
    // The machine compiles a program statement by statement, the tree engine as a whole: both
    // report the same first error at the same place.
    for (const Case& c : cases) {
        game.script.use_vm = false;
        const std::string tree = Err(c.code);
        game.script.use_vm = true;
        EXPECT_EQ(Err(c.code), tree) << c.code;
    }
}

TEST_F(Language, ErrorLayoutCountsLineFeedAfterCarriageReturn) {
    EXPECT_EQ(Code_FormatError("x = 1;\r\n#", true, 9, "Unexpected symbol."),
              "Error in code at line 2:\r   #\r   ^\rat position 2: Unexpected symbol.");
    EXPECT_EQ(Code_FormatError("1 +", false, 4, "Unexpected symbol in expression."),
              "Error in expression:1 +\r position 3: Unexpected symbol in expression.");
    Outcome r = Exec("p = 1\r\nq = 2\r\nz = w");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0],
              "ERROR in\r\naction number 1\r\nof Create Event\r\nfor object <undefined>:\r\n\r\n"
              "Error in code at line 3:\r   z = w\r       ^\rat position 6: Unknown variable w");
}

// A line is a line: code with Linux line ends, or a mix, reports as the same code with CR LF.
TEST_F(Language, ErrorLayoutIsTheSameWhateverTheLineEnds) {
    const std::string crlf = "p = 1;\r\nq = 2;\r\nz = w + ;\r\nr = 3;";
    const int32_t pos = static_cast<int32_t>(crlf.find(';', crlf.find('z'))) + 1;
    const std::string want = Code_FormatError(crlf, true, pos, "Unexpected symbol in expression.");
    EXPECT_EQ(want, "Error in code at line 3:\r   z = w + ;\r           ^\rat position 10: Unexpected symbol in "
                    "expression.");
    const struct {
        std::string text;
        int32_t pos;
    } cases[] = {{"p = 1;\nq = 2;\nz = w + ;\nr = 3;", pos - 2}, {"p = 1;\r\nq = 2;\nz = w + ;\r\nr = 3;", pos - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Code_FormatError(c.text, true, c.pos, "Unexpected symbol in expression."), want) << c.text;
    EXPECT_EQ(Error_DialogText("a\r\nb\nc\rd"), "a\nb\nc\nd");
}

TEST_F(Language, ScriptsArgumentsAndChecks) {
    AddScript("fib", "if argument0 < 2 return argument0; return fib(argument0 - 1) + fib(argument0 - 2)");
    AddScript("two", "return argument1");
    AddScript("arr", "argument[3] = 7; return argument3 + argument_count");
    AddScript("last", "a = 5");
    AddScript("bad", "return zz");
    AddScript("abs", "return -argument0");
    EXPECT_EQ(Out("show_debug_message(fib(10))"), "55");
    EXPECT_EQ(Out("show_debug_message(arr(1, 2, 3, 4))"), "11");
    EXPECT_EQ(Out("show_debug_message(last())"), "5");
    EXPECT_EQ(Out("show_debug_message(abs(3))"), "-3");
    EXPECT_EQ(Out("show_debug_message(script_execute(0, 7)); show_debug_message(argument_count)"), "13|0");
    EXPECT_EQ(
        Err("x = two(1)"),
        "Illegal argument count calling script \"two\".\rScript requires 2 arguments, 1 have been supplied.");
    EXPECT_EQ(Err("x = bad()"),
              "In script bad:\rError in code at line 1:\r   return zz\r         ^\rat position 8: Unknown "
              "variable zz");
    EXPECT_EQ(
        Err("x = arr(1)"),
        "Illegal argument count calling script \"arr\".\rScript requires at least 4 arguments, 1 have been "
        "supplied.");
    EXPECT_EQ(Err("script_execute(99)"), "Trying to execute non-existing script.");
    EXPECT_EQ(Err("execute_string(\"x = \")"),
              "COMPILATION ERROR in string to be executed\rError in code at line 1:\r   x = \r     ^\rat "
              "position 4: Unexpected symbol in expression.");
}

// Plain variables of self, constants and argument slots are read in place and counting loops
// step without running their step statement; none of that may change what code does.
TEST_F(Language, ShortcutsKeepTheGeneralBehaviour) {
    AddScript("bump", "v += 1; return 0");
    AddScript("declare", "globalvar gx; gx = 10; return 0");
    AddScript("slots", "argument1 = 5; return argument0 + argument1 * argument1");
    const Case cases[] = {
        // The left operand is taken before a call on the right changes it, and the other way round.
        {"v = 1; show_debug_message(v + bump()); show_debug_message(bump() + v)", "1|3"},
        // A variable declared global while the code runs is from then on the global one.
        {"gx = 1; s = 0; for (i = 0; i < 2; i += 1) { s += gx; declare(); } show_debug_message(s); "
         "show_debug_message(self.gx)",
         "11|1"},
        {"s = \"a\"; s += \"b\"; t = s; t += s; show_debug_message(t)", "abab"},
        {"a[1, 2] = 3; a[4] = 2; show_debug_message(self.a[1, 2] + a[1, 2] * a[4])", "9"},
        {"a[0] = 5; i = 2; a[i] = \"s\"; show_debug_message(a + a[0]); show_debug_message(a[i] + a[2])", "10|ss"},
        {"globalvar ga; ga[2] = 5; i = 2; show_debug_message(global.ga[2] + ga[i])", "10"},
        {"var l; l = 2; l += 3; l *= l; show_debug_message(l / 5)", "5"},
        {"show_debug_message(slots(1, 2))", "26"},
        {"a = 0.1 + 0.2; b = 0.3; show_debug_message(a == b); show_debug_message(a - b)", "1|0"},
        // Counting loops: the counter may turn into a string, or the body may move it.
        {"n = 0; for (i = 0; i < 5; i += 2) n += 1; show_debug_message(n); show_debug_message(i)", "3|6"},
        {"n = 0; for (i = 10; i >= 0; i -= 5) { n += i; if i == 5 i = -1 } show_debug_message(n)", "15"},
        {"for (i = 0; i < 3; i += 1) { if i == 1 { i = \"x\"; break } } show_debug_message(i)", "x"},
        {"n = 0; for (i = 0; i != 4; i += 1) { n += 1; if n > 10 break; } show_debug_message(n)", "4"},
    };
    for (const Case& c : cases) EXPECT_EQ(Out(c.code), c.expect) << c.code;
    const Case errors[] = {
        {"z = 0; a = 1; b = a mod z", "Modulo by 0."},
        {"z = 0; a = 1; a /= z", "Division by 0."},
        {"for (i = 0; i < 3; i += 1) i = \"x\"", "Wrong type of arguments to +."},
        {"for (i = \"x\"; i < 3; i += 1) {}", "Cannot compare arguments."},
        {"s = \"a\"; b = s < 1", "Cannot compare arguments."},
        {"i = \"1\"; a[i] = 0", "Wrong type of array index"},
        {"i = 3; a[i] = 0; t = 0; t += a[i + 1]", "Unknown variable a or array index out of bounds"},
        {"a[1] = \"s\"; t = 0; t += a[1]", "Wrong type of arguments to +."},
    };
    ExpectMessages(errors);
}

// Code nested deeper than the stack allows, and scripts calling themselves without end, end with
// an error instead of a crash.
TEST_F(Language, DeepCodeAndEndlessRecursionEndWithAnError) {
    auto ends_with = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    const std::string deep[] = {
        "x = " + std::string(200000, '(') + "1" + std::string(200000, ')'),
        "x = " + std::string(200000, '-') + "1",
        std::string(100000, '{') + std::string(100000, '}'),
    };
    for (const std::string& code : deep) {
        EXPECT_TRUE(ends_with(Err(code), "Code is nested too deeply.")) << code.substr(0, 20);
    }
    std::string chain = "x = 1";
    for (int k = 0; k < 6000; ++k) chain += "+x";
    EXPECT_TRUE(ends_with(Err(chain), "Code is nested too deeply."));
    chain.resize(4 + 2 * 1000 + 1);  // a long chain within the limit runs
    EXPECT_EQ(Out("x = 1; y = " + chain.substr(4) + "; show_debug_message(y)"), "1001");
    AddScript("loop", "return loop(argument0 + 1)");
    const std::string e = Err("x = loop(0)");
    EXPECT_TRUE(ends_with(e, "Stack overflow: calls are nested too deeply.")) << e.substr(0, 200);
}

// The parser's edges: an unclosed string takes in the three blanks after the code; owners and
// indices in every combination; a plain name's owner counts as one level below it for the depth
// limit (a chain of 4997 additions is the deepest that compiles).
TEST_F(Language, ParserEdges) {
    const Case cases[] = {
        {"show_debug_message(\"[\" + execute_string(\"return 'ab\") + \"]\")", "[ab   ]"},
        {"a[1,2] = 5; self.b[3] = a[1,2] + 1; global.c = self.b[3]; var l; l[2] = 7; l = 3; other.q = 2;"
         "show_debug_message(string(global.c) + string(l) + string(l[2]) + string(other.q))",
         "6372"},
        {"z[] = 3; show_debug_message(string(z[]) + string(z[0]))", "33"},
    };
    for (const Case& c : cases) EXPECT_EQ(Out(c.code), c.expect) << c.code;
    auto chain = [](int additions) {
        std::string code = "x = 0; y = 1";
        for (int k = 0; k < additions; ++k) code += "+x";
        return code + "; show_debug_message(string(y))";
    };
    EXPECT_EQ(Out(chain(4997)), "1");
    const std::string e = Err(chain(4998));
    EXPECT_EQ(e.substr(e.rfind(": ") + 2), "Code is nested too deeply.");
}

// Every call starts with its unused argument slots at 0, whatever earlier calls wrote into theirs.
TEST_F(Language, ArgumentSlotsStartClearForEachCall) {
    game.script.opts.argerrors = false;
    AddScript("w5", "argument5 = 9; argument[7] = \"s\"; return 0");
    AddScript("r5", "return string(argument5) + string(argument7)");
    AddScript("outer", "argument3 = 4; w5(); x = inner(1); return argument3 + x");
    AddScript("inner", "argument3 = 8; return argument3 + argument0");
    EXPECT_EQ(Out("w5(); show_debug_message(r5()); w5(1, 2); show_debug_message(r5(1, 2))"), "00|00");
    EXPECT_EQ(Out("show_debug_message(outer()); show_debug_message(r5(outer()))"), "13|00");
}

// How code runs: on the bytecode machine, on the tree with its shortcuts, or on the tree's general
// routines alone (the reference).
enum class Engine { kMachine, kTree, kReference };

// Runs hand back what they took: argument windows, registers and with states, also when code
// ends with an error or exit in the middle of a with, a loop or a call.
TEST_F(Language, RunsGiveBackTheirState) {
    AddScript("deep", "with (self) { repeat (2) { if argument0 > 0 return deep(argument0 - 1); exit } }");
    Out("repeat (20) { x = string(1) + string(deep(5)); }");
    Err("with (self) repeat (3) x = string(deep(3)) + undefined_thing");
    const ScriptRuntime& rt = game.script;
    EXPECT_EQ(rt.arg_depth, 0u);
    EXPECT_LE(rt.arg_stack.size(), 8u);
    ASSERT_TRUE(rt.vm_stack);
    EXPECT_EQ(rt.vm_stack->block, 0u);
    EXPECT_EQ(rt.vm_stack->top, 0u);
    EXPECT_EQ(rt.vm_stack->with_top, 0u);
}

// Runs `code` in a fresh game with the given scripts on the given engine: what it printed, the
// errors it showed and its status.
std::string RunFresh(const std::vector<std::pair<std::string, std::string>>& scripts, const std::string& code,
                     Engine engine) {
    Game g;
    RecordingHost host;
    std::string out;
    g.script.error_host = &host;
    g.onDebugMessage = [&out](std::string_view m) { out += std::string(m) + "|"; };
    Script_Init(g);
    g.script.shortcuts = engine != Engine::kReference;
    g.script.use_vm = engine == Engine::kMachine;
    for (const auto& [name, text] : scripts) {
        CScript s;
        s.exists = true;
        s.name = name;
        s.s_text = text;
        g.script.scripts.push_back(std::move(s));
    }
    EXPECT_TRUE(Script_CompileAll(g));
    ::testing::internal::CaptureStdout();
    const int status = Script_RunProgram(g, code, false, {});
    ::testing::internal::GetCapturedStdout();
    for (const std::string& e : host.messages) out += "#" + e;
    return out + "=" + std::to_string(status);
}

// How deep a script calling itself without end got on an engine before it stopped (each level
// names the script on the message), and the message without those names.
std::pair<size_t, std::string> DeepestCall(Engine engine) {
    Game g;
    RecordingHost host;
    g.script.error_host = &host;
    Script_Init(g);
    g.script.use_vm = engine == Engine::kMachine;
    CScript s;
    s.exists = true;
    s.name = "deep";
    s.s_text = "return 1 + deep(argument0 + 1)";
    g.script.scripts.push_back(std::move(s));
    EXPECT_TRUE(Script_CompileAll(g));
    Script_RunProgram(g, "x = deep(1)", false, {});
    if (host.messages.size() != 1) return {0, "<not one error>"};
    std::string m = host.messages[0];
    const std::string level = "In script deep:\r";
    size_t depth = 0;
    for (size_t at = m.find(level); at != std::string::npos; at = m.find(level)) {
        m.erase(at, level.size());
        ++depth;
    }
    return {depth, m};
}

// Recursion goes at least as deep on the machine as on the tree (the machine goes on to a large
// stack of its own when the thread's runs low), and recursion without end stops both with the
// same message, never a crash.
TEST(Recursion, TheMachineReachesTheTreesDepth) {
    const auto [tree_depth, tree_message] = DeepestCall(Engine::kTree);
    const auto [vm_depth, vm_message] = DeepestCall(Engine::kMachine);
    EXPECT_GE(tree_depth, 1000u);
    EXPECT_GE(vm_depth, tree_depth);
    EXPECT_EQ(vm_message,
              "ERROR in\r\naction number 1\r\nof Create Event\r\nfor object <undefined>:\r\n\r\n"
              "Error in code at line 1:\r   return 1 + deep(argument0 + 1)\r             ^\r"
              "at position 12: Stack overflow: calls are nested too deeply.");
    EXPECT_EQ(vm_message, tree_message);
}

// One piece of code holds at most 16 MB: a longer one fails at once with its own message, which
// does not quote the text.
TEST(CodeLimit, LongerCodeFailsWithItsMessage) {
    Game g;
    RecordingHost host;
    g.script.error_host = &host;
    Script_Init(g);
    std::string text(size_t{16} << 20, ' ');
    text.replace(0, 5, "x = 1");
    CCode fits(text, false);
    EXPECT_TRUE(fits.Compile(g));
    text += ' ';
    CCode over(text, false);
    EXPECT_FALSE(over.Compile(g));
    EXPECT_EQ(g.script.errmsg, "Code is too long: one piece of code holds at most 16 MB.");
}

// Every shortcut gives what the general routines give: output, errors and their positions.
TEST(Shortcuts, AgreeWithTheGeneralRoutines) {
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"fib", "if argument0 < 2 return argument0; return fib(argument0 - 1) + fib(argument0 - 2)"},
        {"bump", "v += 1; return argument0"},
        {"declare", "globalvar gx; gx = 10; return 0"},
        {"slots", "argument1 = 5; argument[3] = \"s\"; return argument0 + argument1 * argument1"},
        {"last", "x = 4; show_debug_message(\"in\")"},
        {"none", "x = 4; exit"},
        {"init", "for (i = 5; 0; return 9) {} for (q = 0; q < 1; return 8) {}"},
        {"cell", "return b[i, j] * 10 + b[j, i]"},
    };
    const char* programs[] = {
        "s = 0; for (i = 0; i < 200; i += 1) { s += i * 2 - i div 3 + i mod 7; } show_debug_message(s)",
        "t = 0; repeat (3) { for (i = 0; i < 50; i += 1) a[i] = i; for (i = 0; i < 50; i += 1) t += a[i]; } "
        "show_debug_message(t)",
        "t = 0; for (i = 0; i < 9; i += 1) for (j = 0; j <= 9; j += 2) { b[i, j] = i + j; t += b[i, j] * b[i, j]; } "
        "show_debug_message(t); show_debug_message(b[8, 8])",
        "show_debug_message(fib(12)); show_debug_message(slots(2, 3)); show_debug_message(slots(1, 1, 1, 1))",
        "v = 1; show_debug_message(v + bump(2)); show_debug_message(bump(3) + v); show_debug_message(v * v - v / 4)",
        "gx = 1; s = 0; for (i = 0; i < 3; i += 1) { s += gx; declare(); } show_debug_message(s + self.gx)",
        "n = 0; for (i = 10; i >= 0; i -= 3) { n += i; if i == 4 i = \"x\"; } show_debug_message(n)",
        "n = 0; for (i = 0; i != 7; i += 1) { if i == 3 continue; n += i; if n > 9 break; } show_debug_message(n)",
        "var l, m; l = 2; m = l * 3; l += m; show_debug_message(l mod m); show_debug_message(l <= m)",
        "s = \"a\"; s += \"b\"; t = s; t += s; show_debug_message(t + string(t == \"abab\") + string(t < s))",
        "a[2] = 1; i = 5; x = a[i]",
        "i = \"1\"; a[i] = 0",
        "z = 0; a = 1; a /= z",
        "z = 0; q = 5 mod z",
        "s = \"a\"; s -= 1",
        "for (i = \"x\"; i < 3; i += 1) {}",
        "x = 1; y = 2; show_debug_message((x < y) + (x > y) * 2 + (x == 1) * 4 + (y != 2) * 8 + (x >= 1 && y <= 1) * 16)",
        "a = 0.1 + 0.2; show_debug_message(a == 0.3); show_debug_message(7.5 div 2 + -7.5 mod 2)",
        "with (self) { p = 4; p *= p } show_debug_message(p); k = 0; while (k < 4) k += 1; do k -= 3 until k < 0; "
        "show_debug_message(k)",
        "switch (3) { case 1 + 2: r = \"three\"; case 4: r += \"!\"; break; default: r = 0 } show_debug_message(r)",
        "t = 0; repeat 4 { t += 1; if t == 2 exit; } show_debug_message(t)",
        "x = yy + 1",
        "a[0] = 5; show_debug_message(a + a[0] + self.a[0] + a[argument0])",
        // Locals: slots, arrays of locals, reads before any assignment, locals reached by a
        // computed owner.
        "var l; l += 1",
        "var l; l = l",
        "var l, m; m[3] = 2; l = m[3] + m; show_debug_message(l); show_debug_message(local.l)",
        "var l; o = -7; o.l = 4; show_debug_message(l); l *= \"s\"",
        "var l; l = \"ab\"; l += l; l = 3 * l; show_debug_message(l); l -= 1",
        "var l; for (l = 0; l < 5; l += 1) {} show_debug_message(l); l /= 0",
        // Results of scripts without a return: their last assignment or call.
        "show_debug_message(last()); show_debug_message(none()); show_debug_message(init())",
        // Control flow: break and continue in switch, with and repeat; break at top level.
        "n = 0; for (i = 0; i < 6; i += 1) { switch (i mod 3) { case 0: continue; case 1: n += 10; break; "
        "default: n += 1 } n += 100 } show_debug_message(n)",
        "n = 0; repeat (5) { n += 1; with (self) { if n > 2 break; n += 10; continue; n = -1 } } show_debug_message(n)",
        "n = 0; with (noone) n = 5; with (other) n += 1; show_debug_message(n); break; show_debug_message(2)",
        "n = 0; while (1) { n += 1; if n >= 3 break; } do { n -= 1; continue; } until n <= 0 show_debug_message(n)",
        "switch \"b\" { case \"a\": x = 1; case \"b\": show_debug_message(\"b\"); default: show_debug_message(\"d\") }",
        "switch 2 { default: show_debug_message(\"d\"); case nothing: show_debug_message(\"c\") }",
        "switch 1 { case 0: x = 0; case 2 - 1: show_debug_message(\"one\"); case yy: break }",
        "k = 0; switch (k) { case 0.0000000000001: show_debug_message(1); break; case 0: show_debug_message(0) }",
        "for (break; i < 3; i += 1) {} show_debug_message(\"after\")",
        "repeat (\"3\") {}",
        "repeat (2.5) show_debug_message(\"r\")",
        "while (\"x\") {}",
        "do {} until (\"x\")",
        "if (\"x\") {}",
        "with (\"x\") {}",
        "with (-7) {}",
        "with (global) {}",
        "case 3: x = 1",
        "default: x = 1",
        // Owners, globals, other variables, declared globals, arrays through owners.
        "global.g = 3; globalvar g; g += 1; show_debug_message(global.g); self.v = 2; show_debug_message(other.v)",
        "(-1).w[2] = 7; show_debug_message(w[2]); o = \"s\"; o.w = 1",
        "a[1, 2] = 3; show_debug_message(a[1, 2]); show_debug_message(a[1, 3])",
        "a[0] = 1; show_debug_message(a[-1])",
        "a[32000] = 1",
        "a[\"s\", 1] = 1",
        "a[1, \"s\"] = 1",
        "a[1, 2] = 1; x = a[2, 1]",
        "x = (3).y",
        "noone.x = 1",
        // Operators: strings, mixed kinds, tolerance, bit operators, unary, every error text.
        "show_debug_message(3 * \"ab\" + \"|\" + string(\"a\" < \"b\") + string(1 == 1 + 1e-14))",
        "show_debug_message((5 | 2) + (6 & 3) + (6 ^ 3) + (1 << 4) + (256 >> 2) + ~1 + !0 + -(2) + (1 ^^ 0))",
        "x = \"a\" * 2",
        "x = 1 + \"a\"",
        "x = \"a\" < 1",
        "x = -\"a\"",
        "x = 1 && \"a\"",
        "s = \"a\"; s |= 1",
        "x = 7; x |= 8; x &= 12; x ^= 5; show_debug_message(x); x = 1 div 0",
        "x = 5; x /= 0",
        "x = argument[2] + argument2; argument[17] = 1",
        "globalvar a1, a2; a1 = 1; a2 = a1 * 2; show_debug_message(a2)",
        "x = fib(\"a\")",
        "x = slots(1, 2, 3, 4, 5)",
        // Operands read by the operator that uses them: unset, strings, the tolerance.
        "var l; s = l mod 3",
        "var l; a[l] = 1",
        "var l; x = a[l]",
        "x = a[uu]",
        "a[0] = 1; a[3] = 2; var l; l = 3; show_debug_message(a[l] + a[argument0]); l = \"s\"; x = a[l]",
        "b[1, uu] = 2",
        "var l; l = -1; b[2, l] = 2",
        "i = 2; j = \"s\"; x = b[i, j]",
        "t = uu * 2",
        "var l; if (l < 3) x = 1",
        "s = \"a\"; t = s - 1",
        "s = \"a\"; if (s < 1) {}",
        "var l; l = \"ab\"; show_debug_message(l + \"c\"); show_debug_message(l * 2)",
        "i = 3; show_debug_message(i == 3.00000000000001); show_debug_message(i - 1 > 2); if (i >= 3) "
        "show_debug_message(i div 2)",
        // Strings grown in place only where nobody else holds them; the result of the code too.
        "s = \"a\"; t = s; s += \"b\"; var l, m; l = \"x\"; m = l; l += \"y\"; l += \"z\"; s += s; "
        "show_debug_message(t + \"|\" + s + \"|\" + m + \"|\" + l)",
        "arr[3] = \"k\"; w = arr[3]; w += \"j\"; show_debug_message(arr[3] + w); w += 1",
        "global.h = \"s\"; global.h += \"t\"; global.g = 1; global.g += 2; show_debug_message(global.h + "
        "string(global.g)); global.g += \"x\"",
        // Counting loops up to a variable: changed, not real, unset, the counter itself.
        "n = 5; c = 0; for (i = 0; i < n; i += 1) { c += 1; if (i == 2) n = 3.5; } show_debug_message(c + i); "
        "var m, k; m = 4; for (k = 0; k <= m; k += 2) c += k; show_debug_message(c); "
        "for (j = 0; j < j + 1 && j < 3; j += 1) {} show_debug_message(j); n = \"s\"; for (i = 0; i < n; i += 1) {}",
        "for (i = 0; i < nn; i += 1) {}",
        "n = 0; for (i = 0; i < 2.5; i += 1) n += 1; for (i = 3; i > -0.5; i -= 0.5) n += 1; var k; "
        "for (k = 0; k <= 0.00000000000001; k += 0.000000000000001) n += 1; "
        "show_debug_message(string(n) + \"|\" + string(i) + \"|\" + string(k)); "
        "for (i = 0; i < 3; i += 1) if (i == 1) i = \"s\"",
        // Counting loops up to a variable with a constant added or taken away.
        "n = 4; c = 0; for (i = 0; i < n - 1; i += 1) { c += 1; if (i == 1) n = 2.5; } show_debug_message(c + i); "
        "var m, k; m = 3; for (k = 6; k >= m + -1; k -= 2) c += k; show_debug_message(c); "
        "for (j = 0; j <= j - 1 + 3; j += 1) if (j > 4) break; show_debug_message(j); n = \"s\"; "
        "for (i = 0; i < n - 1; i += 1) {}",
        "var m; m = 2; for (i = 0; i < m + 0.00000000000001; i += 1) {} show_debug_message(i); "
        "for (i = 0; i != m - 0; i += 0.5) {} show_debug_message(i); var u; for (i = 0; i < u + 1; i += 1) {}",
        // Array stores reading their value, 2-D indices read by one instruction, and their errors.
        "var p, q; p = 2; q = 3; g[p, q] = 7; g[q, p] = p; g[1, 1] = argument0; g[0, 1] = 2.5; "
        "show_debug_message(g[p, q] + g[q, p] + g[1, 1] + g[0, 1] + g[2, argument0])",
        "var u; k = 1; x = g[k, u]",
        "k = \"a\"; x = g[1, k]",
        "k = -1; j = 0; x = g[j, k]",
        "k = \"a\"; x = g[k, 1]",
        "x = g[uu, 1]",
        "var l; x = g[l, 0]",
        "g = 5; g[2, 1] = 3; var l; l = 2; show_debug_message(g[0, 0] + g[l, 1]); x = g[l, 2]",
        "g[2, 1] = 3; k = 0; show_debug_message(g[k, k]); k = 1; x = g[k, k]",
        // A computed first index with a plain second one, and their errors in order.
        "var p, q; p = 1; q = 2; g[p + 1, q - 1] = 4; g[p * 2, p] = g[p + 1, q - 1] + 1; "
        "show_debug_message(g[p + 1, p] + g[2, 1] + g[p + p, argument0 + 1]); x = g[p - 2, uu]",
        "var q; x = g[\"a\" + \"b\", q]",
        "var q; g[1, 0] = 0; x = g[0 + 1, q]",
        "k = 1; g[1, 1] = 5; x = g[k + 0.4, k + 0.4]; show_debug_message(x); x = g[k * 2, k]",
        "var p; p = 1; g[p + 1, 2] = \"s\"; g[3, 0] = 1; g[p, 0] = 2; show_debug_message(g[p + 1, 2] + "
        "string(g[p * 3, 0] + g[p, 0])); g[p + 5, 1] = 4; show_debug_message(g[6, 0] + g[6, 1]); x = g[p + 2, 5]",
        "var p; p = 1; x = g[p + 9, 0]",
        "var u; a[1] = u",
        "a[2] = zz",
        // Both indices variables of self or both locals, read in one go: the edges of rounding
        // into range, strings as elements, missing rows and elements, and their errors.
        "i = -0.5; j = 2.5; b[i, j] = 7; var p, q; p = 31999.49; q = 0.5; b[p, q] = \"s\"; "
        "show_debug_message(string(b[0, 2]) + b[p, q] + b[31999, 0]); show_debug_message(b[i, j] * 2)",
        "i = 31999.5; j = 0; b[i, j] = 1",
        "var p, q; p = 0; q = -0.51; x = b[p, q]",
        "i = 1; j = \"2\"; x = b[i, j]",
        "var p, q; p = 1; x = b[p, q]",
        "i = 1; x = b[i, jj]",
        "b[2, 2] = 1; i = 1; j = 1; x = b[i, j]",
        "b[2, 2] = 1; var p, q; p = 2; q = 3; x = b[p, q]",
        "i = 1; j = 1; x = b[i, j]",
        // Declared globals: an index or the array itself becomes the global one.
        "globalvar gi; gi = 1; j = 2; b[gi, j] = 5; show_debug_message(b[gi, j] + b[1, 2]); globalvar b; "
        "show_debug_message(self.b[1, 2]); x = b[gi, j]",
        "i = 1; j = 2; b[i, j] = 3; globalvar j; j = 0; show_debug_message(b[i, j] + self.j); x = b[j, i]",
        "var l; l[1, 1] = 2; var p; p = 1; i = 1; show_debug_message(l[i, p] + l[p, p]); x = l[i, i + 1]",
        // Indices past every integer, infinite or not a number; the same array read with the same
        // names on self and then on global, where the names sit elsewhere in the list.
        "b[0, 0] = 1; i = 0; j = 10; repeat (5) j *= j; x = b[i, j]",
        "var p, q; p = 10; repeat (9) p *= p; q = 0; b[q, q] = 1; x = b[q, -p]",
        "i = 10; repeat (9) i *= i; i -= i; j = 0; b[j, j] = 2; x = b[j, i]",
        "j = 1; i = 2; b[2, 1] = 5; b[1, 2] = 6; with (global) { zz = 0; b[0, 2] = 7; j = 2; i = 0; } "
        "show_debug_message(cell()); with (global) show_debug_message(cell()); show_debug_message(cell()); "
        "with (global) j = \"s\"; with (global) x = cell()",
        // Counting loops with a constant limit on a counter declared global while they run, or
        // turned into a string.
        "n = 0; for (gx = 0; gx < 5; gx += 1) { n += 1; if n == 2 declare(); } show_debug_message(n); "
        "show_debug_message(self.gx); var k; for (k = 0; k < 3; k += 1) if k == 1 k = \"s\"",
        // Built-in calls: results pushed, kept as the result, dropped; nested.
        "x = max(abs(-3), min(2, 7)) + string_length(string(12)); show_debug_message(x); abs(1); "
        "show_debug_message(string_length(\"ab\" + string(max(1, 2))))",
    };
    for (const char* p : programs) {
        const std::string reference = RunFresh(scripts, p, Engine::kReference);
        EXPECT_EQ(RunFresh(scripts, p, Engine::kTree), reference) << p;
        EXPECT_EQ(RunFresh(scripts, p, Engine::kMachine), reference) << p;
    }
}

// argument[i] takes any i outside 0 .. 15 as slot 0, a negative one too, for reading and writing
// and on every engine; every other array still refuses a negative index.
TEST(ArgumentArray, IndicesOutsideTheSlotsAreSlotZeroOnEveryEngine) {
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"neg", "argument[-1] = argument1; return argument0"},
        {"wide", "argument[16] = 5; i = -2.7; return string(argument[i]) + string(argument[-1])"},
        {"none", "return argument[-1]"},
    };
    struct Expected {
        const char* code;
        const char* output;  // everything printed and shown, then "=" and the status
    };
    const Expected cases[] = {
        {"show_debug_message(neg(1, 7))", "7|=0"},
        {"show_debug_message(wide(1))", "55|=0"},
        // Under the argument check a negative index is never beyond the supplied arguments.
        {"show_debug_message(none())", "0|=0"},
        {"i = -1; argument[i] = \"s\"; show_debug_message(argument[i] + argument0)", "ss|=0"},
        {"self.argument[-1] = 9; show_debug_message(argument0)", "9|=0"},
    };
    for (const Engine engine : {Engine::kMachine, Engine::kTree, Engine::kReference}) {
        for (const Expected& c : cases) {
            EXPECT_EQ(RunFresh(scripts, c.code, engine), c.output) << c.code << " on engine " << int(engine);
        }
        for (const char* code : {"a[-1] = 0", "a[0] = 1; x = a[-1]", "global.argument[-1] = 0",
                                 "g = global; g.argument[-1] = 0", "x = argument[0, -1]"}) {
            const std::string out = RunFresh(scripts, code, engine);
            EXPECT_NE(out.find("Negative array index"), std::string::npos)
                << code << " on engine " << int(engine);
        }
    }
}

// Programs from the machine's differential fuzzer (scripts/fuzz-vm.py), kept as seeds: kinds
// mixed on purpose, locals, with over nobody and global, switch labels that are calls.
TEST(Machine, AgreesWithTheReferenceOnGeneratedPrograms) {
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"scr0",
         "show_debug_message(1); globalvar gv; gv = string_length(100000); var k1; for (k1 = 3; k1 > 0; k1 -= 1) "
         "{ a = \"12\"; } if ((string_length(-1) mod (arr[2] = 100000))) global.gv = gv; else if ((+l1 || "
         "(global.a <= 3.7))) k2 = 0; while (k2 < 2) { k2 += 1; { c &= ((+gv >> \"a\") ^^ arr[global.b]); } }"},
    };
    const char* programs[] = {
        "var l1, l2; a = -1; b = 2; s = \"12\"; l2 = 0.00000000000001; tab[0] = -0.5; tab[1] = -0.5; tab[2] = "
        "32000; for (k1 = 0; k1 != 3; k1 += 1) { show_debug_message(is_string(l2)); continue; } repeat (2) { { "
        "switch (gv) { case floor(3.7):  l1 = (l1 > gv); case min(\"a\", 100000):  tab[global.b] |= (l1 | "
        "0.00000000000001); break; case ((-1).s ^ 1):  arr[4] ^= (100000 > tab[b]); } } } c *= gv;",
        "var l1, l2; a = 100000; s = 3.7; l1 = \"12\"; l2 = 0.00000000000001; arr[0] = -0.5; arr[1] = \"12\"; "
        "arr[2] = 1; arr[3] = 100000; arr[4] = -0.5; tab[0] = \"a\"; tab[1] = \"12\"; show_debug_message(32000); "
        "show_debug_message((max(0, 0.5) ^^ 100000)); if (0.00000000000001) show_debug_message(abs(s)); "
        "show_debug_message(32000); for (k1 = 0; k1 < 3; k1 += 1) { with (all) { var k2; for (k2 = 3; k2 > 0; "
        "k2 -= 1) { l1 = (tab[4, 32000] / (100000 && (argument0 ^ 32000))); } } k3 = 0; do { k3 += 1; { with "
        "(global) { a ^= 0.5; other.b -= (l1 <= 1); tab[0, 2] |= 2; } with (all) { b = 0; } } } until (k3 >= 2) }",
        "scr0(); show_debug_message(gv); x = scr0(1)",
        "var l; l = 1; for (l = 5; l > 0; l -= 2) { s = string(l) + s; } show_debug_message(s); l -= 1; "
        "show_debug_message(l); l -= \"x\"",
    };
    for (const char* p : programs) {
        EXPECT_EQ(RunFresh(scripts, p, Engine::kMachine), RunFresh(scripts, p, Engine::kReference)) << p;
    }
}

// The machine frees a long program's tree statement by statement as it compiles it (folded
// nodes, strings, nested blocks and labels among them): the program still runs as written, and a
// node read after it was freed would fail under the address sanitizer.
TEST(Machine, RunsALongProgramWhoseTreeIsFreedAsItCompiles) {
    std::string p = "var l; l = 0; s = \"\"; n = 0; m = 0; g = 0;\n";
    for (int k = 0; k < 600; ++k) {
        const std::string K = std::to_string(k);
        p += "a[" + K + " mod 5] = " + K + " * 2 + 1; s += \"x\"; l += 1; with (self) g += 1;\n";
        p += "if (" + K + " mod 2 == 0) { n += (1 + 2) * 1; } else { n -= 1; }\n";
        p += "switch (" + K + " mod 3) { case 0: m += 1; break; default: m += 2; }\n";
    }
    p += "show_debug_message(string(l) + \" \" + string(n) + \" \" + string(g) + \" \" + string(m) + \" \" + "
         "string(string_length(s)) + \" \" + string(a[4]))";
    // One statement of thousands of nodes takes chunks of its own, freed before the next.
    p += "; big = 0";
    for (int k = 0; k < 3000; ++k) p += " + 1";
    p += "; show_debug_message(big)";
    for (const std::string& code : {p, "{" + p + "}"}) {
        EXPECT_EQ(RunFresh({}, code, Engine::kMachine), "600 600 600 1000 600 1199|3000|=0");
        EXPECT_EQ(RunFresh({}, code, Engine::kReference), "600 600 600 1000 600 1199|3000|=0");
    }
}

// Which locals get slots depends on the whole program, but the machine compiles it statement by
// statement: it guesses them from the symbols and compiles again when the statements say
// otherwise. Either way the slots are those the whole program allows, and it runs as written.
TEST(Machine, GivesLocalsTheSlotsTheWholeProgramAllows) {
    const Case cases[] = {
        {"var l, m; m = 2; l = m + 1; show_debug_message(l * m)", "l m"},
        {"l = 1; var l; l = 2; show_debug_message(l)", "l"},
        {"var l, unused; l = 5; show_debug_message(l)", "l"},
        {"var l; l = 1; (1 + 1).x = 3; show_debug_message(l)", "l"},
        {"var l; l = 2; local.l[1] = 3; show_debug_message(l)", ""},
        {"var l; l = 3; l[1] = 4; show_debug_message(l)", ""},
        {"var l; l = 4; k = self; k.v = l; show_debug_message(k.v)", ""},
    };
    for (const Case& c : cases) {
        Game g;
        Script_Init(g);
        CCode code(c.code, false);
        ASSERT_TRUE(code.Compile(g)) << c.code << "\n" << g.script.errmsg;
        std::string locals;
        for (int32_t ind : code.i_vm->local_names)
            locals += (locals.empty() ? "" : " ") + g.script.VarName_Name(ind);
        EXPECT_EQ(locals, c.expect) << c.code;
        EXPECT_EQ(RunFresh({}, c.code, Engine::kMachine), RunFresh({}, c.code, Engine::kReference)) << c.code;
    }
}

TEST_F(Language, UninitialisedAsZeroAndErrorVariables) {
    game.script.opts.uninitzero = true;
    EXPECT_EQ(Out("show_debug_message(nothing + 1); show_debug_message(variable_local_exists(\"zz\"))"),
              "1|1");
    game.script.opts.uninitzero = false;
    Outcome r = Exec("x = yy; show_debug_message(1)");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Out("show_debug_message(error_occurred); error_last = \"\"; show_debug_message(error_last)"),
              "0|");
}

}  // namespace
}  // namespace brindle
