/*
 * Owns the game's table of sounds and connects it to the SoundEngine. Each CSound keeps its file
 * bytes and settings, read from the game's resource records or from files at run time, and gets an
 * engine id only when it is prepared or first used. Sound_System creates the system lazily, with
 * messages routed to the game's handlers. Restore turns stored bytes into an engine sample and
 * falls back to the media player through a temporary file when decoding fails. Sound_Step and
 * Sound_Advance update the engine, mix loopback audio by room speed or elapsed time with carried
 * remainders, and feed the capture file when one is open.
 */
#include "sound/sound.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace brindle {

namespace {

// Sound files games load at run time are read whole; larger ones are refused.
constexpr uint64_t kMaxSoundFile = uint64_t{1} << 30;

// The lambdas capture the game by reference, so the game must outlive the SoundSystem it holds in
// game.sound.
sound::EngineConfig EngineConfigFor(Game& game) {
    sound::EngineConfig c;
    c.message = [&game](std::string_view text) {
        if (game.onMessageBox) {
            game.onMessageBox(text);
        } else {
            // Without a handler the text is only printed to stderr, so nothing waits on the
            // player.
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        }
    };
    // A missing device must not hold up the game: the runner shows it without waiting.
    c.notice = [&game](std::string_view text) {
        if (game.onNotice) {
            game.onNotice(text);
        } else {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        }
    };
    c.trace = [](std::string_view line) { Trace_Write(line); };
    c.readFile = [](const std::string& path) { return platform::ReadWholeFile(path, kMaxSoundFile); };
    return c;
}

void AttachGame(SoundSystem& sys, Game& game) {
    // Asked on each Restore, so the path is read from the game when a temporary file is needed.
    sys.tempDir = [&game] { return game.tempDir.Path(); };
}

}  // namespace

bool CSound::LoadFromStream(CStream& s) {
    // A record of another version is refused before any field is read, and Sound_PrepareGame then
    // fails as a whole.
    if (s.ReadInteger() != kSoundRecordVersion) return false;
    s_kind = s.ReadInteger();
    s_extension = s.ReadString();
    s_origname = s.ReadString();
    // Cleared first so that a record without data does not keep bytes from an earlier load.
    s_sound.reset();
    if (s.ReadBoolean()) s_sound = s.ReadStream().Data();
    s_effects = s.ReadInteger();
    s_volume = s.ReadReal();
    s_pan = s.ReadReal();
    s_preload = s.ReadBoolean();
    return true;
}

// Writes the fields in exactly the order LoadFromStream reads them; the two must change together.
void CSound::SaveToStream(CStream& s) const {
    s.WriteInteger(kSoundRecordVersion);
    s.WriteInteger(s_kind);
    s.WriteString(s_extension);
    s.WriteString(s_origname);
    s.WriteBoolean(s_sound.has_value());
    if (s_sound) {
        CStream data;
        data.WriteBytes(*s_sound);
        s.WriteStream(data);
    }
    s.WriteInteger(s_effects);
    s.WriteReal(s_volume);
    s.WriteReal(s_pan);
    s.WriteBoolean(s_preload);
}

SoundSystem::SoundSystem(const SoundConfig& config, sound::EngineConfig engineConfig)
    : engine([&] {
          // The output chosen in SoundConfig replaces whatever the given engine config held.
          engineConfig.output = config.output;
          return std::move(engineConfig);
      }()) {}

CSound* SoundSystem::Get(int32_t index) {
    // Deleted sounds keep their slot as a null pointer, so they also come back as null.
    if (index < 0 || static_cast<size_t>(index) >= sounds.size()) return nullptr;
    return sounds[static_cast<size_t>(index)].get();
}

std::string SoundSystem::Name(int32_t index) {
    // Get checks the index before names is read; a deleted slot also yields "<undefined>".
    return Get(index) ? names[static_cast<size_t>(index)] : "<undefined>";
}

void SoundSystem::Discard(CSound& snd) {
    // Only the engine sample is freed: the bytes stay, so Restore or the next GetSoundId can load
    // it again.
    if (snd.s_soundid < 0) return;
    engine.Free(snd.s_soundid);
    snd.s_soundid = -1;
}

void SoundSystem::Clear(CSound& snd) {
    Discard(snd);
    // Resets every field, bytes and settings included, to a fresh CSound.
    snd = CSound{};
}

