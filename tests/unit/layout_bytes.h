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

    // Replaces every byte v by F[v], F the keyed substitution table built from key: a := key mod
    // 250 + 6, b := key div 250 (256 added when negative), F the identity, then for i from 1 to
    // 10,000 swap F[j] and F[j + 1] with j := (i * a + b) mod 254 + 1.
    HandBytes& Substitute(int32_t key) {
        int32_t a = key % 250 + 6, bb = key / 250;
        if (a < 0) a += 256;
        if (bb < 0) bb += 256;
        uint8_t f[256];
        for (int i = 0; i < 256; i++) f[i] = static_cast<uint8_t>(i);
        for (int i = 1; i <= 10000; i++) {
            const int j = (i * a + bb) % 254 + 1;
            const uint8_t t = f[j];
            f[j] = f[j + 1];
            f[j + 1] = t;
        }
        for (uint8_t& v : b) v = f[v];
        return *this;
    }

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
