// Messages and questions to the player: the message and question boxes, runtime errors raised by
// the game, and the two input requests. The boxes are the platform's own; headless, their text
// goes to standard error and the answer is the scripted one or the default.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "functions/args.h"
#include "runner/game.h"
#include "script/errors.h"
#include "script/functions.h"

namespace brindle {

namespace {

using Args = const RValue*;

// A text argument given as a real shows as a whole number when it is one, else with two decimals.
std::string ShownText(const RValue& v) {
    if (v.isString()) return v.str();
    if (v.val == static_cast<double>(static_cast<int64_t>(v.val))) return fmt::format("{}", static_cast<int64_t>(v.val));
    return fmt::format("{:.2f}", v.val);
}

// "#" starts a new line; "\#" shows "#".
std::string HashToNewline(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '#') {
            out += '#';
            ++i;
        } else if (s[i] == '#') {
            out += '\n';
        } else {
            out += s[i];
        }
    }
    return out;
}

bool Ask(Game& game, const std::string& text, bool yesNo) {
    Input_ClearAll(game.world.input);
    if (game.onAsk) return game.onAsk(text, yesNo);
    std::fprintf(stderr, "%s\n", text.c_str());
    return true;
}

void F_show_message(CallContext& ctx, int, Args args, RValue&) {
    if (ctx.game) Ask(*ctx.game, HashToNewline(ShownText(args[0])), false);
}

void F_show_question(CallContext& ctx, int, Args args, RValue& result) {
    if (ctx.game) result.setReal(Ask(*ctx.game, HashToNewline(ShownText(args[0])), true) ? 1 : 0);
}

void F_show_error(CallContext& ctx, int, Args args, RValue&) {
    Error_ShowAction(ctx, ShownText(args[0]), RValue_IsTrue(args[1]));
}

// No input box is offered: the prompt is shown on standard error and the default is the answer.
std::string Input(CallContext& ctx, const RValue& prompt, const std::string& def) {
    if (ctx.game) Input_ClearAll(ctx.game->world.input);
    std::fprintf(stderr, "%s [%s]\n", HashToNewline(ShownText(prompt)).c_str(), def.c_str());
    return def;
}

void F_get_integer(CallContext& ctx, int, Args args, RValue& result) {
    const int64_t def = Arg_Int(args[1]);
    const std::string text = Input(ctx, args[0], fmt::format("{}", def));
    size_t used = 0;
    int64_t value = def;
    try {
        value = std::stoll(text, &used);
        if (used != text.size()) value = def;
    } catch (const std::exception&) {
        value = def;
    }
    result.setReal(static_cast<double>(value));
}

void F_get_string(CallContext& ctx, int, Args args, RValue& result) {
    result.setString(Input(ctx, args[0], ShownText(args[1])));
}

constexpr FunctionDef kDialogFunctions[] = {
    {"show_message", F_show_message, 1},
    {"show_question", F_show_question, 1},
    {"show_error", F_show_error, 2},
    {"get_integer", F_get_integer, 2},
    {"get_string", F_get_string, 2},
};

}  // namespace

void Functions_RegisterDialogs(FunctionRegistry& registry) {
    registry.AddTable(kDialogFunctions);
}

}  // namespace brindle
