#include "net/service.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include <fmt/format.h>

#include "platform/trace.h"

namespace brindle {

namespace {

// Frames carry at most one payload and a header; a roster of long names is the largest.
constexpr size_t kMaxFrameBytes = 1 << 20;
// What a flood can hold of memory: ENet's per-connection waiting data, and our inbox.
constexpr size_t kMaxWaitingBytes = 4 << 20;
constexpr size_t kInboxMaxPackets = 16384;
constexpr size_t kInboxMaxBytes = 16 << 20;
// One pump handles at most this many events, so a flood cannot keep a call from returning.
constexpr int kPumpMaxEvents = 4096;
constexpr size_t kPeersUnlimited = 1024;
constexpr size_t kDataHeaderBytes = 9;
constexpr uint8_t kChannelGuaranteed = 0;
constexpr uint8_t kChannelPlain = 1;

std::map<ENetHost*, NetService*>& Services() {
    static std::map<ENetHost*, NetService*> services;
    return services;
}

int InterceptDatagram(ENetHost* host, ENetEvent*) {
    auto it = Services().find(host);
    if (it == Services().end()) return 0;
    return it->second->Intercept({host->receivedData, host->receivedDataLength}, host->receivedAddress.host,
                                 host->receivedAddress.port)
               ? 1
               : 0;
}

bool EnetReady() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

NetGuid RandomGuid() {
    std::random_device rd;
    NetGuid g{};
    for (uint8_t& b : g) b = static_cast<uint8_t>(rd());
    return g;
}

bool IsLoopback(uint32_t ipNetOrder) {
    return (ntohl(ipNetOrder) >> 24) == 127;
}

void SendDatagram(ENetSocket s, uint32_t ip, uint16_t port, const std::vector<uint8_t>& bytes) {
    ENetAddress to{ip, port};
    ENetBuffer buf{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    enet_socket_send(s, &to, &buf, 1);
}

// "127.0.0.1:31450", from an address and a port as ENet keeps them.
std::string AddressText(uint32_t ipNetOrder, uint16_t port) {
    const uint32_t ip = ntohl(ipNetOrder);
    return fmt::format("{}.{}.{}.{}:{}", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255, port);
}

// Broadcast queries go to the discovery port, and to the port mplay_init_tcpip named.
std::string LocalNetworkText(uint16_t port) {
    if (port == 0) return fmt::format("the local network, port {}", kNetDiscoveryPort);
    return fmt::format("the local network, ports {} and {}", kNetDiscoveryPort, port);
}

std::string AnswerText(const DiscoveryReply& r, const ENetAddress& from) {
    const std::string limit = r.maxPlayers > 0 ? std::to_string(r.maxPlayers) : "any number of";
    return fmt::format("EnumSessions - answer from {}: \"{}\" on port {}, {} of {} players",
                       AddressText(from.host, from.port), r.name, r.port, r.players, limit);
}

}  // namespace

NetService::~NetService() {
    Close();
}

bool NetService::Init(const std::string& host, uint16_t port) {
    if (!EnetReady()) return false;
    initHost_ = host;
    initPort_ = port;
    initIp_ = 0;
    if (!host.empty()) {
        ENetAddress a{};
        if (enet_address_set_host(&a, host.c_str()) != 0) return false;
        initIp_ = a.host;
    }
    return true;
}

// --- finding sessions -----------------------------------------------------------------------

std::vector<NetSession> NetService::Find(const NetGuid& app) {
    std::vector<NetSession> found;
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL) return found;
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    const std::vector<uint8_t> query = Wire_Query(app);
    const uint16_t gamePort = initPort_ ? initPort_ : kNetDefaultPort;
    auto ask = [&] {
        if (initIp_ != 0) {
            SendDatagram(s, initIp_, gamePort, query);
            return;
        }
        enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
        SendDatagram(s, ENET_HOST_BROADCAST, kNetDiscoveryPort, query);
        if (initPort_ != 0) SendDatagram(s, ENET_HOST_BROADCAST, initPort_, query);
    };
    ask();
    Trace_Write("EnumSessions - asking " +
                (initIp_ != 0 ? AddressText(initIp_, gamePort) : LocalNetworkText(initPort_)));
    const enet_uint32 start = enet_time_get();
    bool askedAgain = false;
    for (;;) {
        const enet_uint32 spent = enet_time_get() - start;
        if (spent >= kNetFindWaitMs) break;
        // A lost datagram is asked for once more halfway.
        if (!askedAgain && spent >= kNetFindWaitMs / 2) {
            ask();
            askedAgain = true;
        }
        enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
        const enet_uint32 slice = std::min<enet_uint32>(kNetFindWaitMs - spent, 50);
        if (enet_socket_wait(s, &cond, slice) != 0 || !(cond & ENET_SOCKET_WAIT_RECEIVE)) continue;
        uint8_t data[2048];
        ENetBuffer buf{data, sizeof data};
        ENetAddress from{};
        const int n = enet_socket_receive(s, &from, &buf, 1);
        if (n <= 0) continue;
        auto reply = Wire_ReadReply({data, static_cast<size_t>(n)});
        if (!reply) continue;
        if (reply->app != app) {
            Trace_Write("EnumSessions - answer from " + AddressText(from.host, from.port) +
                        " for another game");
            continue;
        }
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const NetSession& f) { return f.instance == reply->instance; });
        if (known) continue;
        Trace_Write(AnswerText(*reply, from));
        found.push_back({reply->instance, reply->name, from.host, reply->port});
        Trace_Write("EnumSessonsCallback - found " + reply->name);
        // A named host has one session: no need to wait for others.
        if (initIp_ != 0) break;
    }
    if (initIp_ == 0 || found.empty()) Trace_Write("EnumSessionsCallback - Timeout");
    Trace_Write("EnumSessions - " + std::to_string(found.size()) + " listed");
    enet_socket_destroy(s);
    return found;
}

