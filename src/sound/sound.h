#pragma once
// Sound resources (`CSound`), the game's sound table and the glue between a Game and its sound
// engine: reading the sound records at start-up, the per-step work (fades, and in headless runs
// the loopback mix written to the capture file) and shutdown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/capture.h"
#include "sound/engine.h"
#include "stream/stream.h"

namespace brindle {

struct Game;

constexpr int32_t kSoundRecordVersion = 800;

class CSound {
  public:
    int32_t s_kind = -1;
    std::string s_extension;  // with the dot
    std::string s_origname;
    std::optional<std::vector<uint8_t>> s_sound;
    bool s_preload = true;
    int32_t s_effects = 0;
    double s_volume = 1;
    double s_pan = 0;
    int32_t s_soundid = -1;
    std::string s_fname;

    // False on a record version other than 800 (or bytes that end early: StreamError).
    bool LoadFromStream(CStream& s);
    void SaveToStream(CStream& s) const;
};

struct SoundConfig {
    sound::Output output = sound::Output::Loopback;
    std::string captureFile;  // headless: the loopback mix goes here as a wave file
};

// The sound table and the engine of one game.
struct SoundSystem {
    SoundSystem(const SoundConfig& config, sound::EngineConfig engineConfig);

    sound::SoundEngine engine;
    std::vector<std::unique_ptr<CSound>> sounds;  // null: an empty slot
    std::vector<std::string> names;
    std::unique_ptr<sound::CaptureFile> capture;
    int32_t frameRemainder = 0;  // sample frames owed to the next step
    int64_t timeRemainder = 0;   // millionths of a sample frame owed by time outside the steps
    std::vector<int16_t> mix;    // reused each step
    // The temporary directory (set by Sound_Configure) and the game's random generator (set by
    // the runner; without it temporary names are counted).
    std::function<std::string()> tempDir;
    std::function<int32_t(int32_t)> random;

    CSound* Get(int32_t index);
    bool Exists(int32_t index) { return Get(index) != nullptr; }
    std::string Name(int32_t index);

    // `CSound` operations that need the engine.
    void Clear(CSound& snd);
    bool LoadFromFile(CSound& snd, const std::string& fname, int32_t kind, bool preload);
    void Prepare(CSound& snd);
    void Restore(CSound& snd);
    void Discard(CSound& snd);
    int32_t GetSoundId(CSound& snd);
};

// Makes the game's sound system for a run (before start-up prepares the sounds). A capture file
// that cannot be created is reported on standard error and the run goes on without it.
void Sound_Configure(Game& game, const SoundConfig& config);
// The game's sound system; made on first use (loopback output, no capture) when the run did not
// configure one, so code run without a game still has working sound functions.
SoundSystem& Sound_System(Game& game);
// "Preparing sounds": reads the sound records, starts the engine and prepares every sound.
bool Sound_PrepareGame(Game& game);
// Plays a sound once or looping, or stops it (a sound the engine cannot load stays silent);
// false when there is no sound of that index.
bool Sound_Play(Game& game, int32_t index, bool loop);
bool Sound_Stop(Game& game, int32_t index);
// Whether the sound is playing; false for a missing sound.
bool Sound_IsPlaying(Game& game, int32_t index);
// Once per step: fades, and the step's share of the loopback mix (44,100 / room speed frames,
// the remainder carried to the next step).
void Sound_Step(Game& game);
// Time that passed outside the steps (the frames of a room transition): its share of the
// loopback mix, 44,100 sample frames a second (the remainder carried on).
void Sound_Advance(Game& game, int64_t us);
// Stops and frees every sample and closes the capture file.
void Sound_Shutdown(Game& game);

}  // namespace brindle
