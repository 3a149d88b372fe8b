#pragma once
// One multiplayer message (`TMess`) and its packet payload, the bytes every copy of a game sends
// and reads. Little-endian:
//   ismessage  1 byte     1 message, 0 shared-data update
//   messid     4 bytes    signed: the message id or the shared-data index
//   isstring   1 byte     1 when the value is a string
//   length     4 bytes    signed, strings only: the number of string bytes
//   string     length     strings only: UTF-8
//   real       8 bytes    reals only: IEEE 754 double
// The sender is not in the payload: the session service reports it.
#include <cstdint>
#include <span>
#include <vector>

#include "script/value.h"

namespace brindle {

struct TMess {
    int32_t player = 0;  // the sender on receipt, the addressee when sending; 0 = all players
    bool ismessage = false;
    int32_t messid = 0;
    RValue val;
};

// Packets are received into a buffer of this size: a longer one cannot be received.
inline constexpr size_t kPacketBufferBytes = 32000;
inline constexpr int32_t kPacketMaxStringLength = 32000;
inline constexpr size_t kPacketHeaderBytes = 6;         // ismessage, messid, isstring
inline constexpr size_t kPacketStringHeaderBytes = 10;  // ... and length
// The longest string whose packet fits the receive buffer; longer ones are refused when sending.
inline constexpr size_t kPacketMaxSendString = kPacketBufferBytes - kPacketStringHeaderBytes;

// Appends the payload of m to out; false (out unchanged) when a string is too long to arrive.
bool Packet_Encode(const TMess& m, std::vector<uint8_t>& out);

// Reads a payload into m (all but m.player); false, with m untouched, for a packet shorter than
// its header, a string length that is negative, above 32000 or past the packet, a packet longer
// than the receive buffer or with bytes after its value.
bool Packet_Decode(std::span<const uint8_t> bytes, TMess& m);

}  // namespace brindle
