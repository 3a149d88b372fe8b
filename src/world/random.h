#pragma once
// The one random number generator of the runtime. Every random draw of the game (random functions,
// shuffles, random moves, temporary names) comes from here, so a game started with a fixed seed
// repeats the same sequence.
#include <cstdint>
#include <functional>
#include <optional>

namespace brindle {

struct Game;

struct RandomGenerator {
    uint32_t seed = 0;
    // Set by a fixed seed on the command line: program and game start then use it instead of the
    // clock, and randomize() stays reproducible.
    std::optional<uint32_t> fixedSeed;
    uint32_t reseeds = 0;
    // Replaces the game's clock as the source of seeds (tests). Empty: the lower 32 bits of the
    // world clock's microseconds.
    std::function<uint32_t()> clock;
};

// Advances the state: seed = seed * 134775813 + 1 (mod 2^32).
uint32_t Random_Next(RandomGenerator& gen);
// The new seed / 2^32, in [0, 1).
double Random_Real(Game& game);
// The upper 32 bits of new seed * k (k read as unsigned), as a signed integer: 0 .. k-1 for k > 0.
int32_t Random_Int(Game& game, int32_t k);
// The seed as random_set_seed sets it: the low 32 bits of the value.
void Random_SetSeed(Game& game, int64_t seed);
int32_t Random_GetSeed(const Game& game);
// A fixed seed for the whole run (brindle run --seed): sets the seed now and at every game start.
void Random_FixSeed(Game& game, int64_t seed);
// randomize(): a new seed from the clock (or, under a fixed seed, from a reproducible sequence).
void Random_Randomize(Game& game);
// At program start and at every game start: the fixed seed when there is one, else the clock.
void Random_GameStart(Game& game);

}  // namespace brindle
