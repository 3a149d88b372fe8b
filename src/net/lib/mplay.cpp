// The mplay_ functions: connections, sessions, players, shared data and messages. None of them
// reports a runtime error; failures show only in their results.
#include "net/net.h"

#include "game/game.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// Script results here are reals: 1 on success and 0 on failure, so a script can test them as true
// or false.
void SetFlag(RValue& r, bool ok) {
    r.setReal(ok ? 1 : 0);
}

// A player argument: a number is an id (0 all players), a string the first player of that name
// in a fresh list (-1, which matches nobody, when there is none).
int32_t PlayerArg(CallContext& ctx, const RValue& v) {
    // A name lookup goes through Mplay_PlayerFind, so it pumps the service and replaces
    // mp.players, which is the list that mplay_player_name and mplay_player_id index.
    if (v.isString()) return Mplay_PlayerByName(ctx.game, v.str());
    return Arg_Int32(v);
}

void F_mplay_init_ipx(CallContext& ctx, int, const RValue*, RValue& r) {
    // IPX, modem and serial all go through Mplay_InitMissing. It traces the missing provider only
    // while no connection exists and returns false in both cases, so these calls always give 0.
    SetFlag(r, Mplay_InitMissing(ctx.game, NetConnection::Ipx));
}

void F_mplay_init_tcpip(CallContext& ctx, int, const RValue* a, RValue& r) {
    // a[0] is "host:port". An empty host leaves the service finding sessions by broadcast on the
    // local network, and a missing port means the service's defaults.
    SetFlag(r, Mplay_InitTcpip(ctx.game, Arg_Str(a[0])));
}

void F_mplay_init_modem(CallContext& ctx, int, const RValue*, RValue& r) {
    SetFlag(r, Mplay_InitMissing(ctx.game, NetConnection::Modem));
}

void F_mplay_init_serial(CallContext& ctx, int, const RValue*, RValue& r) {
    SetFlag(r, Mplay_InitMissing(ctx.game, NetConnection::Serial));
}

void F_mplay_connect_status(CallContext& ctx, int, const RValue*, RValue& r) {
    // The NetConnection value as a real. Of the init functions shown, only mplay_init_tcpip sets
    // it (to 2), and mplay_end puts it back to 0.
    r.setReal(static_cast<double>(Multiplayer_Of(ctx.game).connection));
}

void F_mplay_end(CallContext& ctx, int, const RValue*, RValue&) {
    Mplay_End(ctx.game);
}

void F_mplay_session_mode(CallContext& ctx, int, const RValue* a, RValue&) {
    // Only Mplay_SessionCreate reads this, so it affects sessions created after the call. A joined
    // session takes host migration from the host's welcome instead.
    Multiplayer_Of(ctx.game).sessionMode = Arg_NonZero(a[0]);
}

