// The session service's frames and discovery datagrams: what one copy writes the other reads, and
// a frame cut short or carrying a count past its bytes is refused.
#include "net/wire.h"

#include <gtest/gtest.h>

#include <vector>

namespace brindle {
namespace {

const NetGuid kApp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(Wire, FramesReadBackAndEveryCutIsRefused) {
    const std::vector<WirePlayer> players = {{1, 0x0100007F, 4000, "alice"}, {7, 0, 0, ""}};
    DiscoveryReply reply{kApp, kApp, 31450, 2, 8, "room one"};
    const std::vector<std::vector<uint8_t>> frames = {Wire_Hello({kApp, 3, "bob"}),
                                                      Wire_Welcome({2, 1, true, 4}), Wire_Roster(players),
                                                      Wire_Query(kApp), Wire_Reply(reply)};
    auto reads = [](const std::vector<uint8_t>& f) {
        const std::span<const uint8_t> s(f);
        return Wire_ReadHello(s).has_value() + Wire_ReadWelcome(s).has_value() +
               Wire_ReadRoster(s).has_value() + Wire_ReadQuery(s).has_value() + Wire_ReadReply(s).has_value();
    };
    for (const auto& f : frames) {
        EXPECT_EQ(reads(f), 1);
        for (size_t n = 0; n < f.size(); ++n) {
            EXPECT_EQ(reads(std::vector<uint8_t>(f.begin(), f.begin() + static_cast<long>(n))), 0) << n;
        }
    }
    auto roster = Wire_ReadRoster(frames[2]);
    ASSERT_TRUE(roster);
    ASSERT_EQ(roster->size(), 2u);
    EXPECT_EQ((*roster)[0].name, "alice");
    EXPECT_EQ((*roster)[0].port, 4000);
    auto back = Wire_ReadReply(frames[4]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "room one");
    EXPECT_EQ(back->maxPlayers, 8);
}

TEST(Wire, CountsPastTheBytesAreRefused) {
    // A roster that claims 4,000 players and carries one; a name longer than the frame.
    std::vector<uint8_t> roster = Wire_Roster(std::vector<WirePlayer>{{1, 0, 0, "a"}});
    roster[1] = 0xA0;
    roster[2] = 0x0F;
    EXPECT_FALSE(Wire_ReadRoster(roster));
    std::vector<uint8_t> hello = Wire_Hello({kApp, 0, "bob"});
    hello[hello.size() - 5] = 0xFF;  // the name's length
    EXPECT_FALSE(Wire_ReadHello(hello));
    // A data frame: the payload is what follows the two ids, whatever it is.
    const std::vector<uint8_t> data = {5, 2, 0, 0, 0, 0, 0, 0, 0, 9};
    auto d = Wire_ReadData(data);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->from, 2);
    EXPECT_EQ(d->payload.size(), 1u);
    EXPECT_FALSE(Wire_ReadData(std::span<const uint8_t>(data).first(8)));
}

}  // namespace
}  // namespace brindle
