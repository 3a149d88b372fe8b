// Font resources while the game runs: the font_ functions over the font list.
#include <algorithm>

#include "game/game.h"
#include "graphics/fonts.h"
#include "graphics/graphics.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// These messages go to Error_ShowAction when a font or sprite check fails.
constexpr const char* kReplaceMissing = "Trying to replace non-existing font.";
constexpr const char* kDeleteMissing = "Trying to delete non-existing font.";
constexpr const char* kCreateNoSprite = "Trying to create font from non-existing sprite.";
constexpr const char* kReplaceNoSprite = "Trying to replace font from non-existing sprite.";

CFont* Font(CallContext& ctx, const RValue& v) {
    // Looks the font up by integer id. A null result means no such font, and callers test for it.
    return Font_Data(Graphics_Of(ctx.game), Arg_Int(v));
}

void F_font_exists(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Returns 1 when the lookup finds a font, otherwise 0.
    r.setReal(Font(ctx, a[0]) ? 1 : 0);
}

void F_font_get_name(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The name comes from Font_Name by id, without the null check that the other getters make
    // here.
    r.setString(Font_Name(Graphics_Of(ctx.game), Arg_Int(a[0])));
}

void F_font_get_fontname(CallContext& ctx, int, const RValue* a, RValue& r) {
    const CFont* f = Font(ctx, a[0]);
    // A missing font gives an empty string rather than an error.
    r.setString(f ? f->s_name : "");
}

// A numeric property, -1 for a missing font.
template <int32_t (*Get)(const CFont&)>
void F_property(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Get is fixed at compile time, so each property becomes its own handler with no dispatch at
    // run time.
    const CFont* f = Font(ctx, a[0]);
    r.setReal(f ? Get(*f) : -1);
}

int32_t Size(const CFont& f) {
    return f.s_size;
}
int32_t Bold(const CFont& f) {
    // The flag is given to the script as 1 or 0. Italic below does the same.
    return f.s_bold ? 1 : 0;
}
int32_t Italic(const CFont& f) {
    return f.s_italic ? 1 : 0;
}
int32_t First(const CFont& f) {
    return f.s_first;
}
int32_t Last(const CFont& f) {
    return f.s_last;
}

void F_font_add(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The six arguments are passed through as a string, an integer, two flags and two integers,
    // and Font_Add's result goes back to the script.
    r.setReal(Font_Add(Graphics_Of(ctx.game), Arg_Str(a[0]), Arg_Int32(a[1]), Arg_Flag(a[2]), Arg_Flag(a[3]),
                       Arg_Int32(a[4]), Arg_Int32(a[5])));
}

void F_font_replace(CallContext& ctx, int, const RValue* a, RValue& r) {
    Graphics& g = Graphics_Of(ctx.game);
    // A missing font shows the error and returns without setting r.
    if (!Font_Exists(g, Arg_Int(a[0]))) {
        Error_ShowAction(ctx, kReplaceMissing, false);
        return;
    }
    // Font_Replace's success is given to the script as 1 or 0.
    r.setReal(Font_Replace(g, Arg_Int(a[0]), Arg_Str(a[1]), Arg_Int32(a[2]), Arg_Flag(a[3]), Arg_Flag(a[4]),
                           Arg_Int32(a[5]), Arg_Int32(a[6]))
                  ? 1
                  : 0);
}

void F_font_add_sprite(CallContext& ctx, int, const RValue* a, RValue& r) {
    const int32_t spr = Arg_Int32(a[0]);
    // The sprite is checked before the font is created, so a bad sprite id never reaches
    // Font_AddSprite.
    if (!ctx.game.world.sprites.Exists(spr)) {
        Error_ShowAction(ctx, kCreateNoSprite, false);
        return;
    }
    r.setReal(Font_AddSprite(ctx.game, spr, Arg_Int32(a[1]), Arg_Flag(a[2]), Arg_Int32(a[3])));
}

void F_font_replace_sprite(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The font is checked before the sprite, so when both are missing only the font message
    // appears.
    if (!Font_Exists(Graphics_Of(ctx.game), Arg_Int(a[0]))) {
        Error_ShowAction(ctx, kReplaceMissing, false);
        return;
    }
    const int32_t spr = Arg_Int32(a[1]);
    if (!ctx.game.world.sprites.Exists(spr)) {
        Error_ShowAction(ctx, kReplaceNoSprite, false);
        return;
    }
    r.setReal(
        Font_ReplaceSprite(ctx.game, Arg_Int(a[0]), spr, Arg_Int32(a[2]), Arg_Flag(a[3]), Arg_Int32(a[4]))
            ? 1
            : 0);
}

void F_font_delete(CallContext& ctx, int, const RValue* a, RValue& r) {
    Graphics& g = Graphics_Of(ctx.game);
    // Deleting a missing font shows the error instead of calling Font_Delete, and r is left unset.
    if (!Font_Exists(g, Arg_Int(a[0]))) {
        Error_ShowAction(ctx, kDeleteMissing, false);
        return;
    }
    r.setReal(Font_Delete(g, Arg_Int(a[0])) ? 1 : 0);
}

// font_name is a second name for the font_get_name handler.
constexpr FunctionDef kFontFunctions[] = {
    {"font_exists", F_font_exists, 1},
    {"font_get_name", F_font_get_name, 1},
    {"font_name", F_font_get_name, 1},
    {"font_get_fontname", F_font_get_fontname, 1},
    {"font_get_size", F_property<Size>, 1},
    {"font_get_bold", F_property<Bold>, 1},
    {"font_get_italic", F_property<Italic>, 1},
    {"font_get_first", F_property<First>, 1},
    {"font_get_last", F_property<Last>, 1},
    {"font_add", F_font_add, 6},
    {"font_replace", F_font_replace, 7},
    {"font_add_sprite", F_font_add_sprite, 4},
    {"font_replace_sprite", F_font_replace_sprite, 5},
    {"font_delete", F_font_delete, 1},
};

}  // namespace

void Functions_RegisterFonts(FunctionRegistry& registry) {
    // Adds every font function in the table to the script registry.
    registry.AddTable(kFontFunctions);
}

}  // namespace brindle