void F_mplay_session_create(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The arguments are the session name, the player limit (NetService::Create treats 0 or less as
    // no limit) and this player's name. It fails while a session is already created or joined.
    SetFlag(r, Mplay_SessionCreate(ctx.game, Arg_Str(a[0]), Arg_Int32(a[1]), Arg_Str(a[2])));
}

void F_mplay_session_find(CallContext& ctx, int, const RValue*, RValue& r) {
    // Blocks while the service waits for answers, then replaces mp.sessions. The returned count
    // bounds the 0-based indices that mplay_session_name and mplay_session_join accept.
    r.setReal(Mplay_SessionFind(ctx.game));
}

void F_mplay_session_name(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setString(Mplay_SessionName(ctx.game, Arg_Int32(a[0])));
}

void F_mplay_session_join(CallContext& ctx, int, const RValue* a, RValue& r) {
    // a[0] indexes the list from the last mplay_session_find. On success sessionStatus becomes 2.
    SetFlag(r, Mplay_SessionJoin(ctx.game, Arg_Int32(a[0]), Arg_Str(a[1])));
}

void F_mplay_session_status(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setReal(Multiplayer_Of(ctx.game).sessionStatus);
}

void F_mplay_session_end(CallContext& ctx, int, const RValue*, RValue&) {
    Mplay_SessionEnd(ctx.game);
}

void F_mplay_player_find(CallContext& ctx, int, const RValue*, RValue& r) {
    // Rebuilds mp.players with this player at index 0 and the remote players after it. Outside an
    // active session the list is left empty and 0 is returned.
    r.setReal(Mplay_PlayerFind(ctx.game));
}

const NetPlayer* ListedPlayer(CallContext& ctx, const RValue& numb) {
    Multiplayer& mp = Multiplayer_Of(ctx.game);
    const int32_t i = Arg_Int32(numb);
    // Indices refer to the list from the last player find or name lookup. Outside a session, or
    // out of range, the result is nullptr, which the callers turn into "" and 0.
    if (!Mplay_InSession(ctx.game) || i < 0 || static_cast<size_t>(i) >= mp.players.size()) return nullptr;
    return &mp.players[static_cast<size_t>(i)];
}

void F_mplay_player_name(CallContext& ctx, int, const RValue* a, RValue& r) {
    const NetPlayer* p = ListedPlayer(ctx, a[0]);
    r.setString(p ? p->name : "");
}

void F_mplay_player_id(CallContext& ctx, int, const RValue* a, RValue& r) {
    const NetPlayer* p = ListedPlayer(ctx, a[0]);
    r.setReal(p ? p->id : 0);
}

void F_mplay_data_write(CallContext& ctx, int, const RValue* a, RValue& r) {
    // a[0] is the shared-data index, 0 to kMaxSharedIndex. Whether delivery is guaranteed comes
    // from mplay_data_mode.
    SetFlag(r, Mplay_DataWrite(ctx.game, Arg_Int32(a[0]), a[1]));
}

void F_mplay_data_read(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Pending traffic is received first, so the value is the latest that has arrived. An invalid
    // index or no session gives a default RValue.
    r = Mplay_DataRead(ctx.game, Arg_Int32(a[0]));
}

void F_mplay_data_mode(CallContext& ctx, int, const RValue* a, RValue&) {
    Multiplayer_Of(ctx.game).dataMode = Arg_NonZero(a[0]);
}

template <bool kGuaranteed>
void F_mplay_message_send(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Outside a session r is left exactly as the caller passed it.
    if (!Mplay_InSession(ctx.game)) return;
    const int32_t to = PlayerArg(ctx, a[0]);
    // An unknown name stops here. A numeric argument goes on, with 0 meaning every player, and
    // NetService::Send refuses an id that is not in the session.
    if (a[0].isString() && to < 0) return;
    SetFlag(r, Mplay_MessageSend(ctx.game, to, Arg_Int32(a[1]), a[2], kGuaranteed));
}

void F_mplay_message_receive(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (!Mplay_InSession(ctx.game)) return;
    const int32_t from = PlayerArg(ctx, a[0]);
    if (a[0].isString() && from < 0) return;
    // On success the message becomes mp.current, which the mplay_message_id, value, player and
    // name functions read until the next successful receive.
    SetFlag(r, Mplay_MessageReceive(ctx.game, from));
}

void F_mplay_message_id(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setReal(Multiplayer_Of(ctx.game).current.messid);
}

void F_mplay_message_value(CallContext& ctx, int, const RValue*, RValue& r) {
    r = Multiplayer_Of(ctx.game).current.val;
}

void F_mplay_message_player(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setReal(Multiplayer_Of(ctx.game).current.player);
}

void F_mplay_message_name(CallContext& ctx, int, const RValue*, RValue& r) {
    // Finds the sender of mp.current in a freshly built player list; a sender that has left gives
    // "(unknown)".
    r.setString(Mplay_MessageName(ctx.game));
}

void F_mplay_message_count(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (!Mplay_InSession(ctx.game)) return;
    const int32_t from = PlayerArg(ctx, a[0]);
    Mplay_ReceivePending(ctx.game);
    // An unknown name gives -1, which matches no sender, so it counts 0 here and clears nothing in
    // mplay_message_clear.
    r.setReal(static_cast<double>(Multiplayer_Of(ctx.game).queue.Count(from)));
}

void F_mplay_message_clear(CallContext& ctx, int, const RValue* a, RValue&) {
    if (!Mplay_InSession(ctx.game)) return;
    const int32_t from = PlayerArg(ctx, a[0]);
    Mplay_ReceivePending(ctx.game);
    Multiplayer_Of(ctx.game).queue.Clear(from);
}

void F_mplay_ipaddress(CallContext&, int, const RValue*, RValue& r) {
    // Needs no connection: it reads the machine's interfaces and prefers a non-loopback IPv4
    // address.
    r.setString(Net_LocalAddress());
}

// Binds script names to handlers. Both send names share one template and differ only in guaranteed
// delivery.
constexpr FunctionDef kMultiplayerFunctions[] = {
    {"mplay_init_ipx", F_mplay_init_ipx, 0},
    {"mplay_init_tcpip", F_mplay_init_tcpip, 1},
    {"mplay_init_modem", F_mplay_init_modem, 2},
    {"mplay_init_serial", F_mplay_init_serial, 5},
    {"mplay_connect_status", F_mplay_connect_status, 0},
    {"mplay_end", F_mplay_end, 0},
    {"mplay_session_mode", F_mplay_session_mode, 1},
    {"mplay_session_create", F_mplay_session_create, 3},
    {"mplay_session_find", F_mplay_session_find, 0},
    {"mplay_session_name", F_mplay_session_name, 1},
    {"mplay_session_join", F_mplay_session_join, 2},
    {"mplay_session_status", F_mplay_session_status, 0},
    {"mplay_session_end", F_mplay_session_end, 0},
    {"mplay_player_find", F_mplay_player_find, 0},
    {"mplay_player_name", F_mplay_player_name, 1},
    {"mplay_player_id", F_mplay_player_id, 1},
    {"mplay_data_write", F_mplay_data_write, 2},
    {"mplay_data_read", F_mplay_data_read, 1},
    {"mplay_data_mode", F_mplay_data_mode, 1},
    {"mplay_message_send", F_mplay_message_send<false>, 3},
    {"mplay_message_send_guaranteed", F_mplay_message_send<true>, 3},
    {"mplay_message_receive", F_mplay_message_receive, 1},
    {"mplay_message_id", F_mplay_message_id, 0},
    {"mplay_message_value", F_mplay_message_value, 0},
    {"mplay_message_player", F_mplay_message_player, 0},
    {"mplay_message_name", F_mplay_message_name, 0},
    {"mplay_message_count", F_mplay_message_count, 1},
    {"mplay_message_clear", F_mplay_message_clear, 1},
    {"mplay_ipaddress", F_mplay_ipaddress, 0},
};

}  // namespace

void Functions_RegisterMultiplayer(FunctionRegistry& registry) {
    registry.AddTable(kMultiplayerFunctions);
}

}  // namespace brindle
