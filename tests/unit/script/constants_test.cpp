/*
 * Checks how names become constant values. Every Game starts with a built-in table of 331 entries,
 * from "self" to "OEM_CHARSET". A Game's lookup asks its resource names before that table, and
 * Constant_DefineAll adds a game's own definitions in order. It evaluates each value through a
 * hook, reports the first bad name or value through a message hook and stops there. FindReal wraps
 * Constant_Find; FakeResources and TestEvaluator supply the lookup and evaluation hooks.
 */
#include "script/constants.h"

#include <gtest/gtest.h>

#include <map>

#include "game/game.h"

namespace brindle {
namespace {

// Resource names for one test: (source, name) -> index.
class FakeResources : public ResourceNameLookup {
  public:
    // Keyed by source and name together, so one name can map to different indices in different
    // sources.
    std::map<std::pair<ConstantSource, std::string>, int32_t> names;
    int32_t FindName(ConstantSource source, std::string_view name) const override {
        auto it = names.find({source, std::string(name)});
        // -1 means not found; 0 is a valid index, as the c_red case shows.
        return it == names.end() ? -1 : it->second;
    }
};

// Failed checks are only recorded, and v.val is returned anyway, so the caller's comparison still
// runs and names the constant.
double FindReal(const Game& game, std::string_view name) {
    RValue v;
    EXPECT_TRUE(Constant_Find(game, name, v)) << name;
    EXPECT_TRUE(v.isReal()) << name;
    return v.val;
}

TEST(Constants, BuiltInsHaveTheirValues) {
    Game game;
    const struct {
        const char* name;
        double value;
    } cases[] = {{"self", -1},          {"local", -7},          {"pi", 3.141592653589793},
                 {"c_orange", 4235519}, {"c_silver", 12632256}, {"bm_zero", 1},
                 {"vk_enter", 13},      {"vk_return", 13},      {"vk_ralt", 165},
                 {"ev_user15", 25},     {"ev_step_end", 2},     {"fa_directory", 16},
                 {"cr_arrow", -2},      {"cr_arrrow", -2},      {"ef_snow", 11},
                 {"os_linux", 6},       {"input_type", 2},      {"OEM_CHARSET", 255}};
    for (const auto& c : cases) EXPECT_EQ(FindReal(game, c.name), c.value) << c.name;
    // The count and both ends pin the order of the built-in table, not just its contents.
    EXPECT_EQ(game.constants.Count(), 331u);
    EXPECT_EQ(game.constants.NameAt(0), "self");
    EXPECT_EQ(game.constants.NameAt(game.constants.Count() - 1), "OEM_CHARSET");
    RValue v;
    EXPECT_FALSE(Constant_Find(game, "C_RED", v));  // case-sensitive
    // The empty name is never a constant.
    EXPECT_FALSE(Constant_Find(game, "", v));
}

TEST(Constants, LaterDefinitionWins) {
    ConstantTable table;
    table.AddReal("x", 1);
    table.AddReal("y", 2);
    // Re-adding "x" appends a second entry instead of replacing: Find returns the later 3, yet
    // Count is 3, not 2.
    table.AddReal("x", 3);
    RValue v;
    ASSERT_TRUE(table.Find("x", v));
    EXPECT_EQ(v.val, 3);
    EXPECT_EQ(table.Count(), 3u);
}

// Every game's table shares the built-in constants: what one game defines, even over a built-in,
// belongs to that game alone and follows the built-ins in order.
TEST(Constants, GamesShareBuiltInsButNotTheirOwn) {
    Game first, second;
    first.constants.AddReal("pi", 3);
    first.constants.AddReal("mine", 7);
    RValue v;
    ASSERT_TRUE(first.constants.Find("pi", v));
    EXPECT_EQ(v.val, 3);
    ASSERT_TRUE(second.constants.Find("pi", v));
    EXPECT_EQ(v.val, 3.141592653589793);
    EXPECT_FALSE(second.constants.Find("mine", v));
    // 331 built-ins plus the two own entries; "pi" sits at 331 after the built-in "pi" at 330 -
    // 330 + ... the built-ins, and "mine" at 332.
    EXPECT_EQ(first.constants.Count(), 333u);
    EXPECT_EQ(second.constants.Count(), 331u);
    EXPECT_EQ(first.constants.NameAt(331), "pi");
    EXPECT_EQ(first.constants.ValueAt(332).val, 7);
    EXPECT_EQ(first.constants.NameAt(330), "OEM_CHARSET");
    // The copy keeps what the table held at that moment; a later AddReal on the original does not
    // reach it.
    const ConstantTable copy = first.constants;
    first.constants.AddReal("later", 1);
    EXPECT_FALSE(copy.Find("later", v));
    EXPECT_TRUE(copy.Find("mine", v));
}

TEST(Constants, ResourcesComeFirstInTheirOrder) {
    Game game;
    FakeResources res;
    res.names[{ConstantSource::Room, "pi"}] = 4;
    res.names[{ConstantSource::Trigger, "thing"}] = 9;
    // Both Trigger and Script know "thing"; the Script index 2 is the one expected.
    res.names[{ConstantSource::Script, "thing"}] = 2;
    res.names[{ConstantSource::Object, "c_red"}] = 0;
    game.resourceNames = &res;
    EXPECT_EQ(FindReal(game, "pi"), 4);     // a resource hides a built-in constant
    EXPECT_EQ(FindReal(game, "thing"), 2);  // scripts before trigger names
    EXPECT_EQ(FindReal(game, "c_red"), 0);  // index 0 is a valid resource
    // No resource named c_blue, so lookup falls through to the built-in value.
    EXPECT_EQ(FindReal(game, "c_blue"), 16711680);
}

TEST(Constants, NameValidity) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"a", true},   {"_", true},    {"_a1", true},  {"A_9z", true}, {"", false},
                 {"1a", false}, {"a-b", false}, {"a b", false}, {"é", false},   {"a.b", false}};
    // The rows allow ASCII letters, digits and underscores, with no digit first; "é", blanks,
    // dashes and dots fail.
    for (const auto& c : cases) EXPECT_EQ(Constant_NameValid(c.name), c.valid) << c.name;
}