void SoundSystem::Restore(CSound& snd) {
    if (snd.s_soundid >= 0) return;
    // Kinds 0 to 2 are decoded from memory; if the engine cannot decode them, the kind becomes
    // multimedia for good, and the block below retries through the media player.
    if (snd.s_kind >= sound::kKindNormal && snd.s_kind <= sound::kKind3D) {
        if (!snd.s_sound) return;
        snd.s_soundid = engine.LoadFromMemory(*snd.s_sound, snd.s_extension, snd.s_kind);
        if (snd.s_soundid < 0) snd.s_kind = sound::kKindMultimedia;
    }
    if (snd.s_kind == sound::kKindMultimedia) {
        // The media player plays files: the bytes go to a temporary file of their own.
        if (snd.s_sound) {
            // Picks a name that no file uses yet, e.g. dir "/tmp/g", n 42 and ".mid" give
            // "/tmp/g/a42.mid". Without a random source it counts a0, a1 and so on, giving up
            // after 100000 tries.
            const std::string dir = tempDir ? tempDir() : std::string();
            std::string name;
            int32_t tries = 0;
            do {
                const int32_t n = random ? random(100000) : tries;
                name = dir + "/a" + std::to_string(n) + snd.s_extension;
            } while (platform::FileExists(name) && ++tries < 100000);
            std::ofstream out(name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(snd.s_sound->data()),
                      static_cast<std::streamsize>(snd.s_sound->size()));
            // Once written, the bytes are dropped and only the file name is kept; on failure the
            // bytes stay and s_fname stays as it was.
            if (out) {
                snd.s_fname = name;
                snd.s_sound.reset();
            } else {
                Trace_Write("Sound: cannot write " + name);
            }
        }
        if (snd.s_fname.empty()) return;
        snd.s_soundid = engine.LoadFromFile(snd.s_fname, sound::kKindMultimedia);
    }
    // Stored effects, volume (set at once, no fade) and pan are applied after every load, so a
    // sound freed and loaded again keeps its settings.
    if (snd.s_soundid < 0) return;
    if (snd.s_effects > 0) engine.SetEffects(snd.s_soundid, snd.s_effects);
    engine.SetVolume(snd.s_soundid, 0, snd.s_volume);
    engine.SetPan(snd.s_soundid, snd.s_pan);
}

void SoundSystem::Prepare(CSound& snd) {
    // Sounds not marked preload wait for GetSoundId on first use.
    if (snd.s_preload) Restore(snd);
}

int32_t SoundSystem::GetSoundId(CSound& snd) {
    if (snd.s_soundid < 0) Restore(snd);
    return snd.s_soundid;
}

bool SoundSystem::LoadFromFile(CSound& snd, const std::string& fname, int32_t kind, bool preload) {
    // Both checks come before Clear, so a missing or unreadable file leaves the existing sound
    // untouched.
    if (!platform::FileExists(fname)) return false;
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(fname, kMaxSoundFile);
    if (!bytes) return false;
    Clear(snd);
    snd.s_kind = kind;
    snd.s_preload = preload;
    snd.s_sound = std::move(*bytes);
    // Keeps the dot: "music/theme.ogg" gives ".ogg" here and "theme.ogg" as the original name.
    snd.s_extension = std::filesystem::path(fname).extension().string();
    snd.s_origname = std::filesystem::path(fname).filename().string();
    Prepare(snd);
    return true;
}

void Sound_Configure(Game& game, const SoundConfig& config) {
    auto sys = std::make_shared<SoundSystem>(config, EngineConfigFor(game));
    AttachGame(*sys, game);
    if (!config.captureFile.empty()) {
        std::string error;
        sys->capture = sound::CaptureFile::Create(config.captureFile, error);
        // Failing to open the capture is only printed; the game runs on without capture.
        if (!sys->capture)
            std::fprintf(stderr, "Cannot write the audio capture %s: %s\n", config.captureFile.c_str(), error.c_str());
    }
    game.sound = std::move(sys);
}

SoundSystem& Sound_System(Game& game) {
    // Created on first use with default settings, for callers that run before Sound_Configure.
    if (!game.sound) {
        game.sound = std::make_shared<SoundSystem>(SoundConfig{}, EngineConfigFor(game));
        AttachGame(*game.sound, game);
    }
    return *game.sound;
}

namespace {

// The engine id of sound index (-1 when the engine cannot load it); none when there is no such
// sound.
std::optional<int32_t> EngineId(SoundSystem& sys, int32_t index) {
    CSound* snd = sys.Get(index);
    if (!snd) return std::nullopt;
    // GetSoundId may still give -1 when the engine cannot load the sound; that is kept apart from
    // a missing sound.
    return sys.GetSoundId(*snd);
}

}  // namespace

