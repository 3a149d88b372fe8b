/*
 * Turns a TMess into the little-endian payload described in packet.h and back again. Encode
 * appends to the caller's buffer. Decode checks sizes and string lengths before it writes anything
 * into the message.
 */
#include "net/packet.h"

#include <cstring>
#include <string>

namespace brindle {

namespace {

void PutI32(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// For example, the bytes 10 00 00 00 read as 16.
int32_t GetI32(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace

bool Packet_Encode(const TMess& m, std::vector<uint8_t>& out) {
    // Checked before anything is appended, so out stays unchanged on refusal.
    if (m.val.isString() && m.val.str().size() > kPacketMaxSendString) return false;
    out.push_back(m.ismessage ? 1 : 0);
    PutI32(out, m.messid);
    if (m.val.isString()) {
        const std::string& s = m.val.str();
        out.push_back(1);
        PutI32(out, static_cast<int32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
        return true;
    }
    out.push_back(0);
    uint64_t bits = 0;
    // The double's bits are copied out byte by byte. For example, 1.0 is sent as 00 00 00 00 00 00
    // F0 3F.
    std::memcpy(&bits, &m.val.val, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return true;
}

bool Packet_Decode(std::span<const uint8_t> bytes, TMess& m) {
    if (bytes.size() < kPacketHeaderBytes || bytes.size() > kPacketBufferBytes) return false;
    const uint8_t* p = bytes.data();
    const bool isString = p[5] != 0;
    if (isString) {
        if (bytes.size() < kPacketStringHeaderBytes) return false;
        const int32_t length = GetI32(p + 6);
        if (length < 0 || length > kPacketMaxStringLength) return false;
        // The length must account for every byte after the 10-byte header. For example, "abc"
        // makes a 13-byte packet with length 3.
        if (static_cast<size_t>(length) != bytes.size() - kPacketStringHeaderBytes) return false;
        m.val.setString(std::string(reinterpret_cast<const char*>(p + 10), static_cast<size_t>(length)));
    } else {
        // A real packet is exactly 14 bytes.
        if (bytes.size() != kPacketHeaderBytes + 8) return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[6 + i]) << (8 * i);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        m.val.setReal(v);
    }
    // The header fields are set only after every check has passed, so a rejected packet leaves m
    // untouched.
    m.ismessage = p[0] != 0;
    m.messid = GetI32(p + 1);
    return true;
}

}  // namespace brindle
