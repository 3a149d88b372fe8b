// The external_ functions: native library functions bound and called by game code, and
// get_function_address.
#include <array>
#include <string>

#include "extensions/extensions.h"
#include "game/game.h"
#include "script/errors.h"
#include "script/lib/args.h"
#include "platform/trace.h"

namespace brindle {

namespace {

// Messages for Error_ShowAction; a handler that fails with one of them leaves its result at -1.
constexpr const char* kMsgWrongDefine = "Wrong number of arguments to external_define()";
constexpr const char* kMsgTooMany = "DLL functions can have at most 16 arguments";
constexpr const char* kMsgNoStrings = "DLL functions with more than 4 arguments cannot have string arguments";
constexpr const char* kMsgDefineFailed = "Error defining an external function.";

// Each handler here calls this first, so in secure mode nothing is defined, called or freed.
bool Refused(CallContext& ctx) {
    if (!ctx.game.secureMode) return false;
    Error_ShowAction(ctx, kMsgSecureDlls, false);
    return true;
}

// A type of 1 means string and anything else means real, after rounding half to even: 1.4 reads as
// string, while 1.5 rounds to 2 and reads as real.
int32_t TypeOf(const RValue& v) {
    return Arg_Int(v) == 1 ? kExternalArgString : 0;
}

// No package folder is given, so the game folder, every package folder and then the user folder
// are searched. The result is the new id, or -1 after a message box.
void Define(CallContext& ctx, const RValue& dll, const RValue& name, int32_t calltype, const RValue& restype,
            const std::array<int32_t, 17>& types, int32_t argnumb, RValue& result) {
    const int32_t id = Extensions_Of(ctx.game).natives.Define(Arg_Str(dll), Arg_Str(name), calltype,
                                                              TypeOf(restype) == kExternalArgString, types, argnumb);
    if (id < 0) Error_ShowAction(ctx, kMsgDefineFailed, false);
    result.setReal(id);
}

void F_external_define(CallContext& ctx, int argc, Args args, RValue& result) {
    result.setReal(-1);
    if (Refused(ctx)) return;
    // The arguments are dll, name, calltype, restype, argnumb and then argnumb types, so argnumb 2
    // needs exactly 7 arguments. The equality also rules out a negative argnumb.
    const int64_t argnumb = argc >= 5 ? Arg_Int(args[4]) : -1;
    if (argc < 5 || argnumb + 5 != argc) return Error_ShowAction(ctx, kMsgWrongDefine, false);
    if (argnumb > kExternalMaxArgs) return Error_ShowAction(ctx, kMsgTooMany, false);
    std::array<int32_t, 17> types{};
    for (int32_t i = 0; i < argnumb; ++i) types[static_cast<size_t>(i)] = TypeOf(args[5 + i]);
    // One string type anywhere among five or more arguments refuses the whole definition.
    for (int32_t i = 0; argnumb > 4 && i < argnumb; ++i)
        if (types[static_cast<size_t>(i)] == kExternalArgString) return Error_ShowAction(ctx, kMsgNoStrings, false);
    Define(ctx, args[0], args[1], Arg_Int(args[2]) == 1 ? 1 : 0, args[3], types, static_cast<int32_t>(argnumb),
           result);
}

// external_define0 .. external_define4: (dll, name, argtype1 .. argtypeN, restype), cdecl.
template <int N>
void F_external_defineN(CallContext& ctx, int, Args args, RValue& result) {
    result.setReal(-1);
    if (Refused(ctx)) return;
    std::array<int32_t, 17> types{};
    for (int i = 0; i < N; ++i) types[static_cast<size_t>(i)] = TypeOf(args[2 + i]);
    // The types sit between the name and restype, so restype is args[2 + N], for example args[4]
    // for external_define2.
    Define(ctx, args[0], args[1], 0, args[2 + N], types, N, result);
}

// external_define5 .. external_define8: (dll, name, restype), cdecl, reals only.
template <int N>
void F_external_defineReals(CallContext& ctx, int, Args args, RValue& result) {
    result.setReal(-1);
    if (Refused(ctx)) return;
    // An all-zero types array declares every argument real.
    Define(ctx, args[0], args[1], 0, args[2], {}, N, result);
}

// Problems of a call are kept as the last error message and written to the trace log; the
// calling code goes on. Without any argument the id reads as 0 and the count as -1 (wrong).
void Call(CallContext& ctx, int argc, Args args, RValue& result) {
    if (Refused(ctx)) return;
    // The arguments after the id go to the library. The table checks their count, so
    // external_call3 passes 3 and needs an entry declared with 3 arguments or with any count.
    const int32_t id = Arg_Int32(args[0]);
    std::string error;
    Extensions_Of(ctx.game).natives.Call(id, argc - 1, args + 1, result, error);
    if (!error.empty()) {
        // The error is only stored and no box is shown. The result keeps the 0 that the table set.
        ctx.game.script.errmsg = error;
        Trace_Write("external_call: " + error);
    }
}

void F_external_free(CallContext& ctx, int, Args args, RValue&) {
    if (Refused(ctx)) return;
    // Names are compared to the stored key ignoring case. For a package's own library that key
    // includes the package folder, so a bare file name does not free it.
    Extensions_Of(ctx.game).natives.Free(Arg_Str(args[0]));
}

// The built-in index of the first function with the same handler: the same for every run of
// this program, and the same for two names of one handler.
void F_get_function_address(CallContext& ctx, int, Args args, RValue& result) {
    result.setReal(-1);
    const FunctionRegistry& reg = ctx.game.script.functions;
    const int32_t index = reg.FindBuiltIn(Arg_Str(args[0]));
    if (index < 0) return;
    const TRoutine routine = reg.At(index).f_routine;
    // The scan always ends by index itself. If handlers sit at indices 10 and 42, asking for the
    // name at 42 gives 10.
    for (int32_t i = 0; i <= index; ++i) {
        if (reg.At(i).f_routine == routine) {
            result.setReal(i);
            return;
        }
    }
}

// The entries with -1 read argc themselves. external_callN takes the id plus N arguments, hence N
// + 1.
constexpr FunctionDef kExternalFunctions[] = {
    {"external_define", F_external_define, -1},
    {"external_call", Call, -1},
    {"external_free", F_external_free, 1},
    {"external_define0", F_external_defineN<0>, 3},
    {"external_define1", F_external_defineN<1>, 4},
    {"external_define2", F_external_defineN<2>, 5},
    {"external_define3", F_external_defineN<3>, 6},
    {"external_define4", F_external_defineN<4>, 7},
    {"external_define5", F_external_defineReals<5>, 3},
    {"external_define6", F_external_defineReals<6>, 3},
    {"external_define7", F_external_defineReals<7>, 3},
    {"external_define8", F_external_defineReals<8>, 3},
    {"external_call0", Call, 1},
    {"external_call1", Call, 2},
    {"external_call2", Call, 3},
    {"external_call3", Call, 4},
    {"external_call4", Call, 5},
    {"external_call5", Call, 6},
    {"external_call6", Call, 7},
    {"external_call7", Call, 8},
    {"external_call8", Call, 9},
    {"get_function_address", F_get_function_address, 1},
};

}  // namespace

void Functions_RegisterExternal(FunctionRegistry& registry) {
    registry.AddTable(kExternalFunctions);
}

}  // namespace brindle
