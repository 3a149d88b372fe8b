/*
 * Unit tests for CStream: little-endian integers, doubles, booleans and length-prefixed strings;
 * raw, compressed and scrambled blocks; bitmaps behind a presence flag; the keyed byte
 * substitutions; the wad encoding with its damage check; CRC; the two-word random step; the
 * checksum and hex text. Most tests write with one method, rewind with SetPosition(0) and read
 * back with the matching method, checking both the value and that the position lands on the next
 * field. Failing reads are expected to throw StreamError, and length checks are expected to fire
 * before any allocation or write. An InflateBudget caps how many bytes compressed reads may
 * produce while it lives.
 */
#include "stream/stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace brindle {
namespace {

// Writes each value as a 4-byte integer, then rewinds to 0 so reads start at the first value; {-5,
// 42} gives 8 bytes.
CStream FromInts(std::initializer_list<int32_t> ints) {
    CStream s;
    for (int32_t v : ints) s.WriteInteger(v);
    s.SetPosition(0);
    return s;
}

TEST(Stream, PrimitivesRoundTripLittleEndian) {
    CStream s;
    s.WriteInteger(0x01020304);
    s.WriteReal(-2.5);
    s.WriteBoolean(true);
    s.WriteString("h\xC3\xA9llo");  // non-ASCII text: more bytes than characters
    // Byte 0 is 0x04, the low byte of 0x01020304, which shows integers are stored little-endian.
    EXPECT_EQ(s.Data()[0], 0x04);
    // 4 for the integer, 8 for the double, 4 for the boolean, then a 4-byte count plus the 6 UTF-8
    // bytes of the text (the é takes two): 26 bytes in all.
    EXPECT_EQ(s.Size(), 4u + 8 + 4 + 4 + 6);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), 0x01020304);
    EXPECT_EQ(s.ReadReal(), -2.5);
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_EQ(s.ReadString(), "h\xC3\xA9llo");
    // All 26 bytes have been read, so one more integer has nothing behind it and must throw.
    EXPECT_THROW(s.ReadInteger(), StreamError);
}

// A boolean is stored as a 32-bit integer; only values above zero read as true, so -1 and
// INT32_MIN read false.
TEST(Stream, BooleanIsTrueOnlyAboveZero) {
    struct Case {
        int32_t stored;
        bool expected;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {INT32_MIN, false}};
    for (auto c : cases) EXPECT_EQ(FromInts({c.stored}).ReadBoolean(), c.expected) << c.stored;
}

TEST(Stream, NegativeStringCountReadsEmptyAndConsumesOnlyTheCount) {
    CStream s = FromInts({-5, 42});
    // The negative count reads as empty text and consumes only its own 4 bytes, leaving 42 as the
    // next integer.
    EXPECT_EQ(s.ReadString(), "");
    EXPECT_EQ(s.Position(), 4u);
    EXPECT_EQ(s.ReadInteger(), 42);
}

TEST(Stream, ReadsPastTheEndThrowWithoutConsuming) {
    // A count larger than the bytes left fails before allocating.
    for (int32_t count : {5, 1 << 30, INT32_MAX}) {
        // Only the trailing 0 follows the count, so just 4 bytes are left; even a count of 5
        // exceeds them and all three block readers must throw.
        CStream s = FromInts({count, 0});
        EXPECT_THROW(s.ReadString(), StreamError);
        // Rewinds so each reader starts at the count.
        s.SetPosition(0);
        EXPECT_THROW(s.ReadStream(), StreamError);
        s.SetPosition(0);
        EXPECT_THROW(s.ReadStreamC(), StreamError);
    }
    // For a raw block a count of -1 throws, unlike ReadString, which takes a negative count as
    // empty text.
    CStream s = FromInts({-1});
    EXPECT_THROW(s.ReadStream(), StreamError);
    CStream three(std::vector<uint8_t>{1, 2, 3});
    // Only 3 bytes exist; the failed integer read is expected to consume nothing, so the real read
    // also starts at byte 0 and fails on its 8 bytes.
    EXPECT_THROW(three.ReadInteger(), StreamError);
    EXPECT_THROW(three.ReadReal(), StreamError);
}