bool Sound_Play(Game& game, int32_t index, bool loop) {
    SoundSystem& sys = Sound_System(game);
    const std::optional<int32_t> id = EngineId(sys, index);
    // The result only tells whether the sound exists, so a sound the engine cannot load plays
    // nothing without an error.
    if (id && *id >= 0) sys.engine.Play(*id, loop);
    return id.has_value();
}

bool Sound_Stop(Game& game, int32_t index) {
    SoundSystem& sys = Sound_System(game);
    const std::optional<int32_t> id = EngineId(sys, index);
    if (id && *id >= 0) sys.engine.Stop(*id);
    return id.has_value();
}

bool Sound_IsPlaying(Game& game, int32_t index) {
    SoundSystem& sys = Sound_System(game);
    const std::optional<int32_t> id = EngineId(sys, index);
    return id && *id >= 0 && sys.engine.IsPlaying(*id);
}

bool Sound_PrepareGame(Game& game) {
    SoundSystem& sys = Sound_System(game);
    const ResourceList& list = game.data.List(ResourceKind::kSound);
    // Names get an entry for every resource, empty slots included, so sound indices match resource
    // indices.
    sys.sounds.clear();
    sys.names.clear();
    int32_t count = 0;
    for (const std::optional<ResourceEntry>& entry : list.entries) {
        sys.names.push_back(entry ? entry->name : std::string());
        if (!entry) {
            sys.sounds.push_back(nullptr);
            continue;
        }
        auto snd = std::make_unique<CSound>();
        CStream record = entry->record;
        // Works on a copy rewound to the start, so the stored record's position does not matter
        // and is never moved.
        record.SetPosition(0);
        try {
            // A bad record stops the whole preparation, leaving the tables filled only up to that
            // entry.
            if (!snd->LoadFromStream(record)) return false;
        } catch (const StreamError&) {
            return false;
        }
        sys.sounds.push_back(std::move(snd));
        count++;
    }
    // Only real sounds are counted; with none, the engine starts on its first operation instead.
    sys.engine.Init(count);
    for (auto& snd : sys.sounds)
        if (snd) sys.Prepare(*snd);
    return true;
}

namespace {

void Mix(SoundSystem& sys, int32_t frames) {
    // Interleaved samples: frames times the loopback channel count.
    sys.mix.resize(static_cast<size_t>(frames) * sound::kLoopbackChannels);
    sys.engine.Render(sys.mix.data(), frames);
    if (sys.capture) sys.capture->Write(sys.mix);
}

}  // namespace

void Sound_Step(Game& game) {
    if (!game.sound) return;
    SoundSystem& sys = *game.sound;
    sys.engine.Update();
    // Nothing is mixed while the engine has not started, unless a capture needs the silence to
    // stay in time.
    if (!sys.capture && !sys.engine.Started()) return;
    // The speed is kept at least 1 for the division; with no room, 30 steps per second is used.
    const int32_t speed = game.world.room ? std::max(game.world.room->r_speed, 1) : 30;
    int32_t frames = sound::kLoopbackRate / speed;
    // The leftover of the division adds up across steps. At speed 40 it grows by rate mod 40 each
    // step, and each time it reaches 40 a step gets one more frame, so 40 steps make exactly one
    // second of frames.
    sys.frameRemainder += sound::kLoopbackRate % speed;
    if (sys.frameRemainder >= speed) {
        frames += 1;
        sys.frameRemainder -= speed;
    }
    Mix(sys, frames);
}

void Sound_Advance(Game& game, int64_t us) {
    if (!game.sound || us <= 0) return;
    SoundSystem& sys = *game.sound;
    sys.engine.Update();
    if (!sys.capture && !sys.engine.Started()) return;
    // A second at most at a time: a frame never waits longer than that.
    const int64_t total = std::min<int64_t>(us, 1000000) * sound::kLoopbackRate + sys.timeRemainder;
    sys.timeRemainder = total % 1000000;
    Mix(sys, static_cast<int32_t>(total / 1000000));
}

void Sound_Shutdown(Game& game) {
    if (!game.sound) return;
    // The engine closes first, so the capture is released after the last mix.
    game.sound->engine.Close();
    game.sound->capture.reset();
}

}  // namespace brindle