// Queries reach the session's own port too (a finder that names the host asks there); anything
// else is ENet's.
bool NetService::Intercept(std::span<const uint8_t> datagram, uint32_t ip, uint16_t port) {
    auto app = Wire_ReadQuery(datagram);
    if (!app) return false;
    if (isHost_ && *app == app_) SendDatagram(host_->socket, ip, port, Reply());
    return true;
}

std::vector<uint8_t> NetService::Reply() const {
    return Wire_Reply(
        {app_, instance_, host_->address.port, static_cast<int32_t>(roster_.size()), maxPlayers_, name_});
}

void NetService::AnswerDiscovery() {
    if (discovery_ == ENET_SOCKET_NULL) return;
    for (int i = 0; i < 64; ++i) {
        uint8_t data[256];
        ENetBuffer buf{data, sizeof data};
        ENetAddress from{};
        const int n = enet_socket_receive(discovery_, &from, &buf, 1);
        if (n <= 0) return;
        auto app = Wire_ReadQuery({data, static_cast<size_t>(n)});
        if (app && isHost_ && *app == app_) SendDatagram(discovery_, from.host, from.port, Reply());
    }
}

// --- creating, joining, closing -------------------------------------------------------------

bool NetService::OpenHost(uint32_t ip, uint16_t port, size_t peers) {
    ENetAddress a{ip, port};
    host_ = enet_host_create(&a, peers, 2, 0, 0);
    if (!host_) return false;
    host_->maximumPacketSize = kMaxFrameBytes;
    host_->maximumWaitingData = kMaxWaitingBytes;
    host_->intercept = InterceptDatagram;
    Services()[host_] = this;
    return true;
}

bool NetService::Create(const NetGuid& app, const std::string& name, int32_t maxPlayers, bool migrate,
                        const std::string& player, int32_t& id) {
    if (host_ || name.size() > kWireMaxName || player.size() > kWireMaxName) return false;
    const size_t peers = maxPlayers > 0 ? static_cast<size_t>(std::min<int32_t>(maxPlayers, kPeersUnlimited))
                                        : kPeersUnlimited;
    if (!OpenHost(initIp_ ? initIp_ : ENET_HOST_ANY, initPort_ ? initPort_ : kNetDefaultPort, peers))
        return false;
    if (initIp_ == 0) {
        // Hosts on the local network answer broadcast queries on the discovery port too; several
        // sessions on one machine share it.
        discovery_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress d{ENET_HOST_ANY, kNetDiscoveryPort};
        if (discovery_ != ENET_SOCKET_NULL) {
            enet_socket_set_option(discovery_, ENET_SOCKOPT_REUSEADDR, 1);
            enet_socket_set_option(discovery_, ENET_SOCKOPT_NONBLOCK, 1);
            if (enet_socket_bind(discovery_, &d) != 0) {
                enet_socket_destroy(discovery_);
                discovery_ = ENET_SOCKET_NULL;
            }
        }
    }
    isHost_ = true;
    app_ = app;
    instance_ = RandomGuid();
    name_ = name;
    maxPlayers_ = std::max(maxPlayers, 0);
    migrate_ = migrate;
    ownId_ = hostId_ = 1;
    nextId_ = 2;
    ownName_ = player;
    roster_ = {Member{ownId_, player, nullptr, 0, 0}};
    id = ownId_;
    return true;
}

