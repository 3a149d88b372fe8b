#pragma once
// Bytes laid out by hand, field by field, for tests that pin a record's layout. Nothing here goes
// through CStream: integers are 4 little-endian bytes, reals 8, Booleans an integer 1 or 0,
// strings a 4-byte byte count and the UTF-8 bytes, raw blocks a 4-byte count and the bytes,
// compressed blocks a 4-byte count and one zlib stream.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace brindle::test {

struct HandBytes {
    std::vector<uint8_t> b;

    HandBytes& Int(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    HandBytes& Word(uint32_t v) { return Int(static_cast<int32_t>(v)); }
    HandBytes& Real(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; i++) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    HandBytes& Bool(bool v) { return Int(v ? 1 : 0); }
    HandBytes& Str(std::string_view s) {
        Int(static_cast<int32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    HandBytes& Raw(std::span<const uint8_t> bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    HandBytes& Block(std::span<const uint8_t> bytes) {
        Int(static_cast<int32_t>(bytes.size()));
        return Raw(bytes);
    }
    HandBytes& Block(const HandBytes& h) { return Block(h.b); }
    HandBytes& Compressed(std::span<const uint8_t> bytes) { return Block(Deflate(bytes)); }
    HandBytes& Compressed(const HandBytes& h) { return Compressed(h.b); }
    HandBytes& Append(const HandBytes& h) { return Raw(h.b); }

    static std::vector<uint8_t> Deflate(std::span<const uint8_t> in) {
        uLongf n = compressBound(static_cast<uLong>(in.size()));
        std::vector<uint8_t> out(n);
        if (compress2(out.data(), &n, in.data(), static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            throw std::runtime_error("compress2 failed");
        out.resize(n);
        return out;
    }
};

}  // namespace brindle::test
