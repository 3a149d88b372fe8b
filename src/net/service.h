#pragma once
// The session service on ENet: what the game's multiplayer functions need of a networking
// service (find the sessions of one game, create or join one, named players, send a payload to
// one player or all, guaranteed or not, and take pending payloads on demand).
//
// The creator of a session is its host: every other player connects to it, and the host passes
// traffic between them and tells everyone who is in the session. The service never works in a
// thread of its own: the network is served (Pump) when the game calls a multiplayer function and
// once a step, and payloads wait in a bounded inbox until the game reads them.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "net/wire.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;
struct _ENetEvent;

namespace brindle {

// The port a session listens on when mplay_init_tcpip names none, and the port on which hosts of
// sessions on the local network answer discovery queries.
inline constexpr uint16_t kNetDefaultPort = 31450;
inline constexpr uint16_t kNetDiscoveryPort = 31451;
// Bounded waits (milliseconds): listening for discovery answers, and joining a session.
inline constexpr uint32_t kNetFindWaitMs = 1000;
inline constexpr uint32_t kNetJoinWaitMs = 3000;
// Leaving waits at most this long for the others to acknowledge everything sent before.
inline constexpr uint32_t kNetLeaveWaitMs = 500;
// Sent packets the others have not acknowledged yet (the unreliable ones: not yet sent). A send
// beyond this waits, at most kNetSendWaitMs, for acknowledgements, and fails after that.
inline constexpr size_t kNetMaxUnacknowledged = 8192;
inline constexpr uint32_t kNetSendWaitMs = 100;

struct NetSession {
    NetGuid instance{};
    std::string name;
    uint32_t ip = 0;  // network order
    uint16_t port = 0;
};

struct NetPlayer {
    int32_t id = 0;
    std::string name;
};

class NetService {
  public:
    NetService() = default;
    ~NetService();
    NetService(const NetService&) = delete;
    NetService& operator=(const NetService&) = delete;

    // host "" looks on the local network; port 0 means the default port.
    bool Init(const std::string& host, uint16_t port);
    std::vector<NetSession> Find(const NetGuid& app);
    bool Create(const NetGuid& app, const std::string& name, int32_t maxPlayers, bool migrate,
                const std::string& player, int32_t& id);
    bool Join(const NetGuid& app, const NetSession& s, const std::string& player, int32_t& id);
    void Close();
    bool InSession() const { return host_ != nullptr; }

    // Serves the network: joins, leaves, the host's passing on of traffic, discovery answers,
    // acknowledgements. Payloads go to the inbox, where only Next takes them: the game calls
    // this on reading and once a step, and sending calls it too.
    void Pump();
    std::vector<NetPlayer> RemotePlayers() const;
    // to 0: every other player. False for an unknown addressee or a failed send.
    bool Send(int32_t to, std::span<const uint8_t> payload, bool guaranteed);
    // The next pending payload and its sender; valid until the next call or Close.
    bool Next(int32_t& sender, std::span<const uint8_t>& payload);

    // Called by ENet for every datagram: answers discovery queries on the session's own port.
    bool Intercept(std::span<const uint8_t> datagram, uint32_t ip, uint16_t port);

  private:
    struct Member {
        int32_t id = 0;
        std::string name;
        _ENetPeer* peer = nullptr;  // host role: the player's connection (none for the host)
        uint32_t ip = 0;
        uint16_t port = 0;
    };
    struct Pending {
        int32_t sender = 0;
        _ENetPacket* packet = nullptr;
        size_t offset = 0;
    };

    bool OpenHost(uint32_t ip, uint16_t port, size_t peers);
    bool InboxHasRoom() const;
    void AfterSend(bool queueWasEmpty);
    bool WaitForRoom();
    void Handle(_ENetEvent& ev);
    void HostFrame(_ENetPeer* peer, _ENetPacket* packet, uint8_t channel);
    void HostHello(_ENetPeer* peer, const HelloFrame& h);
    void HostData(Member& from, _ENetPacket* packet, uint8_t channel);
    void ClientFrame(_ENetPeer* peer, _ENetPacket* packet);
    void PeerLeft(_ENetPeer* peer);
    void HostLost();
    void BroadcastRoster();
    void Deliver(int32_t sender, _ENetPacket* packet, size_t offset);
    bool SendFrame(_ENetPeer* peer, std::span<const uint8_t> frame, bool reliable);
    void AnswerDiscovery();
    std::vector<uint8_t> Reply() const;
    void Leave();
    Member* MemberOf(_ENetPeer* peer);
    Member* MemberById(int32_t id);

    std::string initHost_;
    uint32_t initIp_ = 0;  // 0: the local network
    uint16_t initPort_ = 0;

    _ENetHost* host_ = nullptr;
    _ENetPeer* server_ = nullptr;  // joined: the connection to the host
    int discovery_ = -1;
    bool isHost_ = false;
    NetGuid app_{};
    NetGuid instance_{};
    std::string name_;
    int32_t maxPlayers_ = 0;
    bool migrate_ = false;
    int32_t ownId_ = 0;
    std::string ownName_;
    int32_t hostId_ = 0;
    int32_t nextId_ = 1;
    std::vector<Member> roster_;  // host first, then the players in the order they joined

    std::deque<Pending> inbox_;
    size_t inboxBytes_ = 0;
    _ENetPacket* current_ = nullptr;
    uint32_t lastPump_ = 0;      // ENet's clock, milliseconds
    size_t unacknowledged_ = 0;  // packets of SendFrame that ENet still holds
    bool waitFailed_ = false;
};

// The machine's own IPv4 address, dotted ("" when there is none); never asks a name server.
std::string Net_LocalAddress();

}  // namespace brindle
