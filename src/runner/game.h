#pragma once
// The whole state of one loaded game, owned by one object so that tests can make a fresh one.
// Each subsystem keeps its "module-level" state as a member here rather than in globals.

namespace brindle {

struct Game {
};

}  // namespace brindle