bool NetService::Join(const NetGuid& app, const NetSession& s, const std::string& player, int32_t& id) {
    if (host_ || player.size() > kWireMaxName) return false;
    const uint32_t bindIp = IsLoopback(s.ip) ? htonl(INADDR_LOOPBACK) : ENET_HOST_ANY;
    if (!OpenHost(bindIp, 0, 64)) return false;
    ENetAddress to{s.ip, s.port};
    server_ = enet_host_connect(host_, &to, 2, 0);
    app_ = app;
    instance_ = s.instance;
    name_ = s.name;
    isHost_ = false;
    ownId_ = 0;
    const enet_uint32 start = enet_time_get();
    while (server_ && ownId_ == 0) {
        const enet_uint32 spent = enet_time_get() - start;
        if (spent >= kNetJoinWaitMs) break;
        ENetEvent ev;
        if (enet_host_service(host_, &ev, std::min<enet_uint32>(kNetJoinWaitMs - spent, 20)) <= 0) continue;
        if (ev.type == ENET_EVENT_TYPE_CONNECT && ev.peer == server_) {
            SendFrame(server_, Wire_Hello({app_, 0, player}), true);
            continue;
        }
        Handle(ev);
    }
    if (ownId_ == 0) {
        Close();
        return false;
    }
    ownName_ = player;
    id = ownId_;
    return true;
}