TEST(Stream, RawAndCompressedBlocks) {
    CStream inner;
    // 100000 integers give a 400000-byte block of repeating values.
    for (int i = 0; i < 100000; i++) inner.WriteInteger(i % 7);
    // A nonzero source position shows that WriteStream and WriteStreamC take the whole buffer, not
    // only the bytes after the position, as the Data() comparisons below check.
    inner.SetPosition(3);
    CStream s;
    // Empty blocks at both ends cover zero-length raw and compressed blocks.
    s.WriteStream(CStream());
    s.WriteStream(inner);
    s.WriteStreamC(inner);
    s.WriteStreamC(CStream());
    EXPECT_EQ(inner.Position(), 3u);  // the source's position is unchanged
    s.SetPosition(0);
    EXPECT_EQ(s.ReadStream().Size(), 0u);
    CStream raw = s.ReadStream();
    EXPECT_EQ(raw.Data(), inner.Data());
    // A block read back is a new stream positioned at its start.
    EXPECT_EQ(raw.Position(), 0u);
    CStream inflated = s.ReadStreamC();
    EXPECT_EQ(inflated.Data(), inner.Data());
    EXPECT_EQ(s.ReadStreamC().Size(), 0u);
    // The four blocks, read in the order they were written, leave no bytes behind.
    EXPECT_EQ(s.Remaining(), 0u);
}

// Lengths are 32-bit: a longer string or block is refused before anything is written.
TEST(Stream, LengthsBeyond32BitsAreRefused) {
    const std::string small = "abc";
    CStream s;
    s.WriteInteger(7);
    // Every n exceeds INT32_MAX; 2^32 + 3 would wrap to 3 if it were cut to 32 bits.
    for (size_t n : {size_t{1} << 31, size_t{1} << 32, (size_t{1} << 32) + 3}) {
        EXPECT_THROW(s.WriteString(std::string_view(small.data(), n)), StreamError) << n;
        EXPECT_THROW(s.WriteLength(n), StreamError) << n;
    }
    // The size is still 4, only the 7 written first, so the refused calls wrote nothing.
    EXPECT_EQ(s.Size(), 4u);
    // INT32_MAX is accepted and reads back as a plain 4-byte integer.
    s.WriteLength(size_t{INT32_MAX});
    s.SetPosition(4);
    EXPECT_EQ(s.ReadInteger(), INT32_MAX);
}

// One budget covers every block inflated while it lives; budgets nest.
TEST(Stream, InflateBudgetCoversAllBlocks) {
    CStream s;
    // Three compressed blocks, each inflating to 600 KiB = 614400 bytes.
    for (int i = 0; i < 3; i++) s.WriteStreamC(CStream(std::vector<uint8_t>(600 * 1024, 0)));
    {
        // 1 MiB = 1048576 bytes; the first block leaves 1048576 - 614400 = 434176, too few for the
        // second, so that read throws.
        InflateBudget budget(1 << 20);
        s.SetPosition(0);
        EXPECT_EQ(s.ReadStreamC().Size(), 600u * 1024);
        EXPECT_EQ(budget.Remaining(), (1u << 20) - 600u * 1024);
        EXPECT_THROW(s.ReadStreamC(), StreamError);
    }
    {
        // 1300 KiB fits two blocks (1200 KiB) with 100 KiB left over, so the third read throws.
        InflateBudget outer(1300 * 1024);
        InflateBudget inner(1 << 30);  // never more than the outer one allows
        // The inner budget starts at the outer one's 1300 KiB, and bytes inflated while both live
        // are charged to the outer as well, as outer.Remaining() shows.
        EXPECT_EQ(inner.Remaining(), 1300u * 1024);
        s.SetPosition(0);
        s.ReadStreamC();
        s.ReadStreamC();
        EXPECT_EQ(outer.Remaining(), 100u * 1024);
        EXPECT_THROW(s.ReadStreamC(), StreamError);
    }
    // Both budgets have gone out of scope, so all three blocks inflate again.
    s.SetPosition(0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(s.ReadStreamC().Size(), 600u * 1024);  // no budget: no cap
    // The game-wide budget is expected to allow at least 2^30 bytes.
    EXPECT_GE(Stream_GameInflateBudget(), uint64_t{1} << 30);
}

TEST(Stream, CorruptCompressedBlockThrows) {
    CStream s;
    CStream inner(std::vector<uint8_t>(1000, 7));
    s.WriteStreamC(inner);
    // Offsets 4 and up lie past the 4-byte count, inside the compressed data; XOR with 0x55
    // changes each chosen byte, and every change must throw.
    for (size_t flip : {4u, 5u, 8u, 12u}) {
        // A fresh copy for each flip, so only one byte differs from the intact stream.
        CStream bad = s;
        bad.Data()[flip] ^= 0x55;
        bad.SetPosition(0);
        EXPECT_THROW(bad.ReadStreamC(), StreamError) << flip;
    }
    CStream cut = s;
    // Drops the last 3 bytes of compressed data; lowering the count by 3 makes the count match the
    // shorter block, so the failure must come from the compressed data itself.
    cut.Data().resize(cut.Size() - 3);
    cut.Data()[0] -= 3;  // consistent count, truncated zlib stream
    EXPECT_THROW(cut.ReadStreamC(), StreamError);
}

TEST(Stream, BitmapsRoundTripAndBadBitmapsReadAsNone) {
    Bitmap opaque(3, 2), translucent(5, 1);
    // Every pixel of the opaque picture has alpha 255; the translucent one fills all four channels
    // with varied values.
    for (size_t i = 0; i < opaque.rgba.size(); i++) opaque.rgba[i] = (i % 4 == 3) ? 255 : uint8_t(i * 13);
    for (size_t i = 0; i < translucent.rgba.size(); i++) translucent.rgba[i] = uint8_t(i * 7);
    CStream s;
    s.WriteBitmap(opaque);
    // An absent bitmap must read back as nullopt.
    s.WriteBitmap(std::nullopt);
    s.WriteBitmap(translucent);
    // A presence flag followed by a compressed block that is not a full BMP: ReadBitmap must give
    // nullopt yet consume the whole block, since 77 is the next integer.
    s.WriteBoolean(true);
    s.WriteStreamC(CStream(std::vector<uint8_t>{'B', 'M', 1, 2, 3}));
    s.WriteInteger(77);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadBitmap(), opaque);
    EXPECT_FALSE(s.ReadBitmap().has_value());
    EXPECT_EQ(s.ReadBitmap(), translucent);
    EXPECT_FALSE(s.ReadBitmap().has_value());
    EXPECT_EQ(s.ReadInteger(), 77);
}

