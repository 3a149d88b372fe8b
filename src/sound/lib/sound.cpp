// The sound_ family: playing, stopping, fading and panning sounds, their effects and 3D
// parameters, sounds added and replaced at run time; and the cd_ family, which on this system
// answers as a machine without a CD drive does.
#include "game/game.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "sound/sound.h"

namespace brindle {

namespace {

using sound::EffectParams;

// The runtime error shared by SoundId and the play, loop and stop functions when an index names no
// sound.
constexpr std::string_view kMsgNoSound = "Sound does not exist.";

// The engine id of an existing sound (loaded into the engine on first use); -1 with the runtime
// error when the sound does not exist.
int32_t SoundId(CallContext& ctx, const RValue& ind) {
    SoundSystem& sys = Sound_System(ctx.game);
    // Null both for an index out of range and for a slot emptied by sound_delete.
    CSound* snd = sys.Get(Arg_Int32(ind));
    if (!snd) {
        Error_ShowAction(ctx, kMsgNoSound, false);
        return -1;
    }
    // Loads the sound into the engine on first use. It can still give -1 when the engine cannot
    // load it, and every caller then does nothing without an error.
    return sys.GetSoundId(*snd);
}

// Sound_System creates the sound system on first use, so this never lacks an engine.
sound::SoundEngine& Engine(CallContext& ctx) {
    return Sound_System(ctx.game).engine;
}

void F_sound_exists(CallContext& ctx, int, const RValue* args, RValue& result) {
    result.setReal(Sound_System(ctx.game).Exists(Arg_Int32(args[0])) ? 1 : 0);
}

void F_sound_get_name(CallContext& ctx, int, const RValue* args, RValue& result) {
    result.setString(Sound_System(ctx.game).Name(Arg_Int32(args[0])));
}

void F_sound_get_kind(CallContext& ctx, int, const RValue* args, RValue& result) {
    CSound* snd = Sound_System(ctx.game).Get(Arg_Int32(args[0]));
    // A missing sound reads -1 instead of raising an error.
    result.setReal(snd ? snd->s_kind : -1);
}

void F_sound_get_preload(CallContext& ctx, int, const RValue* args, RValue& result) {
    CSound* snd = Sound_System(ctx.game).Get(Arg_Int32(args[0]));
    // 1 or 0 for the preload flag, and -1 for a missing sound.
    result.setReal(snd ? (snd->s_preload ? 1 : 0) : -1);
}

void F_sound_discard(CallContext& ctx, int, const RValue* args, RValue&) {
    SoundSystem& sys = Sound_System(ctx.game);
    // Frees only the engine's copy; the bytes stay, and the next play or setting loads it again.
    // Missing indices are ignored.
    if (CSound* snd = sys.Get(Arg_Int32(args[0]))) sys.Discard(*snd);
}

void F_sound_restore(CallContext& ctx, int, const RValue* args, RValue&) {
    SoundSystem& sys = Sound_System(ctx.game);
    if (CSound* snd = sys.Get(Arg_Int32(args[0]))) sys.Restore(*snd);
}

void F_sound_add(CallContext& ctx, int, const RValue* args, RValue& result) {
    // Set first, so every failure below returns -1.
    result.setReal(-1);
    SoundSystem& sys = Sound_System(ctx.game);
    // The new index is the size before the push: with 5 sounds the new one is 5, named
    // "__newsound5". Slots freed by sound_delete are not reused.
    const auto index = static_cast<int32_t>(sys.sounds.size());
    sys.sounds.push_back(std::make_unique<CSound>());
    sys.names.push_back("__newsound" + std::to_string(index));
    // On a missing or unreadable file both entries are popped again, so sounds and names stay the
    // same length.
    if (!sys.LoadFromFile(*sys.sounds.back(), Arg_Str(args[0]), Arg_Int32(args[1]), Arg_Flag(args[2]))) {
        sys.sounds.pop_back();
        sys.names.pop_back();
        return;
    }
    result.setReal(index);
}

void F_sound_replace(CallContext& ctx, int, const RValue* args, RValue& result) {
    SoundSystem& sys = Sound_System(ctx.game);
    CSound* snd = sys.Get(Arg_Int32(args[0]));
    if (!snd) {
        Error_ShowAction(ctx, "Trying to replace non-existing sound.", false);
        return;
    }
    // The old sound is cleared only after the new file has been read, so a failed replace keeps it
    // and returns 0.
    result.setReal(sys.LoadFromFile(*snd, Arg_Str(args[1]), Arg_Int32(args[2]), Arg_Flag(args[3])) ? 1 : 0);
}

void F_sound_delete(CallContext& ctx, int, const RValue* args, RValue& result) {
    SoundSystem& sys = Sound_System(ctx.game);
    const int32_t ind = Arg_Int32(args[0]);
    CSound* snd = sys.Get(ind);
    if (!snd) {
        Error_ShowAction(ctx, "Trying to delete non-existing sound.", false);
        return;
    }
    // The slot is emptied, not erased, so the indices of later sounds do not shift.
    sys.Clear(*snd);
    sys.sounds[static_cast<size_t>(ind)].reset();
    sys.names[static_cast<size_t>(ind)].clear();
    result.setReal(1);
}

void F_sound_play(CallContext& ctx, int, const RValue* args, RValue&) {
    // Sound_Play is false only for a missing sound; a sound the engine cannot load plays nothing
    // without an error.
    if (!Sound_Play(ctx.game, Arg_Int32(args[0]), false))
        Error_ShowAction(ctx, kMsgNoSound, false);
}

void F_sound_loop(CallContext& ctx, int, const RValue* args, RValue&) {
    if (!Sound_Play(ctx.game, Arg_Int32(args[0]), true))
        Error_ShowAction(ctx, kMsgNoSound, false);
}

void F_sound_stop(CallContext& ctx, int, const RValue* args, RValue&) {
    if (!Sound_Stop(ctx.game, Arg_Int32(args[0]))) Error_ShowAction(ctx, kMsgNoSound, false);
}

void F_sound_stop_all(CallContext& ctx, int, const RValue*, RValue&) {
    Engine(ctx).StopAll();
}

void F_sound_isplaying(CallContext& ctx, int, const RValue* args, RValue& result) {
    // For a missing sound the result is not written.
    if (Sound_System(ctx.game).Exists(Arg_Int32(args[0])))
        result.setReal(Sound_IsPlaying(ctx.game, Arg_Int32(args[0])) ? 1 : 0);
}

void F_sound_volume(CallContext& ctx, int, const RValue* args, RValue&) {
    // Duration 0 sets the volume at once.
    if (const int32_t id = SoundId(ctx, args[0]); id >= 0) Engine(ctx).SetVolume(id, 0, Arg_Real(args[1]));
}

void F_sound_fade(CallContext& ctx, int, const RValue* args, RValue&) {
    // The target volume is argument 1 and the fade time in milliseconds is argument 2, the reverse
    // of SetVolume's order.
    if (const int32_t id = SoundId(ctx, args[0]); id >= 0)
        Engine(ctx).SetVolume(id, Arg_Int32(args[2]), Arg_Real(args[1]));
}

void F_sound_pan(CallContext& ctx, int, const RValue* args, RValue&) {
    if (const int32_t id = SoundId(ctx, args[0]); id >= 0) Engine(ctx).SetPan(id, Arg_Real(args[1]));
}

void F_sound_background_tempo(CallContext& ctx, int, const RValue* args, RValue&) {
    Engine(ctx).BackgroundTempo(Arg_Real(args[0]));
}

void F_sound_global_volume(CallContext& ctx, int, const RValue* args, RValue&) {
    Engine(ctx).GlobalVolume(Arg_Real(args[0]));
}

void F_sound_set_search_directory(CallContext& ctx, int, const RValue* args, RValue&) {
    Engine(ctx).SetSearchDirectory(Arg_Str(args[0]));
}

void F_sound_effect_set(CallContext& ctx, int, const RValue* args, RValue&) {
    // The bits choose which effects form the sound's chain; the parameter functions below work
    // only on effects in that chain.
    if (const int32_t id = SoundId(ctx, args[0]); id >= 0) Engine(ctx).SetEffects(id, Arg_Int32(args[1]));
}

// Sets the parameters of one effect of a sound's chain through fill(params, args).
template <typename Fill>
void SetEffectParams(CallContext& ctx, const RValue* args, int32_t bit, Fill fill) {
    // The same missing-sound error and silent skip as the other setters.
    const int32_t id = SoundId(ctx, args[0]);
    if (id < 0) return;
    sound::SoundEngine& e = Engine(ctx);
    EffectParams* p = e.EffectParamsOf(id, bit);
    // Null when the effect is not in the chain, so the parameters are dropped unless
    // sound_effect_set enabled that bit first.
    if (!p) return;
    // Gets the arguments after the sound index, so each fill reads its own values from index 0.
    fill(*p, args + 1);
    // Called after fill, so the engine applies the changed parameters to the sample's effect slot.
    e.EffectChanged(id, bit);
}

float Real32(const RValue& v) {
    return static_cast<float>(Arg_Real(v));
}

void FillModulation(sound::ModulationParams& m, const RValue* a) {
    // Seven values in the struct's member order, integers at positions 4 and 6; chorus and flanger
    // share this layout, hence 8 arguments with the sound.
    m = {Real32(a[0]),    Real32(a[1]), Real32(a[2]),   Real32(a[3]),
         Arg_Int32(a[4]), Real32(a[5]), Arg_Int32(a[6])};
}

void F_sound_effect_chorus(CallContext& ctx, int, const RValue* args, RValue&) {
    SetEffectParams(ctx, args, sound::kFxChorus, [](EffectParams& p, const RValue* a) { FillModulation(p.chorus, a); });
}

void F_sound_effect_flanger(CallContext& ctx, int, const RValue* args, RValue&) {
    SetEffectParams(ctx, args, sound::kFxFlanger, [](EffectParams& p, const RValue* a) { FillModulation(p.flanger, a); });
}

void F_sound_effect_compressor(CallContext& ctx, int, const RValue* args, RValue&) {
    SetEffectParams(ctx, args, sound::kFxCompressor, [](EffectParams& p, const RValue* a) {
        // Six reals, so 7 arguments with the sound.
        p.compressor = {Real32(a[0]), Real32(a[1]), Real32(a[2]), Real32(a[3]), Real32(a[4]), Real32(a[5])};
    });
}

void F_sound_effect_echo(CallContext& ctx, int, const RValue* args, RValue&) {
    SetEffectParams(ctx, args, sound::kFxEcho, [](EffectParams& p, const RValue* a) {
        // Four reals and one integer, so 6 arguments with the sound.
        p.echo = {Real32(a[0]), Real32(a[1]), Real32(a[2]), Real32(a[3]), Arg_Int32(a[4])};
    });
}

void F_sound_effect_gargle(CallContext& ctx, int, const RValue* args, RValue&) {
    SetEffectParams(ctx, args, sound::kFxGargle, [](EffectParams& p, const RValue* a) {
        // Two integers, so 3 arguments with the sound.
        p.gargle = {Arg_Int32(a[0]), Arg_Int32(a[1])};
    });
}

void F_sound_effect_equalizer(CallContext& ctx, int, const RValue* args, RValue&) {
    SetEffectParams(ctx, args, sound::kFxEqualizer, [](EffectParams& p, const RValue* a) {
        // Three reals, so 4 arguments with the sound.
        p.equalizer = {Real32(a[0]), Real32(a[1]), Real32(a[2])};
    });
}

void F_sound_effect_reverb(CallContext& ctx, int, const RValue* args, RValue&) {
    SetEffectParams(ctx, args, sound::kFxReverb, [](EffectParams& p, const RValue* a) {
        // Four reals, so 5 arguments with the sound.
        p.reverb = {Real32(a[0]), Real32(a[1]), Real32(a[2]), Real32(a[3])};
    });
}

void F_sound_3d_set_sound_position(CallContext& ctx, int, const RValue* args, RValue&) {
    if (const int32_t id = SoundId(ctx, args[0]); id >= 0)
        Engine(ctx).Set3DPosition(id, Arg_Real(args[1]), Arg_Real(args[2]), Arg_Real(args[3]));
}

void F_sound_3d_set_sound_velocity(CallContext& ctx, int, const RValue* args, RValue&) {
    if (const int32_t id = SoundId(ctx, args[0]); id >= 0)
        Engine(ctx).Set3DVelocity(id, Arg_Real(args[1]), Arg_Real(args[2]), Arg_Real(args[3]));
}

void F_sound_3d_set_sound_distance(CallContext& ctx, int, const RValue* args, RValue&) {
    if (const int32_t id = SoundId(ctx, args[0]); id >= 0)
        Engine(ctx).Set3DDistance(id, Arg_Real(args[1]), Arg_Real(args[2]));
}

void F_sound_3d_set_sound_cone(CallContext& ctx, int, const RValue* args, RValue&) {
    // The direction vector, the inside and outside angles as integers, then the volume outside the
    // cone.
    if (const int32_t id = SoundId(ctx, args[0]); id >= 0)
        Engine(ctx).Set3DCone(id, Arg_Real(args[1]), Arg_Real(args[2]), Arg_Real(args[3]), Arg_Int32(args[4]),
                              Arg_Int32(args[5]), Arg_Real(args[6]));
}

// No CD drive: every query reads 0 (cd_track 0 makes the track functions do nothing), every
// command does nothing, and media control commands get an empty reply.
void F_cd_nothing(CallContext&, int, const RValue*, RValue&) {}

void F_MCI_command(CallContext&, int, const RValue*, RValue& result) {
    // An empty string even though the command is never looked at.
    result.setString("");
}

// Each entry gives the script name, its handler and its argument count. sound_name is an alias of
// sound_get_name, and every cd_ name shares the one empty handler.
constexpr FunctionDef kSoundFunctions[] = {
    {"sound_exists", F_sound_exists, 1},
    {"sound_get_name", F_sound_get_name, 1},
    {"sound_name", F_sound_get_name, 1},
    {"sound_get_kind", F_sound_get_kind, 1},
    {"sound_get_preload", F_sound_get_preload, 1},
    {"sound_discard", F_sound_discard, 1},
    {"sound_restore", F_sound_restore, 1},
    {"sound_add", F_sound_add, 3},
    {"sound_replace", F_sound_replace, 4},
    {"sound_delete", F_sound_delete, 1},
    {"sound_play", F_sound_play, 1},
    {"sound_loop", F_sound_loop, 1},
    {"sound_stop", F_sound_stop, 1},
    {"sound_stop_all", F_sound_stop_all, 0},
    {"sound_isplaying", F_sound_isplaying, 1},
    {"sound_volume", F_sound_volume, 2},
    {"sound_fade", F_sound_fade, 3},
    {"sound_pan", F_sound_pan, 2},
    {"sound_background_tempo", F_sound_background_tempo, 1},
    {"sound_global_volume", F_sound_global_volume, 1},
    {"sound_set_search_directory", F_sound_set_search_directory, 1},
    {"sound_effect_set", F_sound_effect_set, 2},
    {"sound_effect_chorus", F_sound_effect_chorus, 8},
    {"sound_effect_compressor", F_sound_effect_compressor, 7},
    {"sound_effect_echo", F_sound_effect_echo, 6},
    {"sound_effect_flanger", F_sound_effect_flanger, 8},
    {"sound_effect_gargle", F_sound_effect_gargle, 3},
    {"sound_effect_equalizer", F_sound_effect_equalizer, 4},
    {"sound_effect_reverb", F_sound_effect_reverb, 5},
    {"sound_3d_set_sound_position", F_sound_3d_set_sound_position, 4},
    {"sound_3d_set_sound_velocity", F_sound_3d_set_sound_velocity, 4},
    {"sound_3d_set_sound_distance", F_sound_3d_set_sound_distance, 3},
    {"sound_3d_set_sound_cone", F_sound_3d_set_sound_cone, 7},
    {"cd_init", F_cd_nothing, 0},
    {"cd_present", F_cd_nothing, 0},
    {"cd_number", F_cd_nothing, 0},
    {"cd_playing", F_cd_nothing, 0},
    {"cd_paused", F_cd_nothing, 0},
    {"cd_track", F_cd_nothing, 0},
    {"cd_length", F_cd_nothing, 0},
    {"cd_track_length", F_cd_nothing, 1},
    {"cd_position", F_cd_nothing, 0},
    {"cd_track_position", F_cd_nothing, 0},
    {"cd_play", F_cd_nothing, 2},
    {"cd_stop", F_cd_nothing, 0},
    {"cd_pause", F_cd_nothing, 0},
    {"cd_resume", F_cd_nothing, 0},
    {"cd_set_position", F_cd_nothing, 1},
    {"cd_set_track_position", F_cd_nothing, 1},
    {"cd_open_door", F_cd_nothing, 0},
    {"cd_close_door", F_cd_nothing, 0},
    {"MCI_command", F_MCI_command, 1},
};

}  // namespace

void Functions_RegisterSound(FunctionRegistry& registry) {
    // Makes every entry of the table callable from scripts under its name.
    registry.AddTable(kSoundFunctions);
}

}  // namespace brindle
