// The text form of every container: the little-endian record (header number, counts, values)
// written as upper-case hex digits. Reading checks every count against the bytes that are left
// and builds the new contents aside, so a damaged text changes nothing.
#include <optional>

#include "data/ds.h"
#include "data/ds_map_index.h"
#include "stream/stream.h"

namespace brindle {

namespace ds_text {

namespace {

// The smallest record of one value: kind, real field and string length.
constexpr size_t kMinValueBytes = 16;

// Accepts lower-case digits as well, though ToHex only writes upper-case ones; any other character
// gives -1, which FromHex treats as damage.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Each value always takes the same three fields, kind, real and string length, followed by the
// string's bytes. A real writes an empty string and a string writes 0.0 as its real, so every
// record is at least kMinValueBytes long.
void WriteValue(CStream& s, const RValue& v) {
    s.WriteInteger(v.kind());
    s.WriteReal(v.isReal() ? v.val : 0.0);
    const std::string& t = v.str();
    s.WriteInteger(static_cast<int32_t>(t.size()));
    s.WriteBytes(t.data(), t.size());
}

RValue ReadValue(CStream& s) {
    int32_t kind = s.ReadInteger();
    double real = s.ReadReal();
    int32_t len = s.ReadInteger();
    // The length is checked against the bytes left before the string is allocated, so a damaged
    // length cannot ask for more memory than the text could fill.
    if (len < 0 || static_cast<size_t>(len) > s.Remaining()) throw StreamError("string longer than the text");
    std::string text(static_cast<size_t>(len), '\0');
    s.ReadBytes(text.data(), text.size());
    // Any kind other than a string is read back as the real field.
    if (kind == RValue::kString) return RValue(std::move(text));
    return RValue(real);
}

// Two digits per byte, high half first: the byte 0x3C becomes "3C".
std::string ToHex(const CStream& s) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.Size() * 2);
    for (uint8_t b : s.Data()) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// Decodes pairs of digits and stops at the first bad pair, keeping the bytes decoded so far, so
// OpenText can still read a header from the front of a damaged text.
bool FromHex(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

}  // namespace ds_text

namespace {

using namespace ds_text;

// Decodes the text and checks its header. The stream is positioned after the header.
std::optional<CStream> OpenText(const std::string& text, int32_t header, DsRead& why) {
    std::vector<uint8_t> bytes;
    bool clean = FromHex(text, bytes);
    // Fewer than four bytes cannot hold the header number.
    if (bytes.size() < 4) {
        why = DsRead::Malformed;
        return std::nullopt;
    }
    CStream s(std::move(bytes));
    // The header is compared before the damage flag, so a text whose front names another kind
    // reports WrongHeader even if its later digits are bad.
    if (s.ReadInteger() != header) {
        why = DsRead::WrongHeader;
        return std::nullopt;
    }
    if (!clean) {
        why = DsRead::Malformed;
        return std::nullopt;
    }
    return s;
}

// A count of values that the rest of the text can actually hold.
int32_t ReadCount(CStream& s, size_t values_per_count = 1) {
    int32_t n = s.ReadInteger();
    // The product is taken in 64 bits so a large count cannot wrap. Each value needs at least
    // kMinValueBytes, so with 160 bytes left and two values per count (a map's key and value) n
    // may be at most 5.
    if (n < 0 || static_cast<uint64_t>(n) * values_per_count > s.Remaining() / kMinValueBytes) {
        throw StreamError("count larger than the text");
    }
    return n;
}

std::vector<RValue> ReadValues(CStream& s, int32_t n) {
    std::vector<RValue> v;
    v.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) v.push_back(ReadValue(s));
    return v;
}

// Runs `parse` on the opened text; any shortfall leaves the container as it was.
template <class F>
DsRead ReadRecord(const std::string& text, int32_t header, F&& parse) {
    // Each parse reads everything into locals and assigns the container's members only after the
    // last read. A StreamError thrown midway therefore leaves the container untouched and becomes
    // Malformed; other exceptions are not caught here.
    DsRead why = DsRead::Ok;
    std::optional<CStream> s = OpenText(text, header, why);
    if (!s) return why;
    try {
        parse(*s);
    } catch (const StreamError&) {
        return DsRead::Malformed;
    }
    return DsRead::Ok;
}

}  // namespace

std::string CDS_Stack::WriteToString() const {
    CStream s;
    s.WriteInteger(kStack);
    s.WriteInteger(Size());
    for (const RValue& v : i_val) WriteValue(s, v);
    return ToHex(s);
}

DsRead CDS_Stack::ReadFromString(const std::string& text) {
    return ReadRecord(text, kStack, [&](CStream& s) {
        int32_t n = ReadCount(s);
        i_val = ReadValues(s, n);
    });
}

// The queue's two positions go before the count, so ReadFromString reads them first.
std::string CDS_Queue::WriteToString() const {
    CStream s;
    s.WriteInteger(kQueue);
    s.WriteInteger(i_first);
    s.WriteInteger(i_last);
    s.WriteInteger(static_cast<int32_t>(i_val.size()));
    for (const RValue& v : i_val) WriteValue(s, v);
    return ToHex(s);
}

DsRead CDS_Queue::ReadFromString(const std::string& text) {
    return ReadRecord(text, kQueue, [&](CStream& s) {
        int32_t first = s.ReadInteger();
        int32_t last = s.ReadInteger();
        // Accepts only 0 ≤ last ≤ first ≤ n, and checks this before any slot is read.
        int32_t n = ReadCount(s);
        // The live slots must lie inside the slots given.
        if (last < 0 || first < last || first > n) throw StreamError("queue positions outside its slots");
        std::vector<RValue> slots = ReadValues(s, n);
        i_first = first;
        i_last = last;
        i_val = std::move(slots);
    });
}

std::string CDS_List::WriteToString() const {
    CStream s;
    s.WriteInteger(kList);
    s.WriteInteger(Size());
    for (const RValue& v : i_val) WriteValue(s, v);
    return ToHex(s);
}

DsRead CDS_List::ReadFromString(const std::string& text) {
    return ReadRecord(text, kList, [&](CStream& s) {
        int32_t n = ReadCount(s);
        i_val = ReadValues(s, n);
    });
}

std::string CDS_Map::WriteToString() const {
    CStream s;
    s.WriteInteger(kMap);
    s.WriteInteger(Size());
    // Size() comes from the index when there is one, and Ordered rebuilds the store so that it
    // holds that same set of keys in order. Every key is written first, then every value, in the
    // same order.
    const DsMapStore& st = DsMapOps::Ordered(*this);
    for (int32_t i = 0; i < st.Size(); ++i) WriteValue(s, st.At(i).key);
    for (int32_t i = 0; i < st.Size(); ++i) WriteValue(s, DsMapOps::ValueAt(*this, i));
    return ToHex(s);
}

// Keys are taken in the order stored, without sorting again.
DsRead CDS_Map::ReadFromString(const std::string& text) {
    return ReadRecord(text, kMap, [&](CStream& s) {
        // Each count stands for a key and a value, hence two values per count.
        int32_t n = ReadCount(s, 2);
        std::vector<RValue> keys = ReadValues(s, n);
        std::vector<RValue> vals = ReadValues(s, n);
        DsMapStore store;
        for (int32_t i = 0; i < n; ++i) store.Insert(i, {std::move(keys[static_cast<size_t>(i)]), std::move(vals[static_cast<size_t>(i)])});
        // Adopt keeps a hash index only if the keys read are all indexable and strictly rising.
        DsMapOps::Adopt(*this, std::move(store));
    });
}

std::string CDS_Priority::WriteToString() const {
    CStream s;
    s.WriteInteger(kPriority);
    s.WriteInteger(Size());
    for (const RValue& p : i_priority) WriteValue(s, p);
    for (const RValue& v : i_val) WriteValue(s, v);
    return ToHex(s);
}

DsRead CDS_Priority::ReadFromString(const std::string& text) {
    return ReadRecord(text, kPriority, [&](CStream& s) {
        // Both halves are read in full before either member changes.
        int32_t n = ReadCount(s, 2);
        std::vector<RValue> prios = ReadValues(s, n);
        std::vector<RValue> vals = ReadValues(s, n);
        i_priority = std::move(prios);
        i_val = std::move(vals);
    });
}

// No count is written here. The reader expects exactly w * h values.
std::string CDS_Grid::WriteToString() const {
    CStream s;
    s.WriteInteger(kGrid);
    s.WriteInteger(i_w);
    s.WriteInteger(i_h);
    for (const RValue& v : i_val) WriteValue(s, v);
    return ToHex(s);
}

DsRead CDS_Grid::ReadFromString(const std::string& text) {
    return ReadRecord(text, kGrid, [&](CStream& s) {
        int32_t w = s.ReadInteger();
        int32_t h = s.ReadInteger();
        if (w < 0 || h < 0) throw StreamError("negative grid size");
        // Multiplied in 64 bits, so two large sizes cannot wrap before they are checked against
        // the bytes left.
        const uint64_t cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        if (cells > s.Remaining() / kMinValueBytes) throw StreamError("grid larger than the text");
        std::vector<RValue> vals = ReadValues(s, static_cast<int32_t>(cells));
        i_w = w;
        i_h = h;
        i_val = std::move(vals);
    });
}

}  // namespace brindle