TEST(Stream, BmpDecoderNeverReadsOutOfBounds) {
    Bitmap img(7, 5);
    for (size_t i = 0; i < img.rgba.size(); i++) img.rgba[i] = uint8_t(i);
    // Encodes a 7x5 picture and requires it to decode to the same picture, giving a valid file to
    // damage.
    std::vector<uint8_t> file = Bitmap_EncodeBmp(img);
    ASSERT_EQ(Bitmap_DecodeBmp(file), img);
    // Every prefix in steps of 3 bytes, from empty to just short of the whole file, must decode to
    // nullopt.
    for (size_t cut = 0; cut < file.size(); cut += 3) {
        std::vector<uint8_t> part(file.begin(), file.begin() + cut);
        EXPECT_FALSE(Bitmap_DecodeBmp(part).has_value()) << cut;
    }
    // A fixed seed makes the 2000 damaged files the same on every run; each changes one byte among
    // the first 70.
    std::mt19937 rng(1);
    for (int round = 0; round < 2000; round++) {
        std::vector<uint8_t> bad = file;
        bad[rng() % 70] = uint8_t(rng());
        (void)Bitmap_DecodeBmp(bad);  // any result, no crash
    }
}

TEST(Stream, Bmp8BitPaletteTopDown) {
    // 2x2, 8 bits, top-down, two palette entries.
    std::vector<uint8_t> f = {'B',
                              'M',
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              62,
                              0,
                              0,
                              0,  // file header
                              40,
                              0,
                              0,
                              0,
                              2,
                              0,
                              0,
                              0,
                              0xFE,
                              0xFF,
                              0xFF,
                              0xFF,
                              1,
                              0,
                              8,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              2,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              /* palette: blue, red (b, g, r, 0) */ 255,
                              0,
                              0,
                              0,
                              0,
                              0,
                              255,
                              0,
                              /* rows */ 0,
                              1,
                              0,
                              0,
                              1,
                              1,
                              0,
                              0};
    // Pixel(0, 0) is the top-left pixel, and its four bytes come out in RGBA order with alpha 255.
    auto bmp = Bitmap_DecodeBmp(f);
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->width, 2);
    EXPECT_EQ(bmp->height, 2);
    const uint8_t* p = bmp->Pixel(0, 0);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 255, 255}));
    p = bmp->Pixel(1, 0);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(bmp->Pixel(0, 1)[0], 255);
}