// ENet drops what a peer received but the game has not taken yet when a disconnect arrives
// behind it. So a player that leaves says so in a frame of its own, after all its traffic, waits
// (bounded) until the others have it, and goes without a disconnect: each of them sees the leave
// when it comes to that frame.
void NetService::Leave() {
    const std::vector<uint8_t> leave = {static_cast<uint8_t>(FrameKind::Leave)};
    for (size_t i = 0; i < host_->peerCount; ++i) SendFrame(&host_->peers[i], leave, true);
    enet_host_flush(host_);
    const enet_uint32 start = enet_time_get();
    auto pending = [this] {
        for (size_t i = 0; i < host_->peerCount; ++i) {
            const ENetPeer& p = host_->peers[i];
            if (p.state == ENET_PEER_STATE_CONNECTED &&
                (!enet_list_empty(&p.sentReliableCommands) || !enet_list_empty(&p.outgoingCommands)))
                return true;
        }
        return false;
    };
    while (pending() && enet_time_get() - start < kNetLeaveWaitMs) {
        ENetEvent ev;
        if (enet_host_service(host_, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(ev.packet);
    }
}

void NetService::Close() {
    if (host_) {
        Leave();
        Services().erase(host_);
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    if (discovery_ != ENET_SOCKET_NULL) {
        enet_socket_destroy(discovery_);
        discovery_ = ENET_SOCKET_NULL;
    }
    if (current_) enet_packet_destroy(current_);
    current_ = nullptr;
    for (Pending& p : inbox_) enet_packet_destroy(p.packet);
    inbox_.clear();
    inboxBytes_ = 0;
    server_ = nullptr;
    waitFailed_ = false;
    roster_.clear();
    isHost_ = false;
    ownId_ = hostId_ = 0;
}

// --- serving the network --------------------------------------------------------------------

// Serving the connection never shows the game anything: payloads wait in the inbox until the
// game reads. While the inbox is full the connection is left alone, so the traffic behind it
// stays unacknowledged and its senders wait instead of it being dropped here.
void NetService::Pump() {
    if (!host_) return;
    lastPump_ = enet_time_get();
    AnswerDiscovery();
    ENetEvent ev;
    for (int i = 0; i < kPumpMaxEvents && host_ && InboxHasRoom() && enet_host_service(host_, &ev, 0) > 0;
         ++i)
        Handle(ev);
    if (host_) enet_host_flush(host_);
}

bool NetService::InboxHasRoom() const {
    return inbox_.size() < kInboxMaxPackets && inboxBytes_ + kMaxFrameBytes <= kInboxMaxBytes;
}

// A sender that only sent would never take the acknowledgements of what it sent: its reliable
// window would stay full, everything after it would pile up in ENet's queue (which ENet walks
// whole at every flush) and the other side, whose own traffic goes unacknowledged, would drop it
// after a few seconds. So sending serves the connection too, at most once a millisecond. A flush
// goes out at once only when nothing waits before it; otherwise the queue moves with the next
// acknowledgements.
void NetService::AfterSend(bool queueWasEmpty) {
    if (enet_time_get() != lastPump_) {
        Pump();
    } else if (queueWasEmpty) {
        enet_host_flush(host_);
    }
}

bool NetService::WaitForRoom() {
    const enet_uint32 start = enet_time_get();
    while (host_ && unacknowledged_ >= kNetMaxUnacknowledged && InboxHasRoom() &&
           enet_time_get() - start < kNetSendWaitMs) {
        ENetEvent ev;
        if (enet_host_service(host_, &ev, 1) > 0) Handle(ev);
    }
    lastPump_ = enet_time_get();
    // Until there is room again, later sends fail at once instead of each waiting.
    waitFailed_ = !host_ || unacknowledged_ >= kNetMaxUnacknowledged;
    return !waitFailed_;
}

void NetService::Handle(ENetEvent& ev) {
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (ev.peer == server_) {
                // Connected to a new host after the old one left: carry on as the same player.
                SendFrame(server_, Wire_Hello({app_, ownId_, ownName_}), true);
            } else if (!isHost_ && migrate_) {
                // Another player counts on this one as the next host: the old host is gone.
                HostLost();
                if (!isHost_) enet_peer_disconnect_now(ev.peer, 0);
            } else if (!isHost_) {
                enet_peer_disconnect_now(ev.peer, 0);
            }
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            PeerLeft(ev.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (isHost_) {
                HostFrame(ev.peer, ev.packet, ev.channelID);
            } else {
                ClientFrame(ev.peer, ev.packet);
            }
            break;
        default:
            break;
    }
}

void NetService::HostFrame(ENetPeer* peer, ENetPacket* packet, uint8_t channel) {
    const std::span<const uint8_t> frame{packet->data, packet->dataLength};
    const auto kind = Wire_Kind(frame);
    Member* m = MemberOf(peer);
    if (kind == FrameKind::Leave && m) {
        enet_packet_destroy(packet);
        PeerLeft(peer);
        enet_peer_reset(peer);
        return;
    }
    if (kind == FrameKind::Hello && !m) {
        if (auto h = Wire_ReadHello(frame)) HostHello(peer, *h);
    } else if (kind == FrameKind::Data && m) {
        HostData(*m, packet, channel);
        return;  // HostData owns the packet
    }
    enet_packet_destroy(packet);
}

void NetService::HostHello(ENetPeer* peer, const HelloFrame& h) {
    uint8_t refusal = 0;
    if (h.app != app_) {
        refusal = 1;
    } else if (maxPlayers_ > 0 && roster_.size() >= static_cast<size_t>(maxPlayers_)) {
        refusal = 2;
    }
    if (refusal != 0) {
        SendFrame(peer, Wire_Refuse(refusal), true);
        enet_peer_disconnect_later(peer, 0);
        return;
    }
    // A player of this session that follows its host to the next one keeps its id.
    int32_t id = h.wantedId;
    if (id <= 0 || MemberById(id) || id >= INT32_MAX / 2) id = nextId_++;
    nextId_ = std::max(nextId_, id + 1);
    roster_.push_back(Member{id, h.name, peer, peer->address.host, peer->address.port});
    SendFrame(peer, Wire_Welcome({id, ownId_, migrate_, maxPlayers_}), true);
    BroadcastRoster();
}

void NetService::HostData(Member& from, ENetPacket* packet, uint8_t channel) {
    auto d = Wire_ReadData({packet->data, packet->dataLength});
    if (!d) {
        enet_packet_destroy(packet);
        return;
    }
    const bool reliable = (packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
    const int32_t sender = from.id;
    // Passed on with the sender the host knows, never the one the frame claims.
    std::vector<uint8_t> frame;
    frame.reserve(packet->dataLength);
    Wire_DataHeader(frame, sender, d->to);
    frame.insert(frame.end(), d->payload.begin(), d->payload.end());
    (void)channel;
    for (const Member& m : roster_) {
        if (!m.peer || m.id == sender || (d->to != 0 && d->to != m.id)) continue;
        SendFrame(m.peer, frame, reliable);
    }
    // The pump that took the frame sends what it passes on when it ends.
    if (d->to == 0 || d->to == ownId_) {
        Deliver(sender, packet, kDataHeaderBytes);
    } else {
        enet_packet_destroy(packet);
    }
}

void NetService::ClientFrame(ENetPeer* peer, ENetPacket* packet) {
    const std::span<const uint8_t> frame{packet->data, packet->dataLength};
    const auto kind = Wire_Kind(frame);
    if (peer != server_ || !kind) {
        enet_packet_destroy(packet);
        return;
    }
    if (*kind == FrameKind::Leave) {
        enet_packet_destroy(packet);
        HostLost();
        return;
    }
    if (*kind == FrameKind::Data) {
        auto d = Wire_ReadData(frame);
        if (d && (d->to == 0 || d->to == ownId_) && d->from != ownId_) {
            Deliver(d->from, packet, kDataHeaderBytes);
            return;
        }
    } else if (*kind == FrameKind::Welcome) {
        if (auto w = Wire_ReadWelcome(frame)) {
            if (ownId_ == 0) ownId_ = w->yourId;
            hostId_ = w->hostId;
            migrate_ = w->migrate;
            maxPlayers_ = w->maxPlayers;
        }
    } else if (*kind == FrameKind::Roster) {
        if (auto r = Wire_ReadRoster(frame)) {
            roster_.clear();
            for (WirePlayer& p : *r)
                roster_.push_back(Member{p.id, std::move(p.name), nullptr, p.ip, p.port});
        }
    } else if (*kind == FrameKind::Refuse) {
        server_ = nullptr;
    }
    enet_packet_destroy(packet);
}

void NetService::PeerLeft(ENetPeer* peer) {
    if (isHost_) {
        const auto before = roster_.size();
        roster_.erase(
            std::remove_if(roster_.begin(), roster_.end(), [&](const Member& m) { return m.peer == peer; }),
            roster_.end());
        if (roster_.size() != before) BroadcastRoster();
    } else if (peer == server_) {
        HostLost();
    }
}

// The host left. With host migration the remaining player of the lowest id becomes the host and
// the others connect to it; without, this player is alone in what is left of the session.
void NetService::HostLost() {
    const int32_t oldHost = hostId_;
    if (server_) enet_peer_reset(server_);
    server_ = nullptr;
    roster_.erase(
        std::remove_if(roster_.begin(), roster_.end(), [&](const Member& m) { return m.id == oldHost; }),
        roster_.end());
    if (!migrate_) {
        roster_.erase(
            std::remove_if(roster_.begin(), roster_.end(), [&](const Member& m) { return m.id != ownId_; }),
            roster_.end());
        return;
    }
    const Member* next = nullptr;
    for (const Member& m : roster_) {
        if (!next || m.id < next->id) next = &m;
    }
    if (!next || next->id == ownId_) {
        isHost_ = true;
        hostId_ = ownId_;
        for (const Member& m : roster_) nextId_ = std::max(nextId_, m.id + 1);
        roster_ = {Member{ownId_, ownName_, nullptr, 0, 0}};
        return;
    }
    hostId_ = next->id;
    ENetAddress to{next->ip, next->port};
    server_ = enet_host_connect(host_, &to, 2, 0);
    // Alone until the new host takes this player in and tells who else is there.
    roster_ = {Member{ownId_, ownName_, nullptr, 0, 0}};
}

void NetService::BroadcastRoster() {
    std::vector<WirePlayer> players;
    players.reserve(roster_.size());
    for (const Member& m : roster_) players.push_back({m.id, m.ip, m.port, m.name});
    const std::vector<uint8_t> frame = Wire_Roster(players);
    for (const Member& m : roster_) {
        if (m.peer) SendFrame(m.peer, frame, true);
    }
    enet_host_flush(host_);
}

void NetService::Deliver(int32_t sender, ENetPacket* packet, size_t offset) {
    const size_t bytes = packet->dataLength;
    if (inbox_.size() >= kInboxMaxPackets || inboxBytes_ + bytes > kInboxMaxBytes) {
        enet_packet_destroy(packet);
        return;
    }
    inbox_.push_back({sender, packet, offset});
    inboxBytes_ += bytes;
}

bool NetService::SendFrame(ENetPeer* peer, std::span<const uint8_t> frame, bool reliable) {
    if (!peer || peer->state != ENET_PEER_STATE_CONNECTED) return false;
    ENetPacket* p = enet_packet_create(frame.data(), frame.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!p) return false;
    if (enet_peer_send(peer, reliable ? kChannelGuaranteed : kChannelPlain, p) != 0) {
        enet_packet_destroy(p);
        return false;
    }
    // ENet frees the packet once it is acknowledged (sent, when unreliable), or at the end.
    p->userData = &unacknowledged_;
    p->freeCallback = [](ENetPacket* done) { --*static_cast<size_t*>(done->userData); };
    ++unacknowledged_;
    return true;
}

NetService::Member* NetService::MemberOf(ENetPeer* peer) {
    for (Member& m : roster_) {
        if (m.peer == peer) return &m;
    }
    return nullptr;
}

NetService::Member* NetService::MemberById(int32_t id) {
    for (Member& m : roster_) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

// --- the game's side ------------------------------------------------------------------------

std::vector<NetPlayer> NetService::RemotePlayers() const {
    std::vector<NetPlayer> out;
    for (const Member& m : roster_) {
        if (m.id != ownId_) out.push_back({m.id, m.name});
    }
    return out;
}

bool NetService::Send(int32_t to, std::span<const uint8_t> payload, bool guaranteed) {
    if (!host_) return false;
    if (to != 0 && to != ownId_ && !MemberById(to)) return false;
    std::vector<uint8_t> frame;
    frame.reserve(kDataHeaderBytes + payload.size());
    Wire_DataHeader(frame, ownId_, to);
    frame.insert(frame.end(), payload.begin(), payload.end());
    if (to == ownId_) {
        if (ENetPacket* p = enet_packet_create(frame.data(), frame.size(), 0))
            Deliver(ownId_, p, kDataHeaderBytes);
        return true;
    }
    // A game that sends faster than the others acknowledge waits for them: a queue that only
    // grew would make every later send slower.
    if (unacknowledged_ < kNetMaxUnacknowledged) waitFailed_ = false;
    if (unacknowledged_ >= kNetMaxUnacknowledged && (waitFailed_ || !WaitForRoom())) return false;
    bool ok = true;
    bool queueWasEmpty = true;
    auto sendTo = [&](ENetPeer* peer) {
        queueWasEmpty = queueWasEmpty && enet_list_empty(&peer->outgoingCommands);
        return SendFrame(peer, frame, guaranteed);
    };
    if (!isHost_) {
        // Everything goes through the host; alone in a session, a send to all reaches nobody.
        if (server_ && server_->state == ENET_PEER_STATE_CONNECTED) ok = sendTo(server_);
    } else {
        for (const Member& m : roster_) {
            if (m.peer && (to == 0 || m.id == to)) ok = sendTo(m.peer) && ok;
        }
    }
    AfterSend(queueWasEmpty);
    return ok;
}

bool NetService::Next(int32_t& sender, std::span<const uint8_t>& payload) {
    if (current_) enet_packet_destroy(current_);
    current_ = nullptr;
    if (inbox_.empty()) return false;
    const Pending p = inbox_.front();
    inbox_.pop_front();
    inboxBytes_ -= p.packet->dataLength;
    current_ = p.packet;
    sender = p.sender;
    payload = {p.packet->data + p.offset, p.packet->dataLength - p.offset};
    return true;
}

std::string Net_LocalAddress() {
    // The interfaces give the machine's addresses without a name look-up that could leave it.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    uint32_t best = 0;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        const bool loop = (ip >> 24) == 127;
        if (best == 0 || ((best >> 24) == 127 && !loop)) best = ip;
    }
    freeifaddrs(list);
    if (best == 0) return "";
    return std::to_string(best >> 24) + "." + std::to_string((best >> 16) & 255) + "." +
           std::to_string((best >> 8) & 255) + "." + std::to_string(best & 255);
}

}  // namespace brindle
