/*
 * Encodes and decodes the session's connection frames and its discovery datagrams as little-endian
 * byte strings. Writer appends fields, and Reader takes them back in the same order. Reader
 * latches its first failure, so each Wire_Read function reads every field and then checks the
 * result once with Done, which rejects input that is too short as well as input with bytes left
 * over. Frames begin with a kind byte, and discovery datagrams begin with a four-byte magic
 * followed by the version byte.
 */
#include "net/wire.h"

#include <algorithm>
#include <cstring>

namespace brindle {

namespace {

struct Writer {
    std::vector<uint8_t> out;
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
    }
    void U32(uint32_t v) { I32(static_cast<int32_t>(v)); }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void Name(const std::string& s) {
        // Longer names are cut to kWireMaxName bytes, so Reader::Name never rejects a name written
        // here for its length.
        const size_t n = std::min(s.size(), kWireMaxName);
        U16(static_cast<uint16_t>(n));
        Bytes(s.data(), n);
    }
};

// Reads fields in order; the first read past the end sets failed and every later read gives 0.
struct Reader {
    std::span<const uint8_t> in;
    size_t at = 0;
    bool failed = false;
    bool Has(size_t n) {
        // at never passes in.size(), so the subtraction cannot wrap. Once failed is set it stays
        // set, even for a zero-byte request.
        if (failed || in.size() - at < n) failed = true;
        return !failed;
    }
    uint8_t U8() { return Has(1) ? in[at++] : 0; }
    uint16_t U16() {
        if (!Has(2)) return 0;
        const auto v = static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t U32() {
        if (!Has(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    NetGuid Guid() {
        NetGuid g{};
        if (Has(16)) {
            std::memcpy(g.data(), in.data() + at, 16);
            at += 16;
        }
        return g;
    }
    std::string Name() {
        const uint16_t n = U16();
        // A length above kWireMaxName fails the read even when the bytes are present, because
        // Writer never produces such a length.
        if (n > kWireMaxName || !Has(n)) {
            failed = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(in.data() + at), n);
        at += n;
        return s;
    }
    bool Done() const { return !failed && at == in.size(); }
};

constexpr char kQueryMagic[4] = {'B', 'R', 'N', 'Q'};
constexpr char kReplyMagic[4] = {'B', 'R', 'N', 'R'};

bool Magic(Reader& r, const char (&magic)[4]) {
    // The magic is compared at offset 0 of in, not at at, so this expects a fresh Reader. It then
    // puts at just past the magic so the version byte is read next.
    if (!r.Has(4) || std::memcmp(r.in.data(), magic, 4) != 0) return false;
    r.at = 4;
    return r.U8() == kWireVersion;
}

Reader FrameOf(std::span<const uint8_t> frame, FrameKind kind) {
    Reader r{frame};
    // A wrong kind byte fails the Reader, so every later field reads as 0 and the final Done check
    // rejects the frame.
    if (r.U8() != static_cast<uint8_t>(kind)) r.failed = true;
    return r;
}

}  // namespace

std::vector<uint8_t> Wire_Hello(const HelloFrame& h) {
    Writer w;
    w.U8(static_cast<uint8_t>(FrameKind::Hello));
    w.U8(kWireVersion);
    w.Bytes(h.app.data(), h.app.size());
    w.I32(h.wantedId);
    w.Name(h.name);
    return std::move(w.out);
}

std::vector<uint8_t> Wire_Welcome(const WelcomeFrame& f) {
    Writer w;
    w.U8(static_cast<uint8_t>(FrameKind::Welcome));
    w.I32(f.yourId);
    w.I32(f.hostId);
    w.U8(f.migrate ? 1 : 0);
    w.I32(f.maxPlayers);
    return std::move(w.out);
}

std::vector<uint8_t> Wire_Refuse(uint8_t reason) {
    return {static_cast<uint8_t>(FrameKind::Refuse), reason};
}

std::vector<uint8_t> Wire_Roster(std::span<const WirePlayer> players) {
    Writer w;
    w.U8(static_cast<uint8_t>(FrameKind::Roster));
    // Players beyond kWireMaxRoster are dropped, which keeps the count within what Wire_ReadRoster
    // accepts.
    const size_t n = std::min(players.size(), kWireMaxRoster);
    w.U16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) {
        w.I32(players[i].id);
        w.U32(players[i].ip);
        w.U16(players[i].port);
        w.Name(players[i].name);
    }
    return std::move(w.out);
}

void Wire_DataHeader(std::vector<uint8_t>& out, int32_t from, int32_t to) {
    // The nine-byte header (kind and two I32 values) is appended after whatever out already holds.
    // Wire_ReadData reads the header from the start, so out must be empty when this is called.
    Writer w{std::move(out)};
    w.U8(static_cast<uint8_t>(FrameKind::Data));
    w.I32(from);
    w.I32(to);
    out = std::move(w.out);
}

std::vector<uint8_t> Wire_Query(const NetGuid& app) {
    Writer w;
    w.Bytes(kQueryMagic, 4);
    w.U8(kWireVersion);
    w.Bytes(app.data(), app.size());
    return std::move(w.out);
}

std::vector<uint8_t> Wire_Reply(const DiscoveryReply& r) {
    Writer w;
    w.Bytes(kReplyMagic, 4);
    w.U8(kWireVersion);
    w.Bytes(r.app.data(), r.app.size());
    w.Bytes(r.instance.data(), r.instance.size());
    // The reply is 49 bytes before the name: 4 magic, 1 version, 16 app, 16 instance, 2 port, 4
    // players, 4 maxPlayers, 2 name length.
    w.U16(r.port);
    w.I32(r.players);
    w.I32(r.maxPlayers);
    w.Name(r.name);
    return std::move(w.out);
}

std::optional<FrameKind> Wire_Kind(std::span<const uint8_t> frame) {
    // Only the kind bytes 1 through 6 are accepted; any other first byte, or an empty frame, gives
    // nullopt.
    if (frame.empty() || frame[0] < 1 || frame[0] > 6) return std::nullopt;
    return static_cast<FrameKind>(frame[0]);
}

std::optional<HelloFrame> Wire_ReadHello(std::span<const uint8_t> frame) {
    Reader r = FrameOf(frame, FrameKind::Hello);
    if (r.U8() != kWireVersion) return std::nullopt;
    HelloFrame h;
    h.app = r.Guid();
    h.wantedId = r.I32();
    h.name = r.Name();
    if (!r.Done()) return std::nullopt;
    return h;
}

std::optional<WelcomeFrame> Wire_ReadWelcome(std::span<const uint8_t> frame) {
    Reader r = FrameOf(frame, FrameKind::Welcome);
    WelcomeFrame f;
    f.yourId = r.I32();
    f.hostId = r.I32();
    f.migrate = r.U8() != 0;
    f.maxPlayers = r.I32();
    // Both ids must be positive. Id 0 is not a player, since Send uses 0 to address every other
    // player.
    if (!r.Done() || f.yourId <= 0 || f.hostId <= 0) return std::nullopt;
    return f;
}

std::optional<std::vector<WirePlayer>> Wire_ReadRoster(std::span<const uint8_t> frame) {
    Reader r = FrameOf(frame, FrameKind::Roster);
    const uint16_t n = r.U16();
    if (n > kWireMaxRoster) return std::nullopt;
    std::vector<WirePlayer> players;
    for (uint16_t i = 0; i < n && !r.failed; ++i) {
        WirePlayer p;
        p.id = r.I32();
        p.ip = r.U32();
        p.port = r.U16();
        p.name = r.Name();
        // A single non-positive id fails the whole roster. The loop test on r.failed then stops
        // reading, so no further entries are parsed.
        if (p.id <= 0) r.failed = true;
        players.push_back(std::move(p));
    }
    if (!r.Done()) return std::nullopt;
    return players;
}

std::optional<DataFrame> Wire_ReadData(std::span<const uint8_t> frame) {
    Reader r = FrameOf(frame, FrameKind::Data);
    DataFrame d;
    d.from = r.I32();
    d.to = r.I32();
    // Done is not checked here because the payload is everything after the header. The payload may
    // be empty, and it is a view into frame, so it is valid only while those bytes are.
    if (r.failed) return std::nullopt;
    d.payload = frame.subspan(r.at);
    return d;
}

std::optional<NetGuid> Wire_ReadQuery(std::span<const uint8_t> datagram) {
    Reader r{datagram};
    if (!Magic(r, kQueryMagic)) return std::nullopt;
    // On a datagram that is too short, Guid returns all zeros and sets failed, so Done rejects the
    // query.
    NetGuid app = r.Guid();
    if (!r.Done()) return std::nullopt;
    return app;
}

std::optional<DiscoveryReply> Wire_ReadReply(std::span<const uint8_t> datagram) {
    Reader r{datagram};
    if (!Magic(r, kReplyMagic)) return std::nullopt;
    DiscoveryReply d;
    d.app = r.Guid();
    d.instance = r.Guid();
    d.port = r.U16();
    d.players = r.I32();
    d.maxPlayers = r.I32();
    d.name = r.Name();
    if (!r.Done()) return std::nullopt;
    return d;
}

}  // namespace brindle