TEST(Stream, ScrambledBlockRoundTrip) {
    std::mt19937 rng(7);
    // The sizes cover an empty block, one byte, the 255/256 boundary and a larger block.
    for (size_t n : {0u, 1u, 2u, 255u, 256u, 1000u}) {
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes) b = uint8_t(rng());
        CStream payload(bytes);
        CStream s;
        // -9 before and 99 after the block check that ReadStreamE starts at offset 4 and stops
        // exactly at the block's end.
        s.WriteInteger(-9);
        s.WriteStreamE(payload, rng);
        s.WriteInteger(99);
        s.SetPosition(4);
        CStream back = s.ReadStreamE();
        EXPECT_EQ(back.Data(), bytes) << n;
        EXPECT_EQ(back.Position(), 0u);
        EXPECT_EQ(s.ReadInteger(), 99);
    }
}

// The layout written byte by byte: a, b, a filler integers, the 256-byte table, b filler
// integers, n, the data. T maps k to k + 1, so R maps v to v - 1.
TEST(Stream, ScrambledBlockLaidOutByHand) {
    std::vector<uint8_t> raw;
    // Appends v as four little-endian bytes, the layout WriteInteger uses.
    auto put32 = [&](int32_t v) {
        for (int k = 0; k < 4; k++) raw.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    };
    // a = 1 and b = 2: one filler integer before the table and two after it.
    put32(1);
    put32(2);
    put32(0x11111111);
    // T[k] = k + 1, and for k = 255 the uint8_t wraps to 0, so every byte value appears once.
    for (int k = 0; k < 256; k++) raw.push_back(uint8_t(k + 1));
    put32(0x22222222);
    put32(0x33333333);
    // n = 3 data bytes follow.
    put32(3);
    for (uint8_t b : {10, 50, 7}) raw.push_back(b);
    // 77 must be the next integer once the block is read.
    put32(77);
    // Undo the mixing from the end: d2 = R[7] - 2 - 50 = 210, d1 = R[50] - 1 - 10 = 38; then the
    // swaps from the end, each with index 0 here: [10, 38, 210] -> [210, 38, 10] -> [38, 210, 10].
    CStream s(raw);
    CStream back = s.ReadStreamE();
    EXPECT_EQ(back.Data(), (std::vector<uint8_t>{38, 210, 10}));
    EXPECT_EQ(s.ReadInteger(), 77);
}

TEST(Stream, ScrambledBlockWithBadTableOrCountsFails) {
    CStream payload(std::vector<uint8_t>(50, 1));
    CStream s;
    s.WriteStreamE(payload);
    CStream badTable = s;
    int32_t a;
    // The first integer is a, the count of filler integers before the table.
    std::memcpy(&a, s.Data().data(), 4);
    // The table starts after a and b (8 bytes) and the a filler integers.
    uint8_t* table = badTable.Data().data() + 8 + 4 * a;
    table[1] = table[0];  // duplicate an entry: no longer a permutation
    badTable.SetPosition(0);
    EXPECT_THROW(badTable.ReadStreamE(), StreamError);
    // Each overwrites a with a count the stream cannot hold, so ReadStreamE must throw.
    for (int32_t count : {-1, INT32_MAX}) {
        CStream bad = s;
        std::memcpy(bad.Data().data(), &count, 4);
        bad.SetPosition(0);
        EXPECT_THROW(bad.ReadStreamE(), StreamError) << count;
    }
}

TEST(Stream, KeyedSubstitutionRoundTrips) {
    std::vector<uint8_t> bytes(600);
    // i * 31 + 5 wraps in uint8_t, giving 600 varied bytes.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 31 + 5);
    struct Case {
        int32_t key, pos, count;
    } cases[] = {
        {0, 0, 0},           {12345, 10, 100}, {-7, 0, 600}, {-2000000000, 5, -1}, {INT32_MAX, 599, 50},
        {INT32_MIN, -20, 30}};
    // The cases include a zero key and count, both extreme keys, a negative start and a count of
    // -1; each must round trip under both pairs of methods and leave the position at 0.
    for (auto c : cases) {
        CStream s(bytes);
        s.Encrypt(c.key, c.pos, c.count);
        // Only this case is required to change the bytes.
        if (c.key == 12345) {
            EXPECT_NE(s.Data(), bytes);
        }
        s.Decrypt(c.key, c.pos, c.count);
        EXPECT_EQ(s.Data(), bytes) << c.key;
        s.Encrypt2(c.key, c.pos, c.count);
        s.Decrypt2(c.key, c.pos, c.count);
        EXPECT_EQ(s.Data(), bytes) << c.key;
        EXPECT_EQ(s.Position(), 0u);
    }
    CStream s(bytes);
    s.Encrypt(12345, 10, 100);
    // Encrypt(12345, 10, 100) changes only bytes 10 to 109: the first 10 bytes and everything from
    // 110 on stay equal.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 10, s.Data().begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 110, bytes.end(), s.Data().begin() + 110));
}

