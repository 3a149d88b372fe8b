/*
 * Links the script-level multiplayer calls to a NetService held in each game's Multiplayer state.
 * A connection gates the session calls, and the session status together with the service's own
 * session check gates all traffic. Incoming payloads are pulled only when the game reads data,
 * messages or counts: Mplay_ReceivePending drains the service into the message queue and the
 * shared-data array. Sends encode a TMess into the reused send buffer and pass it to the service.
 * Calls are expected in this order: init, create or find then join, traffic, session end, end.
 */
#include "net/net.h"

#include <algorithm>

#include "game/game.h"
#include "platform/trace.h"

namespace brindle {

Multiplayer& Multiplayer_Of(Game& game) {
    // The state is created on first use, so any mplay_ call gives the game one. Mplay_Step tests
    // game.net directly so that it creates nothing.
    if (!game.net) game.net = std::make_shared<Multiplayer>();
    return *game.net;
}

namespace {

// Sessions belong to one game: its GUID from the header, or its game id when it has none.
NetGuid AppId(const Game& game) {
    NetGuid app = game.data.guid;
    if (std::all_of(app.begin(), app.end(), [](uint8_t b) { return b == 0; })) {
        const auto id = static_cast<uint32_t>(game.gameId);
        // The game id is written little-endian into the first four bytes. For example, id
        // 0x01020304 gives bytes 04 03 02 01, and the remaining bytes stay zero.
        for (int i = 0; i < 4; ++i) app[i] = static_cast<uint8_t>(id >> (8 * i));
    }
    return app;
}

bool Connected(const Multiplayer& mp) {
    return mp.connection != NetConnection::None;
}

bool Active(const Multiplayer& mp) {
    // A nonzero sessionStatus is not enough on its own; the service's own view of the session is
    // consulted too.
    return Connected(mp) && mp.sessionStatus != 0 && mp.service && mp.service->InSession();
}

void GrowShared(Multiplayer& mp, int32_t ind) {
    // Grows the array to ind+1 with default values and never shrinks it. Callers check ind against
    // kMaxSharedIndex first, because the index alone sizes the vector.
    if (mp.shared.size() <= static_cast<size_t>(ind)) mp.shared.resize(static_cast<size_t>(ind) + 1);
}

// The TCP/IP address "host:port": the port after the first ":" (16 bits), the host before it.
bool SplitAddress(const std::string& addr, std::string& host, uint16_t& port) {
    const size_t colon = addr.find(':');
    host = addr.substr(0, colon);
    port = 0;
    if (colon == std::string::npos) return true;
    const std::string digits = addr.substr(colon + 1);
    // At most five digits keeps stol from overflowing, so the 65535 test is the only range check
    // needed.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return false;
    const long v = std::stol(digits);
    if (v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

// --- connecting -----------------------------------------------------------------------------

bool Mplay_InitTcpip(Game& game, const std::string& addr) {
    Multiplayer& mp = Multiplayer_Of(game);
    // A second init fails and leaves the existing connection as it is.
    if (Connected(mp)) return false;
    std::string host;
    uint16_t port = 0;
    if (!SplitAddress(addr, host, port)) return false;
    auto service = std::make_unique<NetService>();
    if (!service->Init(host, port)) return false;
    // The service is stored only after Init succeeds, so a failure leaves the game unconnected.
    mp.service = std::move(service);
    mp.connection = NetConnection::TcpIp;
    return true;
}

bool Mplay_InitMissing(Game& game, NetConnection kind) {
    // Indexed by the NetConnection value.
    static const char* const kNames[] = {"", "IPX", "TCP/IP", "modem", "serial"};
    if (Connected(Multiplayer_Of(game))) return false;
    Trace_Write(std::string("Multiplayer: no ") + kNames[static_cast<int>(kind)] +
                " service provider on this system");
    return false;
}

void Mplay_End(Game& game) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Connected(mp)) return;
    // The session ends before the service is destroyed, so the service can leave its peers first.
    Mplay_SessionEnd(game);
    mp.service.reset();
    mp.connection = NetConnection::None;
}

// --- sessions -------------------------------------------------------------------------------

bool Mplay_SessionCreate(Game& game, const std::string& name, int32_t players, const std::string& player) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Connected(mp) || !mp.service || mp.sessionStatus != 0) return false;
    int32_t id = 0;
    if (!mp.service->Create(AppId(game), name, players, mp.sessionMode, player, id)) return false;
    // Remembered so that Mplay_PlayerFind can put this player first in the list.
    mp.own = {id, player};
    mp.sessionStatus = 1;
    return true;
}

int32_t Mplay_SessionFind(Game& game) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Connected(mp) || !mp.service) return 0;
    // Replaces the previous list even with an empty one, so indices from an earlier find no longer
    // apply.
    mp.sessions = mp.service->Find(AppId(game));
    return static_cast<int32_t>(mp.sessions.size());
}

