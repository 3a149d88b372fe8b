#pragma once
// CStream: the one serialisation class. An in-memory byte block with a position and typed,
// little-endian, unaligned primitives on top: integers, reals, Booleans, UTF-8 strings, raw and
// zlib blocks, bitmaps; plus the scrambling schemes and the CRC of the game data.
//
// Every read is bounds-checked: reading past the end throws StreamError and returns nothing
// partial, so a loader can wrap a whole record in one try block. A block whose stored byte count
// exceeds the bytes left fails before anything is allocated.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "stream/bitmap.h"

namespace brindle {

// A read past the end, a corrupt compressed block or an oversized inflation.
class StreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A cap on the total of all blocks inflated on this thread while it lives: loading a game keeps
// one for all of the game's data, so many blocks cannot add up to more than the machine holds.
// Budgets nest; an inner one never allows more than the ones around it have left.
class InflateBudget {
  public:
    explicit InflateBudget(uint64_t bytes);
    ~InflateBudget();
    InflateBudget(const InflateBudget&) = delete;
    InflateBudget& operator=(const InflateBudget&) = delete;
    uint64_t Remaining() const { return left_; }
    // The innermost budget of this thread, or null.
    static InflateBudget* Current();
    // Counts n inflated bytes against this budget and the ones around it.
    void Charge(uint64_t n);

  private:
    uint64_t left_;
    InflateBudget* outer_;
};

// The budget for one game's inflated data: a quarter of the machine's memory, at least 1 GiB.
uint64_t Stream_GameInflateBudget();

class CStream {
  public:
    // A compressed block never inflates to more than this; anything bigger is treated as corrupt
    // so that a tiny hostile block cannot exhaust memory.
    static constexpr size_t kMaxInflatedSize = size_t{512} << 20;

    CStream() = default;
    explicit CStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    explicit CStream(std::span<const uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {}

    // --- the memory block -------------------------------------------------------------------
    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }
    std::span<const uint8_t> Bytes() const { return data_; }
    size_t Size() const { return data_.size(); }
    size_t Position() const { return pos_; }
    // Positions beyond the end are allowed (the next read fails, the next write pads with zeros).
    void SetPosition(size_t pos) { pos_ = pos; }
    size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    void Clear() {
        data_.clear();
        pos_ = 0;
    }
    void ReadBytes(void* out, size_t n);
    void WriteBytes(const void* in, size_t n);
    void WriteBytes(std::span<const uint8_t> bytes) { WriteBytes(bytes.data(), bytes.size()); }
    // Moves the n bytes at from out of the stream without copying them; the stream is left empty.
    std::vector<uint8_t> TakeBytes(size_t from, size_t n);

    // --- primitives -------------------------------------------------------------------------
    int32_t ReadInteger();
    double ReadReal();
    bool ReadBoolean();  // true exactly when the stored integer is > 0
    std::string ReadString();
    CStream ReadStream();   // raw block, positioned at 0
    CStream ReadStreamC();  // compressed block, inflated, positioned at 0
    // None when absent or when the block does not hold a loadable bitmap; a corrupt zlib block or
    // a truncated stream still throws, as for any other block.
    std::optional<Bitmap> ReadBitmap();

    void WriteInteger(int32_t val);
    void WriteReal(double val);
    void WriteBoolean(bool val);
    void WriteString(std::string_view val);
    void WriteStream(const CStream& str);
    void WriteStreamC(const CStream& str);
    void WriteBitmap(const std::optional<Bitmap>& bbb);

    // --- table-scrambled blocks ---------------------------------------------------------------
    CStream ReadStreamE();
    // Scrambles str in place and writes it; the random choices come from rng.
    void WriteStreamE(CStream& str, std::mt19937& rng);
    void WriteStreamE(CStream& str);

    // --- keyed substitution (count <= 0: up to the end; the range is clipped to the block) -----
    void Encrypt(int32_t key, int32_t pos, int32_t count);
    void Decrypt(int32_t key, int32_t pos, int32_t count);
    void Encrypt2(int32_t key, int32_t pos, int32_t count);
    void Decrypt2(int32_t key, int32_t pos, int32_t count);

    // --- CRC, game-data decoding, checksums -----------------------------------------------------
    // The CRC table is computed at compile time; InitFastCRC is kept for callers that follow the
    // loading steps literally and does nothing.
    static void InitFastCRC() {}
    // The CRC register without the final inversion: the complement of the usual CRC-32.
    static uint32_t CalcCRC(const uint8_t* _pBuffer, int32_t _size);
    static uint32_t CalcCRC(std::span<const uint8_t> bytes);
    static uint32_t LocalRandom(uint32_t& _z, uint32_t& _w);
    // Decodes the game data in place from _baseoffset; false when the check word does not match
    // (the caller then ends the program silently) or when the block is too short to hold the two
    // words.
    bool DecryptWad(int32_t _baseoffset);
    // The inverse of DecryptWad for the builder: encodes the body after _baseoffset + 12 in
    // place and stores W0 and W1 (the CRC of the plain body) at _baseoffset.
    void EncryptWad(int32_t _baseoffset, uint32_t w0);
    int32_t CheckSum() const;
    std::string ConvertToString() const;
    // Pairs of hexadecimal digits; an odd last character is ignored; a non-hexadecimal digit
    // counts as 0.
    void ConvertFromString(std::string_view str);

    // A block length as the 32-bit count before it; throws StreamError, writing nothing, when n
    // does not fit.
    void WriteLength(size_t n);

  private:
    void Need(size_t n) const;
    void Substitute(int32_t key, int32_t pos, int32_t count, int mode);

    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

// zlib helpers shared with tools: deflate at the default level / inflate a whole zlib stream.
std::vector<uint8_t> Stream_Deflate(std::span<const uint8_t> in);
std::vector<uint8_t> Stream_Inflate(std::span<const uint8_t> in, size_t limit = CStream::kMaxInflatedSize);

}  // namespace brindle