TEST(Stream, CrcIsTheComplementOfCrc32) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    // The CRC table is set up before CalcCRC is called.
    CStream::InitFastCRC();
    EXPECT_EQ(CStream::CalcCRC(abc, 3), 0xCADBBE3Du);
    // A zero or negative length gives 0xFFFFFFFF, the complement of the CRC-32 of no bytes, which
    // is 0.
    EXPECT_EQ(CStream::CalcCRC(abc, 0), 0xFFFFFFFFu);
    EXPECT_EQ(CStream::CalcCRC(abc, -4), 0xFFFFFFFFu);
}

TEST(Stream, LocalRandomSteps) {
    uint32_t z = 1, w = 1;
    // Each step sets z = 36969 * (z & 0xFFFF) + (z >> 16) and w = 18000 * (w & 0xFFFF) + (w >> 16)
    // and returns (z << 16) + w; from z = w = 1 that gives z = 36969 and w = 18000.
    EXPECT_EQ(CStream::LocalRandom(z, w), (36969u << 16) + 18000u);
    EXPECT_EQ(z, 36969u);
    EXPECT_EQ(w, 18000u);
    // With all bits set, both halves of each word are 0xFFFF, so z becomes 36969 * 0xFFFF +
    // 0xFFFF, which still fits in 32 bits.
    z = 0xFFFFFFFF;
    w = 0xFFFFFFFF;
    CStream::LocalRandom(z, w);
    EXPECT_EQ(z, 36969u * 0xFFFF + 0xFFFF);
    EXPECT_EQ(w, 18000u * 0xFFFF + 0xFFFF);
}

TEST(Stream, WadEncodingRoundTripsAndDetectsDamage) {
    for (size_t len : {0u, 3u, 300u, 5000u}) {
        // Each buffer is a 20-byte lead followed by len bytes of body.
        std::vector<uint8_t> plain(20 + len);
        for (size_t i = 0; i < plain.size(); i++) plain[i] = uint8_t(i * 7 + 3);
        CStream s(plain);
        s.EncryptWad(8, 0xDEADBEEF);
        // Only the 5000-byte body is required to differ after encoding.
        if (len > 300) {
            EXPECT_FALSE(std::equal(plain.begin() + 20, plain.end(), s.Data().begin() + 20));
        }
        // A copy of the encoded stream; flipping a bit in its last byte must make DecryptWad
        // return false.
        CStream damaged = s;
        ASSERT_TRUE(s.DecryptWad(8)) << len;
        EXPECT_TRUE(std::equal(plain.begin() + 20, plain.end(), s.Data().begin() + 20));
        // After decoding, the first 8 bytes and the bytes from 20 on must match the plain input;
        // bytes 8 to 19 are not compared.
        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 8, s.Data().begin()));
        if (len > 0) {
            damaged.Data().back() ^= 1;
            EXPECT_FALSE(damaged.DecryptWad(8));
        }
    }
    // A 10-byte stream must fail with an offset of 0 and with -1.
    CStream tiny(std::vector<uint8_t>(10));
    EXPECT_FALSE(tiny.DecryptWad(0));
    EXPECT_FALSE(tiny.DecryptWad(-1));
}

TEST(Stream, ChecksumAndHexText) {
    EXPECT_EQ(CStream().CheckSum(), 0);
    CStream big(std::vector<uint8_t>(5000, 255));
    // 5000 * 255 = 1275000, reduced mod 1000000 to 275000.
    EXPECT_EQ(big.CheckSum(), 5000 * 255 % 1000000);
    CStream two(std::vector<uint8_t>{0x0A, 0xFF});
    // Each byte becomes two uppercase hex digits.
    EXPECT_EQ(two.ConvertToString(), "0AFF");
    CStream s(std::vector<uint8_t>{1, 2, 3});
    s.SetPosition(2);
    // With an odd digit count the lone trailing F is dropped; the old bytes are replaced and the
    // position resets to 0.
    s.ConvertFromString("0AF");
    EXPECT_EQ(s.Data(), std::vector<uint8_t>{0x0A});
    EXPECT_EQ(s.Position(), 0u);
    // Lowercase digits are accepted, and the non-hex pair "ZZ" gives a 0 byte.
    s.ConvertFromString("ff0aZZ");
    EXPECT_EQ(s.Data(), (std::vector<uint8_t>{0xFF, 0x0A, 0x00}));
}

}  // namespace
}  // namespace brindle
