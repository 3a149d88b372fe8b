/*
 * Implements CStream, a byte buffer with a read/write position, together with the codecs its
 * records use. These are zlib compression under an optional per-thread size budget,
 * length-prefixed strings and blocks, BMP pictures inside compressed blocks, a table-scrambled
 * block format, keyed byte substitution, a CRC-checked xor pass over game data, and hex text.
 * Reads check the remaining length through Need and throw StreamError instead of running past the
 * end, while writes grow the buffer. Each write form has a matching read form, and reads must come
 * in the order the data was written.
 */
#include "stream/stream.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace brindle {

namespace {

// zlib input and output are passed in pieces of this size through a stack buffer.
constexpr size_t kChunk = 32768;

// Builds the table for a reflected, byte-at-a-time CRC: entry i is the register after byte i has
// been shifted through eight rounds.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

struct SubstTables {
    uint8_t f[256];
    uint8_t r[256];
};

SubstTables MakeSubstTables(int32_t key) {
    int32_t a = (key % 250) + 6;
    int32_t b = key / 250;
    if (a < 0) a += 256;
    if (b < 0) b += 256;
    SubstTables t{};
    for (int i = 0; i < 256; i++) t.f[i] = static_cast<uint8_t>(i);
    for (int64_t i = 1; i <= 10000; i++) {
        // A key far below zero leaves b negative; a non-negative remainder keeps j inside the table.
        int64_t m = (i * a + b) % 254;
        if (m < 0) m += 254;
        int64_t j = m + 1;
        std::swap(t.f[j], t.f[j + 1]);
    }
    t.r[0] = 0;
    for (int i = 1; i < 256; i++) t.r[t.f[i]] = static_cast<uint8_t>(i);
    return t;
}

// Builds the key text from w0 as UTF-16LE bytes, each ASCII character followed by a zero byte.
std::string WadKeyText(uint32_t w0) {
    std::string ascii = "_KTF" + std::to_string(w0) + "#HQX";
    std::string utf16;
    for (char c : ascii) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    return utf16;
}

// The xor pass of the game-data decoding; applying it twice restores the bytes.
void WadXor(uint8_t* body, int64_t len, uint32_t w0, uint32_t w1) {
    std::string key = WadKeyText(w0);
    uint32_t w =
        CStream::CalcCRC(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    uint32_t z = w1;
    // Starts (w & 0xFF) + 6 bytes into the body and xors one 4-byte word at a time with successive
    // LocalRandom values. The generator is seeded from w1 and the key text's CRC. The stream
    // depends only on these seeds, so the same call undoes it.
    for (int64_t i = (w & 0xFF) + 6; i < len - 5; i += 4) {
        uint32_t word;
        std::memcpy(&word, body + i, 4);
        word ^= CStream::LocalRandom(z, w);
        std::memcpy(body + i, &word, 4);
    }
}

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Any character outside the hex digits counts as 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

// --- zlib --------------------------------------------------------------------------------------

std::vector<uint8_t> Stream_Deflate(std::span<const uint8_t> in) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw StreamError("zlib: deflateInit failed");
    std::vector<uint8_t> out;
    uint8_t buf[kChunk];
    size_t at = 0;
    int flush = Z_NO_FLUSH;
    do {
        size_t take = std::min(kChunk, in.size() - at);
        zs.next_in = const_cast<Bytef*>(in.data() + at);
        zs.avail_in = static_cast<uInt>(take);
        at += take;
        // Z_FINISH goes with the last piece, at once for empty input. The inner loop repeats
        // deflate while it fills the whole buffer, so all output of each piece is collected.
        flush = at >= in.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = buf;
            zs.avail_out = kChunk;
            deflate(&zs, flush);
            out.insert(out.end(), buf, buf + (kChunk - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return out;
}

namespace {
// The innermost active budget of this thread. Budgets nest like a stack through outer_.
thread_local InflateBudget* t_budget = nullptr;
}  // namespace

// A new budget never exceeds its enclosing one, because its allowance is clamped to the outer
// budget's remaining bytes. It stays the current budget until it is destroyed.
InflateBudget::InflateBudget(uint64_t bytes) : left_(bytes), outer_(t_budget) {
    if (outer_) left_ = std::min(left_, outer_->left_);
    t_budget = this;
}

// Restores the enclosing budget, so budgets must end in the reverse order of creation, as scoped
// objects do.
InflateBudget::~InflateBudget() {
    t_budget = outer_;
}

InflateBudget* InflateBudget::Current() {
    return t_budget;
}

// Charges this budget and every enclosing one, clamping at zero instead of wrapping below it.
void InflateBudget::Charge(uint64_t n) {
    for (InflateBudget* b = this; b; b = b->outer_) b->left_ -= std::min(n, b->left_);
}

// A quarter of physical memory, but never less than 1 GiB. The 1 GiB floor also applies when
// sysconf cannot report the memory size.
uint64_t Stream_GameInflateBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    const uint64_t memory = pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : 0;
    return std::max<uint64_t>(memory / 4, uint64_t{1} << 30);
}

std::vector<uint8_t> Stream_Inflate(std::span<const uint8_t> in, size_t limit) {
    InflateBudget* budget = InflateBudget::Current();
    // The limit is lowered to the current budget's remainder. Output past it throws before being
    // appended. The budget is charged only after a successful end, with the total output size.
    if (budget && budget->Remaining() < limit) limit = static_cast<size_t>(budget->Remaining());
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw StreamError("zlib: inflateInit failed");
    std::vector<uint8_t> out;
    uint8_t buf[kChunk];
    size_t at = 0;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (at >= in.size()) break;  // input used up before the stream ended
            size_t take = std::min(kChunk, in.size() - at);
            zs.next_in = const_cast<Bytef*>(in.data() + at);
            zs.avail_in = static_cast<uInt>(take);
            at += take;
        }
        zs.next_out = buf;
        zs.avail_out = kChunk;
        ret = inflate(&zs, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) break;
        size_t got = kChunk - zs.avail_out;
        if (out.size() + got > limit) {
            inflateEnd(&zs);
            throw StreamError("zlib: inflated data too large");
        }
        out.insert(out.end(), buf, buf + got);
        // No output while input remains means the stream cannot advance. Leaving here lets the
        // check below report the block as corrupt.
        if (ret == Z_BUF_ERROR && got == 0 && zs.avail_in != 0) break;
    }
    inflateEnd(&zs);
    // Input that ends before the stream does, or any zlib error, is reported as corruption.
    if (ret != Z_STREAM_END) throw StreamError("zlib: corrupt compressed block");
    if (budget) budget->Charge(out.size());
    return out;
}

// --- memory block --------------------------------------------------------------------------------

void CStream::Need(size_t n) const {
    // Throws when fewer than n bytes remain after pos_, and also when pos_ is already past the
    // end. The check is written as a subtraction, so pos_ + n cannot overflow.
    if (pos_ > data_.size() || n > data_.size() - pos_) throw StreamError("Stream read error");
}

void CStream::ReadBytes(void* out, size_t n) {
    Need(n);
    if (n) std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
}

void CStream::WriteBytes(const void* in, size_t n) {
    // Writing inside the buffer overwrites bytes in place, and writing past the end grows it.
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    if (n) std::memcpy(data_.data() + pos_, in, n);
    pos_ += n;
}

// Returns bytes [from, from+n) and leaves the stream empty through Clear. The data is moved out
// rather than copied, then trimmed.
std::vector<uint8_t> CStream::TakeBytes(size_t from, size_t n) {
    if (from > data_.size() || n > data_.size() - from) throw StreamError("Stream read error");
    std::vector<uint8_t> d = std::move(data_);
    Clear();
    d.erase(d.begin(), d.begin() + static_cast<ptrdiff_t>(from));
    d.resize(n);
    return d;
}

// --- primitives ----------------------------------------------------------------------------------

int32_t CStream::ReadInteger() {
    int32_t v;
    // The 4 bytes are copied in host byte order. Reals and every write do the same.
    ReadBytes(&v, 4);
    return v;
}

double CStream::ReadReal() {
    double v;
    ReadBytes(&v, 8);
    return v;
}

bool CStream::ReadBoolean() {
    // Any positive integer counts as true, and zero or a negative value as false.
    return ReadInteger() > 0;
}

std::string CStream::ReadString() {
    int32_t n = ReadInteger();
    // A zero or negative length gives an empty string and consumes nothing past the length word.
    if (n <= 0) return {};
    Need(static_cast<size_t>(n));
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return s;
}

CStream CStream::ReadStream() {
    int32_t n = ReadInteger();
    if (n < 0) throw StreamError("Stream read error: negative block size");
    Need(static_cast<size_t>(n));
    CStream s(std::span<const uint8_t>(data_.data() + pos_, static_cast<size_t>(n)));
    pos_ += static_cast<size_t>(n);
    return s;
}

CStream CStream::ReadStreamC() {
    int32_t n = ReadInteger();
    if (n < 0) throw StreamError("Stream read error: negative block size");
    Need(static_cast<size_t>(n));
    std::span<const uint8_t> in(data_.data() + pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    // Inflates with Stream_Inflate's default limit and under the thread's budget, if one is
    // active.
    return CStream(Stream_Inflate(in));
}

std::optional<Bitmap> CStream::ReadBitmap() {
    // A false flag means no block follows. A BMP that fails to decode also gives none, although
    // its block has already been consumed.
    if (!ReadBoolean()) return std::nullopt;
    CStream block = ReadStreamC();
    return Bitmap_DecodeBmp(block.Bytes());
}

void CStream::WriteInteger(int32_t val) {
    WriteBytes(&val, 4);
}
void CStream::WriteReal(double val) {
    WriteBytes(&val, 8);
}
void CStream::WriteBoolean(bool val) {
    WriteInteger(val ? 1 : 0);
}

void CStream::WriteLength(size_t n) {
    // Lengths are stored in 32 bits: a longer block would be cut silently and break the record.
    if (n > static_cast<size_t>(INT32_MAX))
        throw StreamError("Stream write error: a block of " + std::to_string(n) + " bytes is too long to store");
    WriteInteger(static_cast<int32_t>(n));
}

void CStream::WriteString(std::string_view val) {
    WriteLength(val.size());
    WriteBytes(val.data(), val.size());
}

void CStream::WriteStream(const CStream& str) {
    WriteLength(str.Size());
    WriteBytes(str.data_.data(), str.Size());
}

void CStream::WriteStreamC(const CStream& str) {
    std::vector<uint8_t> z = Stream_Deflate(str.Bytes());
    WriteLength(z.size());
    WriteBytes(z.data(), z.size());
}

void CStream::WriteBitmap(const std::optional<Bitmap>& bbb) {
    WriteBoolean(bbb.has_value());
    if (!bbb) return;
    WriteStreamC(CStream(Bitmap_EncodeBmp(*bbb)));
}

// --- table-scrambled blocks ------------------------------------------------------------------------

CStream CStream::ReadStreamE() {
    // The layout is: filler counts a and b, a filler words, a 256-byte table, b filler words, the
    // length n, then n data bytes. The fillers are only skipped.
    int32_t a = ReadInteger();
    int32_t b = ReadInteger();
    if (a < 0 || b < 0) throw StreamError("Stream read error: negative filler count");
    Need(static_cast<size_t>(a) * 4);
    pos_ += static_cast<size_t>(a) * 4;
    // The table is 256 single bytes, one per entry.
    uint8_t t[256];
    ReadBytes(t, sizeof t);
    bool seen[256] = {};
    uint8_t r[256] = {};
    for (int k = 0; k < 256; k++) {
        r[t[k]] = static_cast<uint8_t>(k);
        seen[t[k]] = true;
    }
    // A table that is not a permutation cannot be inverted; such a block is corrupt.
    for (bool s : seen)
        if (!s) throw StreamError("Stream read error: scramble table is not a permutation");
    Need(static_cast<size_t>(b) * 4);
    pos_ += static_cast<size_t>(b) * 4;
    int32_t n = ReadInteger();
    if (n < 0) throw StreamError("Stream read error: negative block size");
    Need(static_cast<size_t>(n));
    std::vector<uint8_t> d(data_.begin() + static_cast<ptrdiff_t>(pos_),
                           data_.begin() + static_cast<ptrdiff_t>(pos_ + static_cast<size_t>(n)));
    pos_ += static_cast<size_t>(n);
    // Undoes the chaining. The writer set e[i] = t[(p[i] + e[i-1] + i) & 0xFF], so p[i] = r[e[i]]
    // - i - e[i-1]. Running from the end keeps e[i-1] unchanged until it has been used, and byte 0
    // was never changed.
    for (int64_t i = n - 1; i >= 1; i--) d[i] = static_cast<uint8_t>(r[d[i]] - i - d[i - 1]);
    // Undoes the swaps in the reverse order of the writer. j is clamped at 0 exactly as when
    // writing, so each step swaps the same two positions.
    for (int64_t i = n - 1; i >= 0; i--) {
        int64_t j = i - t[i & 0xFF];
        if (j < 0) j = 0;
        std::swap(d[i], d[j]);
    }
    return CStream(std::move(d));
}

// Scrambles str's bytes in place, so str is changed, then appends the block that ReadStreamE
// reads. The table and filler come from rng, and each filler count is in 100..599.
void CStream::WriteStreamE(CStream& str, std::mt19937& rng) {
    uint8_t t[256];
    for (int i = 0; i < 256; i++) t[i] = static_cast<uint8_t>(i);
    std::uniform_int_distribution<int> first255(0, 254);
    for (int i = 0; i < 256; i++) std::swap(t[i], t[first255(rng)]);
    std::uniform_int_distribution<int> below500(0, 499);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    int32_t a = 100 + below500(rng);
    int32_t b = 100 + below500(rng);
    WriteInteger(a);
    WriteInteger(b);
    for (int32_t i = 0; i < a; i++) WriteInteger(any(rng));
    WriteBytes(t, sizeof t);
    for (int32_t i = 0; i < b; i++) WriteInteger(any(rng));
    std::vector<uint8_t>& d = str.data_;
    const int64_t n = static_cast<int64_t>(d.size());
    for (int64_t i = 0; i < n; i++) {
        int64_t j = i - t[i & 0xFF];
        if (j < 0) j = 0;
        std::swap(d[i], d[j]);
    }
    for (int64_t i = 1; i < n; i++) d[i] = t[(d[i] + d[i - 1] + i) & 0xFF];
    WriteInteger(static_cast<int32_t>(n));
    WriteBytes(d.data(), d.size());
}

void CStream::WriteStreamE(CStream& str) {
    // Seeds a fresh generator from random_device, so the output differs from call to call. The
    // overload that takes an rng gives repeatable output.
    std::mt19937 rng{std::random_device{}()};
    WriteStreamE(str, rng);
}

// --- keyed substitution ------------------------------------------------------------------------------

void CStream::Substitute(int32_t key, int32_t pos, int32_t count, int mode) {
    // Maps bytes [pos, pos+count) through the key's tables, or up to the end when count is 0 or
    // less, with the range clamped to the buffer. Mode 1 undoes mode 0. Mode 3 undoes mode 2 by
    // subtracting the position that mode 2 added: r[f[(v+p) & 0xFF]] - p gives v back modulo 256.
    SubstTables t = MakeSubstTables(key);
    int64_t size = static_cast<int64_t>(data_.size());
    int64_t start = pos;
    int64_t end = count <= 0 ? size : start + count;
    if (start < 0) start = 0;
    if (end > size) end = size;
    for (int64_t p = start; p < end; p++) {
        uint8_t v = data_[p];
        switch (mode) {
            case 0:
                data_[p] = t.f[v];
                break;
            case 1:
                data_[p] = t.r[v];
                break;
            case 2:
                data_[p] = t.f[(v + p) & 0xFF];
                break;
            default:
                data_[p] = static_cast<uint8_t>((t.r[v] - p) & 0xFF);
                break;
        }
    }
}

void CStream::Encrypt(int32_t key, int32_t pos, int32_t count) {
    Substitute(key, pos, count, 0);
}
void CStream::Decrypt(int32_t key, int32_t pos, int32_t count) {
    Substitute(key, pos, count, 1);
}
void CStream::Encrypt2(int32_t key, int32_t pos, int32_t count) {
    Substitute(key, pos, count, 2);
}
void CStream::Decrypt2(int32_t key, int32_t pos, int32_t count) {
    Substitute(key, pos, count, 3);
}

// --- CRC and decoding ----------------------------------------------------------------------------------

uint32_t CStream::CalcCRC(const uint8_t* _pBuffer, int32_t _size) {
    // A reflected table CRC that starts from all ones and has no final inversion. Both overloads
    // give the same value for the same bytes.
    uint32_t reg = 0xFFFFFFFFu;
    for (int32_t i = 0; i < _size; i++) reg = (reg >> 8) ^ kCrcTable[(reg ^ _pBuffer[i]) & 0xFF];
    return reg;
}

uint32_t CStream::CalcCRC(std::span<const uint8_t> bytes) {
    uint32_t reg = 0xFFFFFFFFu;
    for (uint8_t b : bytes) reg = (reg >> 8) ^ kCrcTable[(reg ^ b) & 0xFF];
    return reg;
}

uint32_t CStream::LocalRandom(uint32_t& _z, uint32_t& _w) {
    // Each seed takes one 16-bit multiply-with-carry step: its low half times the multiplier, plus
    // its high half. The result joins z's low 16 bits above w's low 16 bits.
    _z = 36969u * (_z & 0xFFFF) + (_z >> 16);
    _w = 18000u * (_w & 0xFFFF) + (_w >> 16);
    return (_z << 16) + (_w & 0xFFFF);
}

bool CStream::DecryptWad(int32_t _baseoffset) {
    // The block at _baseoffset holds w0 and w1 in its first 8 bytes, then 4 unused bytes, then the
    // body to the end of the data. The body is changed in place even when the check fails. The
    // result is true only when the CRC of the restored body equals w1.
    if (_baseoffset < 0 || static_cast<size_t>(_baseoffset) + 12 > data_.size()) return false;
    uint8_t* base = data_.data() + _baseoffset;
    const uint32_t w0 = Load32(base), w1 = Load32(base + 4);
    const int64_t len = static_cast<int64_t>(data_.size()) - _baseoffset - 12;
    WadXor(base + 12, len, w0, w1);
    return CalcCRC(std::span<const uint8_t>(base + 12, static_cast<size_t>(len))) == w1;
}

void CStream::EncryptWad(int32_t _baseoffset, uint32_t w0) {
    if (_baseoffset < 0 || static_cast<size_t>(_baseoffset) + 12 > data_.size())
        throw StreamError("EncryptWad: block too short");
    uint8_t* base = data_.data() + _baseoffset;
    const int64_t len = static_cast<int64_t>(data_.size()) - _baseoffset - 12;
    // The CRC is taken on the plain body before the xor, which is what DecryptWad compares against
    // after undoing it.
    const uint32_t w1 = CalcCRC(std::span<const uint8_t>(base + 12, static_cast<size_t>(len)));
    std::memcpy(base, &w0, 4);
    std::memcpy(base + 4, &w1, 4);
    WadXor(base + 12, len, w0, w1);
}

int32_t CStream::CheckSum() const {
    int32_t sum = 0;
    // The sum of all bytes, kept below 1,000,000 by taking the remainder at each step.
    for (uint8_t b : data_) sum = (sum + b) % 1000000;
    return sum;
}

std::string CStream::ConvertToString() const {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(data_.size() * 2);
    for (uint8_t b : data_) {
        // Writes two upper-case hex digits per byte, high nibble first: byte 0x3C gives "3C".
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
    }
    return s;
}

void CStream::ConvertFromString(std::string_view str) {
    Clear();
    data_.reserve(str.size() / 2);
    // Reads pairs of characters. A trailing odd character is dropped, and non-hex characters count
    // as 0, so "1G" gives byte 0x10. The position is reset to 0 afterwards.
    for (size_t i = 0; i + 1 < str.size(); i += 2)
        data_.push_back(static_cast<uint8_t>(HexDigit(str[i]) * 16 + HexDigit(str[i + 1])));
    pos_ = 0;
}

}  // namespace brindle
