// The message payload, byte by byte, and what the decoder refuses of packets from the network.
#include "net/packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/queue.h"

namespace brindle {
namespace {

// Encodes m and counts a refused encode as a test failure; the caller still gets whatever out
// holds.
std::vector<uint8_t> Encoded(const TMess& m) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(Packet_Encode(m, out));
    return out;
}

// Byte by byte: 1 marks a message, FE FF FF FF is -2 in little-endian two's complement, 0 marks a
// real, and 0x3FF8000000000000 is 1.5 stored low byte first. The sender 7 is not written, so it is
// not checked after decoding.
TEST(Packet, RealPayloadIsLaidOutLittleEndian) {
    // A message (1), id -2, a real (0), 1.5 as an IEEE 754 double.
    const std::vector<uint8_t> want = {1, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    EXPECT_EQ(Encoded(TMess{7, true, -2, RValue(1.5)}), want);
    TMess back;
    ASSERT_TRUE(Packet_Decode(want, back));
    EXPECT_TRUE(back.ismessage);
    EXPECT_EQ(back.messid, -2);
    EXPECT_TRUE(back.val.isReal());
    EXPECT_EQ(back.val.val, 1.5);
}

// 258 is 0x0102, which gives 2, 1, 0, 0. The kind byte 1 is followed by the length 3 as four
// bytes, then the raw characters with no terminator.
TEST(Packet, StringPayloadIsLaidOutLittleEndian) {
    // A shared-data update (0) of index 258, a string (1) of 3 bytes.
    const std::vector<uint8_t> want = {0, 2, 1, 0, 0, 1, 3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(Encoded(TMess{0, false, 258, RValue("abc")}), want);
    TMess back;
    ASSERT_TRUE(Packet_Decode(want, back));
    EXPECT_FALSE(back.ismessage);
    EXPECT_EQ(back.messid, 258);
    EXPECT_EQ(back.val.str(), "abc");
}

TEST(Packet, StringsThatCannotArriveAreRefusedWhenSending) {
    // Lengths just past the limit and well past it are all refused.
    for (size_t n : {kPacketMaxSendString + 1, size_t{32000}, size_t{40000}}) {
        std::vector<uint8_t> out;
        EXPECT_FALSE(Packet_Encode(TMess{0, true, 1, RValue(std::string(n, 'x'))}, out)) << n;
        EXPECT_TRUE(out.empty());
    }
    std::vector<uint8_t> out;
    ASSERT_TRUE(Packet_Encode(TMess{0, true, 1, RValue(std::string(kPacketMaxSendString, 'x'))}, out));
    // A string header is 10 bytes (flag, four-byte id, kind, four-byte length), so the longest
    // string that may be sent fills exactly kPacketBufferBytes.
    EXPECT_EQ(out.size(), kPacketBufferBytes);
}

// Builds a message with id 5 holding a string whose declared length and actual byte count are set
// separately, so the two can disagree.
std::vector<uint8_t> StringPacket(int32_t length, size_t bytes) {
    std::vector<uint8_t> p = {1, 5, 0, 0, 0, 1};
    const auto u = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(u >> (8 * i)));
    p.resize(p.size() + bytes, 'z');
    return p;
}

// The 31991-byte case stays under 32000 characters, yet with its 10-byte header it totals 32001
// bytes.
TEST(Packet, MalformedPacketsAreRefused) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than its header", {1, 0, 0, 0}},
        {"a real cut short", {1, 0, 0, 0, 0, 0, 1, 2, 3}},
        {"a real with bytes after it", {1, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a string without its length", {1, 0, 0, 0, 0, 1, 3, 0}},
        {"a negative string length", StringPacket(-1, 0)},
        {"a string length past the packet", StringPacket(10, 4)},
        {"a string length short of the packet", StringPacket(2, 4)},
        {"a string above 32000 bytes", StringPacket(32001, 32001)},
        {"a packet longer than the buffer", StringPacket(31991, 31991)},
        {"a huge length", StringPacket(INT32_MAX, 3)},
    };
    for (const auto& c : cases) {
        // The fields are preset so that a refused decode can be seen to leave the target
        // untouched.
        TMess m{9, true, 77, RValue("kept")};
        EXPECT_FALSE(Packet_Decode(c.bytes, m)) << c.what;
        EXPECT_EQ(m.messid, 77) << c.what;
        EXPECT_EQ(m.val.str(), "kept") << c.what;
    }
}

TEST(Packet, SharedDataFromTheNetworkStaysInItsRange) {
    MessageQueue queue;
    std::vector<RValue> shared;
    auto update = [](int32_t index) {
        std::vector<uint8_t> out;
        Packet_Encode(TMess{0, false, index, RValue(4.0)}, out);
        return out;
    };
    // Indexes out of range are dropped without growing shared.
    Message_Accept(update(-1), 3, queue, shared);
    Message_Accept(update(1000001), 3, queue, shared);
    Message_Accept(update(INT32_MAX), 3, queue, shared);
    EXPECT_TRUE(shared.empty());
    Message_Accept(update(10), 3, queue, shared);
    // Index 10 grows shared to 11 entries, and the gap before it reads as 0.
    ASSERT_EQ(shared.size(), 11u);
    EXPECT_EQ(shared[10].val, 4.0);
    EXPECT_EQ(shared[9].val, 0.0);
    Message_Accept(update(kMaxSharedIndex), 3, queue, shared);
    EXPECT_EQ(shared.size(), static_cast<size_t>(kMaxSharedIndex) + 1);
    // None of these shared-data updates reached the message queue.
    EXPECT_EQ(queue.Size(), 0u);
}

}  // namespace
}  // namespace brindle