std::string Mplay_SessionName(Game& game, int32_t numb) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Connected(mp) || numb < 0 || static_cast<size_t>(numb) >= mp.sessions.size()) return "";
    return mp.sessions[static_cast<size_t>(numb)].name;
}

bool Mplay_SessionJoin(Game& game, int32_t numb, const std::string& player) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Connected(mp) || !mp.service || mp.sessionStatus != 0) return false;
    if (numb < 0 || static_cast<size_t>(numb) >= mp.sessions.size()) return false;
    int32_t id = 0;
    if (!mp.service->Join(AppId(game), mp.sessions[static_cast<size_t>(numb)], player, id)) return false;
    mp.own = {id, player};
    mp.sessionStatus = 2;
    return true;
}

void Mplay_SessionEnd(Game& game) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Connected(mp) || mp.sessionStatus == 0) return;
    if (mp.service) mp.service->Close();
    // The status is reset even when no service exists.
    mp.sessionStatus = 0;
}

bool Mplay_InSession(Game& game) {
    return Active(Multiplayer_Of(game));
}

// --- players --------------------------------------------------------------------------------

int32_t Mplay_PlayerFind(Game& game) {
    Multiplayer& mp = Multiplayer_Of(game);
    // Cleared before the session test, so outside a session the list is empty and ListedPlayer
    // finds nobody.
    mp.players.clear();
    if (!Active(mp)) return 0;
    // Pumping first lets joins and leaves that have already arrived show in the roster.
    mp.service->Pump();
    mp.players.push_back(mp.own);
    for (NetPlayer& p : mp.service->RemotePlayers()) mp.players.push_back(std::move(p));
    return static_cast<int32_t>(mp.players.size());
}

int32_t Mplay_PlayerByName(Game& game, const std::string& name) {
    Multiplayer& mp = Multiplayer_Of(game);
    Mplay_PlayerFind(game);
    for (const NetPlayer& p : mp.players) {
        if (p.name == name) return p.id;
    }
    return -1;
}

// --- traffic --------------------------------------------------------------------------------

void Mplay_Step(Game& game) {
    if (game.net && game.net->service) game.net->service->Pump();
}

void Mplay_ReceivePending(Game& game) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Active(mp)) return;
    mp.service->Pump();
    int32_t sender = 0;
    std::span<const uint8_t> payload;
    // A payload view stays valid only until the next call to Next, because the service frees the
    // previous packet then; Message_Accept therefore copies what it keeps.
    while (mp.service->Next(sender, payload)) {
        if (sender == 0) continue;  // the service's own notices
        // A packet too long for the receive buffer ends this round; it is dropped, so the
        // traffic after it arrives at the next one.
        if (payload.size() > kPacketBufferBytes) break;
        Message_Accept(payload, sender, mp.queue, mp.shared);
    }
}

bool Mplay_DataWrite(Game& game, int32_t ind, const RValue& val) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Active(mp) || ind < 0 || ind > kMaxSharedIndex) return false;
    GrowShared(mp, ind);
    // Player 0 means the update goes to every player, and messid carries the shared-data index.
    TMess m{0, false, ind, val};
    mp.sendBuffer.clear();
    if (!Packet_Encode(m, mp.sendBuffer)) return false;
    if (!mp.service->Send(0, mp.sendBuffer, mp.dataMode)) return false;
    // The local copy is written only after a successful send, so a failed write keeps the old
    // value.
    mp.shared[static_cast<size_t>(ind)] = val;
    return true;
}

RValue Mplay_DataRead(Game& game, int32_t ind) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Active(mp) || ind < 0 || ind > kMaxSharedIndex) return RValue{};
    // The array is grown before the receive so that the index is valid even if nothing arrives for
    // it.
    GrowShared(mp, ind);
    Mplay_ReceivePending(game);
    return mp.shared[static_cast<size_t>(ind)];
}

bool Mplay_MessageSend(Game& game, int32_t player, int32_t id, const RValue& val, bool guaranteed) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Active(mp)) return false;
    // player is not encoded in the payload; only Send uses it, as the addressee.
    TMess m{player, true, id, val};
    mp.sendBuffer.clear();
    if (!Packet_Encode(m, mp.sendBuffer)) return false;
    return mp.service->Send(player, mp.sendBuffer, guaranteed);
}

bool Mplay_MessageReceive(Game& game, int32_t player) {
    Multiplayer& mp = Multiplayer_Of(game);
    if (!Active(mp)) return false;
    Mplay_ReceivePending(game);
    // Filter 0 takes the oldest unread message from any sender.
    return mp.queue.Take(player, mp.current);
}

std::string Mplay_MessageName(Game& game) {
    Multiplayer& mp = Multiplayer_Of(game);
    Mplay_PlayerFind(game);
    for (const NetPlayer& p : mp.players) {
        if (p.id == mp.current.player) return p.name;
    }
    return "(unknown)";
}

}  // namespace brindle
