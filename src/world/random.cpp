#include "world/random.h"

#include "game/game.h"

namespace brindle {

namespace {

constexpr uint32_t kMultiplier = 134775813;  // 0x08088405

// The lower 32 bits of the game's microsecond clock: real time in a window, virtual time in a
// headless run (which makes its seeds reproducible too).
uint32_t ClockSeed(Game& game) {
    if (game.random.clock) return game.random.clock();
    const WorldClock& c = game.world.clock;
    return static_cast<uint32_t>(c.now ? c.now() : c.virtual_now);
}

}  // namespace

uint32_t Random_Next(RandomGenerator& gen) {
    gen.seed = gen.seed * kMultiplier + 1u;
    return gen.seed;
}

double Random_Real(Game& game) {
    return static_cast<double>(Random_Next(game.random)) / 4294967296.0;
}

int32_t Random_Int(Game& game, int32_t k) {
    uint64_t product = static_cast<uint64_t>(Random_Next(game.random)) * static_cast<uint32_t>(k);
    return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
}

void Random_SetSeed(Game& game, int64_t seed) {
    game.random.seed = static_cast<uint32_t>(seed);
}

int32_t Random_GetSeed(const Game& game) {
    return static_cast<int32_t>(game.random.seed);
}

void Random_FixSeed(Game& game, int64_t seed) {
    game.random.fixedSeed = static_cast<uint32_t>(seed);
    game.random.reseeds = 0;
    game.random.seed = *game.random.fixedSeed;
}

void Random_Randomize(Game& game) {
    RandomGenerator& gen = game.random;
    if (gen.fixedSeed) {
        // Each reseed of a fixed-seed run takes the next value of a sequence that depends only on
        // the fixed seed, so a replay meets the same numbers.
        ++gen.reseeds;
        gen.seed = *gen.fixedSeed + gen.reseeds * 0x9E3779B9u;
        return;
    }
    gen.seed = ClockSeed(game);
}

void Random_GameStart(Game& game) {
    RandomGenerator& gen = game.random;
    if (gen.fixedSeed) {
        gen.seed = *gen.fixedSeed;
        return;
    }
    gen.seed = ClockSeed(game);
}

}  // namespace brindle
