#pragma once
// Multiplayer: the connection, the session, the players, the shared data and the message queue
// of one game, over the session service (net/service.h). Everything runs on the game's thread:
// incoming traffic reaches the game only when a function reads data or messages.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/packet.h"
#include "net/queue.h"
#include "net/service.h"

namespace brindle {

struct Game;

enum class NetConnection : int32_t { None = 0, Ipx = 1, TcpIp = 2, Modem = 3, Serial = 4 };

struct Multiplayer {
    NetConnection connection = NetConnection::None;
    std::unique_ptr<NetService> service;
    int32_t sessionStatus = 0;  // 0 none, 1 created (host), 2 joined
    bool sessionMode = false;   // host migration for later creations
    bool dataMode = true;       // shared-data writes are guaranteed
    std::vector<NetSession> sessions;
    std::vector<NetPlayer> players;
    NetPlayer own;
    std::vector<RValue> shared;
    MessageQueue queue;
    TMess current;
    std::vector<uint8_t> sendBuffer;  // reused by every send
};

Multiplayer& Multiplayer_Of(Game& game);

// Connecting (false when a connection exists or the provider is missing).
bool Mplay_InitTcpip(Game& game, const std::string& addr);
bool Mplay_InitMissing(Game& game, NetConnection kind);
void Mplay_End(Game& game);

// Sessions
bool Mplay_SessionCreate(Game& game, const std::string& name, int32_t players, const std::string& player);
int32_t Mplay_SessionFind(Game& game);
std::string Mplay_SessionName(Game& game, int32_t numb);
bool Mplay_SessionJoin(Game& game, int32_t numb, const std::string& player);
void Mplay_SessionEnd(Game& game);
bool Mplay_InSession(Game& game);

// Players
int32_t Mplay_PlayerFind(Game& game);
// The id of the first player of that name in a fresh list; -1 when none.
int32_t Mplay_PlayerByName(Game& game, const std::string& name);

// Traffic
// Serves the connection once a step: acknowledgements, discovery answers, players joining and
// the host passing traffic on go on while the game does not call mplay_ functions. What arrives
// waits until the game reads it. Nothing is made for a game without multiplayer.
void Mplay_Step(Game& game);
void Mplay_ReceivePending(Game& game);
bool Mplay_DataWrite(Game& game, int32_t ind, const RValue& val);
RValue Mplay_DataRead(Game& game, int32_t ind);
bool Mplay_MessageSend(Game& game, int32_t player, int32_t id, const RValue& val, bool guaranteed);
bool Mplay_MessageReceive(Game& game, int32_t player);
std::string Mplay_MessageName(Game& game);

}  // namespace brindle
