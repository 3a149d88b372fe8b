// The included-file family: exporting and discarding the files a game carries.
#include "game/datafile.h"
#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

CDataFile* FindFile(CallContext& ctx, const RValue& name) {
    int32_t index = DataFile_Find(ctx.game.dataFiles, Arg_Str(name));
    // DataFile_Find gives a negative index when the name is not found, which becomes null; each
    // handler below then reports its own message.
    return index < 0 ? nullptr : &ctx.game.dataFiles[static_cast<size_t>(index)];
}

void F_export_include_file(CallContext& ctx, int, const RValue* args, RValue&) {
    CDataFile* file = FindFile(ctx, args[0]);
    if (file == nullptr) {
        Error_ShowAction(ctx, "Trying to export non-existing file.", false);
        return;
    }
    // Exports to wherever DataFile_EnvFor(ctx.game) directs, which secure mode allows, unlike the
    // location variant.
    file->Prepare(DataFile_EnvFor(ctx.game));
}

void F_export_include_file_location(CallContext& ctx, int, const RValue* args, RValue&) {
    CDataFile* file = FindFile(ctx, args[0]);
    if (file == nullptr) {
        Error_ShowAction(ctx, "Trying to export non-existing file.", false);
        return;
    }
    // This is checked after the lookup, so a missing file reports the missing-file message even in
    // secure mode.
    if (ctx.game.secureMode) {
        Error_ShowAction(ctx, "In secure mode you cannot export a file to a location.", false);
        return;
    }
    file->ExportIt(Arg_Str(args[1]));
}

void F_discard_include_file(CallContext& ctx, int, const RValue* args, RValue&) {
    CDataFile* file = FindFile(ctx, args[0]);
    if (file == nullptr) {
        Error_ShowAction(ctx, "Trying to discard non-existing file.", false);
        return;
    }
    // Discarding is not restricted by secure mode.
    file->Discard();
}

constexpr FunctionDef kIncludeFileFunctions[] = {
    {"export_include_file", F_export_include_file, 1},
    {"export_include_file_location", F_export_include_file_location, 2},
    {"discard_include_file", F_discard_include_file, 1},
};

}  // namespace

void Functions_RegisterIncludeFiles(FunctionRegistry& registry) {
    registry.AddTable(kIncludeFileFunctions);
}

}  // namespace brindle