// An evaluator good enough for these tests: numbers, names already defined, "NAME*2" and quoted
// strings joined with "+".
struct TestEvaluator {
    ConstantTable* table;
    bool operator()(std::string_view text, RValue& out) const {
        std::string t(text);
        // Takes the text between each pair of quotes and skips to the next opening quote: for "ab"
        // + "cd", quotes at 0 and 3 give ab, the next quote at 7 closes at 10 and gives cd, and no
        // quote after 10 ends the loop.
        if (t.size() >= 2 && t.front() == '"') {
            std::string joined;
            for (size_t i = 0; i < t.size();) {
                size_t close = t.find('"', i + 1);
                joined += t.substr(i + 1, close - i - 1);
                i = t.find('"', close + 1);
                if (i == std::string::npos) break;
            }
            out = RValue(joined);
            return true;
        }
        size_t star = t.find("*2");
        std::string base = star == std::string::npos ? t : t.substr(0, star);
        RValue v;
        // A defined name is tried before a number, so "base*2" doubles the value of base.
        if (table->Find(base, v)) {
            out = RValue(star == std::string::npos ? v.val : v.val * 2);
            return true;
        }
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        // strtod must consume the whole text; "nonsense" or an empty text makes the evaluation
        // fail.
        if (t.empty() || *end != '\0') return false;
        out = RValue(d);
        return true;
    }
};

TEST(Constants, GameConstantsAreDefinedInOrder) {
    Game game;
    std::vector<std::string> boxes;
    // The first hook evaluates a value text, the second receives error messages.
    ConstantHooks hooks{TestEvaluator{&game.constants}, [&](std::string_view m) { boxes.emplace_back(m); }};
    game.constantDefs = {
        {"c_red", "1"}, {"  base ", "21"}, {"twice", "base*2"}, {"joined", "\"ab\" + \"cd\""}};
    ASSERT_TRUE(Constant_DefineAll(game, hooks));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(FindReal(game, "c_red"), 1);  // overrides the built-in
    EXPECT_EQ(FindReal(game, "base"), 21);
    EXPECT_EQ(FindReal(game, "twice"), 42);
    RValue v;
    ASSERT_TRUE(Constant_Find(game, "joined", v));
    EXPECT_EQ(v.str(), "abcd");
}

// Messages carry two spaces after the name. A value that names a constant defined later fails,
// since definitions run in order. After a failure nothing more is added: "ok" stays, "never" is
// not reached.
TEST(Constants, BadConstantsStopWithTheirMessage) {
    const struct {
        std::vector<GameConstant> defs;
        const char* message;
        size_t added;
    } cases[] = {
        {{{"1a", "1"}}, "Constant name 1a  is not valid.", 0},
        {{{"a-b", "1"}}, "Constant name a-b  is not valid.", 0},
        {{{" ", "1"}}, "Constant name   is not valid.", 0},
        {{{"later", "early*2"}, {"early", "1"}}, "Value for constant later  is not valid.", 0},
        {{{"ok", "1"}, {"bad", "nonsense"}, {"never", "2"}}, "Value for constant bad  is not valid.", 1},
    };
    for (const auto& c : cases) {
        Game game;
        // Counting from the built-ins measures only what the game's own definitions added.
        size_t before = game.constants.Count();
        std::vector<std::string> boxes;
        ConstantHooks hooks{TestEvaluator{&game.constants},
                            [&](std::string_view m) { boxes.emplace_back(m); }};
        game.constantDefs = c.defs;
        EXPECT_FALSE(Constant_DefineAll(game, hooks)) << c.message;
        // Exactly one message, even where later definitions exist.
        ASSERT_EQ(boxes.size(), 1u) << c.message;
        EXPECT_EQ(boxes[0], c.message);
        EXPECT_EQ(game.constants.Count() - before, c.added) << c.message;
    }
}

}  // namespace
}  // namespace brindle
