#pragma once
// What the main loop does once the current step is over: nothing, go to a room, end the game,
// restart it, load the saved game, or stop after a fatal error. Set by game code (room_goto,
// game_end, ...), the standard keys, the close button and signals; read by the loop, and by the
// event runners, which stop running further events while a request is pending.
#include <cstdint>

namespace brindle {

struct RunRequest {
    enum class Kind : uint8_t { kNone, kRoom, kEnd, kRestart, kLoad, kAbort };
    Kind kind = Kind::kNone;
    int32_t room = 0;  // the room's index, for kRoom

    static constexpr RunRequest Room(int32_t index) { return {Kind::kRoom, index}; }
    constexpr bool Pending() const { return kind != Kind::kNone; }
    constexpr bool operator==(const RunRequest&) const = default;
};

inline constexpr RunRequest kRequestNone{RunRequest::Kind::kNone};
inline constexpr RunRequest kRequestEnd{RunRequest::Kind::kEnd};
inline constexpr RunRequest kRequestRestart{RunRequest::Kind::kRestart};
inline constexpr RunRequest kRequestLoad{RunRequest::Kind::kLoad};
// After a fatal error or a signal: the game ends through its normal shutdown.
inline constexpr RunRequest kRequestAbort{RunRequest::Kind::kAbort};

}  // namespace brindle
