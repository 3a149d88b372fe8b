#pragma once
// The frames the session service exchanges over its connections and the session discovery
// datagrams. Every frame starts with its kind byte; integers are little-endian; names are a
// 16-bit length and UTF-8 bytes. Frames come from the network, so every decoder checks every
// length against the bytes it has and refuses the frame otherwise.
//   Hello    joiner -> host   version, application id (16), wanted id (0: a new one), name
//   Welcome  host -> joiner   the joiner's id, the host's id, host migration, maximum players
//   Refuse   host -> joiner   reason
//   Roster   host -> all      count (16 bits), then id, IPv4 address, port, name per player
//   Data     both ways        sender id, addressee id (0 all), then a message payload
//   Leave    both ways        the sender leaves the session (after everything it sent before)
// Discovery (UDP): a query "BRNQ", version, application id; each host of a session of that
// application answers "BRNR", version, application id, session instance (16), game port,
// players, maximum players (0 unlimited), session name.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle {

using NetGuid = std::array<uint8_t, 16>;

inline constexpr uint8_t kWireVersion = 1;
// Names of sessions and players longer than this are refused when creating or joining.
inline constexpr size_t kWireMaxName = 1000;
inline constexpr size_t kWireMaxRoster = 4096;

enum class FrameKind : uint8_t { Hello = 1, Welcome = 2, Refuse = 3, Roster = 4, Data = 5, Leave = 6 };

struct WirePlayer {
    int32_t id = 0;
    uint32_t ip = 0;  // IPv4 in network order, as ENet keeps it
    uint16_t port = 0;
    std::string name;
};

struct HelloFrame {
    NetGuid app{};
    int32_t wantedId = 0;
    std::string name;
};

struct DataFrame {
    int32_t from = 0;
    int32_t to = 0;
    std::span<const uint8_t> payload;  // a view into the frame
};

struct DiscoveryReply {
    NetGuid app{};
    NetGuid instance{};
    uint16_t port = 0;
    int32_t players = 0;
    int32_t maxPlayers = 0;
    std::string name;
};

std::vector<uint8_t> Wire_Hello(const HelloFrame& h);
struct WelcomeFrame {
    int32_t yourId = 0;
    int32_t hostId = 0;
    bool migrate = false;
    int32_t maxPlayers = 0;
};

std::vector<uint8_t> Wire_Welcome(const WelcomeFrame& w);
std::vector<uint8_t> Wire_Refuse(uint8_t reason);
std::vector<uint8_t> Wire_Roster(std::span<const WirePlayer> players);
// The header of a data frame; the payload follows it.
void Wire_DataHeader(std::vector<uint8_t>& out, int32_t from, int32_t to);
std::vector<uint8_t> Wire_Query(const NetGuid& app);
std::vector<uint8_t> Wire_Reply(const DiscoveryReply& r);

std::optional<FrameKind> Wire_Kind(std::span<const uint8_t> frame);
std::optional<HelloFrame> Wire_ReadHello(std::span<const uint8_t> frame);
std::optional<WelcomeFrame> Wire_ReadWelcome(std::span<const uint8_t> frame);
std::optional<std::vector<WirePlayer>> Wire_ReadRoster(std::span<const uint8_t> frame);
std::optional<DataFrame> Wire_ReadData(std::span<const uint8_t> frame);
// The application id of a query, when the datagram is one.
std::optional<NetGuid> Wire_ReadQuery(std::span<const uint8_t> datagram);
std::optional<DiscoveryReply> Wire_ReadReply(std::span<const uint8_t> datagram);

}  // namespace brindle
