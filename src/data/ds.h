#pragma once
// The game's general-purpose containers: stacks, queues, lists, sorted maps, priority queues and
// grids of values, held by small integer ids in one table per kind. All of them compare values
// with CompareValues, which treats reals within the settable precision as equal, and each can be
// written to a text string and rebuilt from one (strings written by one run are read by later runs
// and by other games, so the layout is fixed byte for byte).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/value.h"

namespace brindle {

class CStream;

// random(k): an integer in 0 .. k-1 from the game's one generator.
using DsRandom = std::function<int32_t(int32_t)>;

// <0, 0 or >0. Reals are equal within `precision` (at precision 0: a relative 1e-12, never less
// than 1e-12); strings compare by UTF-16 code units; a real is less than any string.
int CompareValues(const RValue& a, const RValue& b, double precision);

// Why ReadFromString did nothing: the text holds another kind's header (ignored silently), or
// it is not a well-formed container of this kind (reported by the caller).
enum class DsRead { Ok, WrongHeader, Malformed };

class CDS_Stack {
  public:
    void Clear() { i_val.clear(); }
    void Assign(const CDS_Stack* other) { i_val = other ? other->i_val : std::vector<RValue>{}; }
    void Push(const RValue& v) { i_val.push_back(v); }
    RValue Pop();
    RValue Top() const { return i_val.empty() ? RValue() : i_val.back(); }
    bool Empty() const { return i_val.empty(); }
    int32_t Size() const { return static_cast<int32_t>(i_val.size()); }
    std::string WriteToString() const;
    DsRead ReadFromString(const std::string& text);

  private:
    std::vector<RValue> i_val;  // index 0 = bottom
};

class CDS_Queue {
  public:
    void Clear();
    void Assign(const CDS_Queue* other);
    void Enqueue(const RValue& v);
    RValue Dequeue();
    RValue Head() const { return Empty() ? RValue() : i_val[static_cast<size_t>(i_last)]; }
    RValue Tail() const { return Empty() ? RValue() : i_val[static_cast<size_t>(i_first - 1)]; }
    bool Empty() const { return i_first == i_last; }
    int32_t Size() const { return i_first - i_last; }
    std::string WriteToString() const;
    DsRead ReadFromString(const std::string& text);
    // Slot bookkeeping, for tests of the compaction.
    int32_t First() const { return i_first; }
    int32_t Last() const { return i_last; }

  private:
    int32_t i_first = 0;  // next slot to fill
    int32_t i_last = 0;   // slot of the oldest element
    // Every slot, live or stale: the written text carries the whole capacity.
    std::vector<RValue> i_val;
};

class CDS_List {
  public:
    void Clear() { i_val.clear(); }
    void Assign(const CDS_List* other) { i_val = other ? other->i_val : std::vector<RValue>{}; }
    void Add(const RValue& v) { i_val.push_back(v); }
    void Insert(int64_t pos, const RValue& v);
    void Replace(int64_t pos, const RValue& v);
    void Delete(int64_t pos);
    bool Empty() const { return i_val.empty(); }
    int32_t Find(const RValue& v, double precision) const;
    RValue GetValue(int64_t pos) const;
    void Sort(bool ascend, double precision);
    void Shuffle(const DsRandom& random);
    int32_t Size() const { return static_cast<int32_t>(i_val.size()); }
    std::string WriteToString() const;
    DsRead ReadFromString(const std::string& text);

  private:
    std::vector<RValue> i_val;
};

// The map's entries in key order, addressed by position. Held in chunks of a few hundred entries
// so that adding and deleting in the middle of a large map moves only one chunk.
class DsMapStore {
  public:
    struct Entry {
        RValue key;
        RValue val;
    };
    int32_t Size() const { return count_; }
    const Entry& At(int32_t i) const;
    Entry& At(int32_t i);
    void Insert(int32_t pos, Entry e);
    void Erase(int32_t pos);
    void Clear();

  private:
    size_t ChunkOf(int32_t i) const;
    void Renumber(size_t from);

    std::vector<std::vector<Entry>> chunks_;
    std::vector<int32_t> starts_;  // position of each chunk's first entry
    int32_t count_ = 0;
};

struct DsMapIndex;

// A map whose keys are all strings and whole numbers, never two equal, also keeps them in a hash
// index (ds_map_index.h): where no precision can make two of its keys equal, a search by key is a
// look-up there, and the ordered store is rebuilt only when a search by order needs it. Any other
// map is searched in its store only.
class CDS_Map {
  public:
    CDS_Map();
    ~CDS_Map();
    CDS_Map(const CDS_Map& other);
    CDS_Map& operator=(const CDS_Map& other);
    CDS_Map(CDS_Map&& other) noexcept;
    CDS_Map& operator=(CDS_Map&& other) noexcept;

    void Clear();
    void Assign(const CDS_Map* other);
    void Add(const RValue& key, const RValue& v, double precision);
    void Replace(const RValue& key, const RValue& v, double precision);
    void Delete(const RValue& key, double precision);
    bool Empty() const { return Size() == 0; }
    bool Exists(const RValue& key, double precision) const;
    RValue Find(const RValue& key, double precision) const;
    RValue FindPrevious(const RValue& key, double precision) const;
    RValue FindNext(const RValue& key, double precision) const;
    RValue FindFirst() const;
    RValue FindLast() const;
    int32_t Size() const;
    std::string WriteToString() const;
    DsRead ReadFromString(const std::string& text);

  private:
    friend struct DsMapOps;  // searches and index upkeep (ds_map.cpp)

    // The entries in key order. With an index, only when index_ says it is up to date, and the
    // values are kept in the index instead.
    mutable DsMapStore store_;
    std::unique_ptr<DsMapIndex> index_;
};

class CDS_Priority {
  public:
    void Clear() {
        i_val.clear();
        i_priority.clear();
    }
    void Assign(const CDS_Priority* other);
    void Add(const RValue& v, const RValue& p) {
        i_val.push_back(v);
        i_priority.push_back(p);
    }
    void Change(const RValue& v, const RValue& p, double precision);
    RValue Find(const RValue& v, double precision) const;
    void Delete(const RValue& v, double precision);
    RValue DeleteMin(double precision) { return Take(Best(precision, -1)); }
    RValue FindMin(double precision) const;
    RValue DeleteMax(double precision) { return Take(Best(precision, 1)); }
    RValue FindMax(double precision) const;
    bool Empty() const { return i_val.empty(); }
    int32_t Size() const { return static_cast<int32_t>(i_val.size()); }
    std::string WriteToString() const;
    DsRead ReadFromString(const std::string& text);

  private:
    int32_t IndexOf(const RValue& v, double precision) const;
    // The lowest index whose priority is least (sign -1) or greatest (sign 1); -1 when empty.
    int32_t Best(double precision, int sign) const;
    RValue Take(int32_t best);
    void RemoveAt(int32_t i);

    std::vector<RValue> i_val;
    std::vector<RValue> i_priority;
};

// Operation codes of the cell, region, disk and grid operations.
enum GridOp { kGridSet = 1, kGridAdd = 2, kGridMultiply = 3 };

class CDS_Grid {
  public:
    // Grids larger than this many cells are refused (a game asking for more has a broken size).
    static constexpr int64_t kMaxCells = int64_t{1} << 26;

    void Create(int32_t w, int32_t h);
    void Resize(int32_t w, int32_t h);
    void Clear(const RValue& v);
    void Assign(const CDS_Grid* other);
    void Cell_Operation(int op, int64_t x, int64_t y, const RValue& v);
    void Region_Operation(int op, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const RValue& v);
    void Disk_Operation(int op, double xm, double ym, double r, const RValue& v);
    void Grid_Operation(int op, const CDS_Grid& source, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                        int64_t xpos, int64_t ypos);
    RValue Get_Cell(int64_t x, int64_t y) const;

    // Statistics over the real cells of a region or disk: sum, max, min, mean.
    enum class Stat { Sum, Max, Min, Mean };
    double Get_Region(Stat stat, int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;
    double Get_Disk(Stat stat, double xm, double ym, double r) const;
    // The first cell equal to v, visiting columns then rows in ascending order.
    struct Found {
        bool found = false;
        int32_t x = 0;
        int32_t y = 0;
    };
    Found Value_Region(const RValue& v, int64_t x1, int64_t y1, int64_t x2, int64_t y2, double precision) const;
    Found Value_Disk(const RValue& v, double xm, double ym, double r, double precision) const;
    void Shuffle(const DsRandom& random);
    int32_t Width() const { return i_w; }
    int32_t Height() const { return i_h; }
    std::string WriteToString() const;
    DsRead ReadFromString(const std::string& text);

  private:
    struct Range {
        int32_t x0, x1, y0, y1;
    };
    Range RegionRange(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;
    Range DiskRange(double xm, double ym, double r) const;
    RValue& Cell(int32_t x, int32_t y) { return i_val[static_cast<size_t>(x) * static_cast<size_t>(i_h) + static_cast<size_t>(y)]; }
    const RValue& Cell(int32_t x, int32_t y) const {
        return i_val[static_cast<size_t>(x) * static_cast<size_t>(i_h) + static_cast<size_t>(y)];
    }
    template <class F>
    void ForRegion(const Range& r, F&& f) const;
    template <class F>
    void ForDisk(double xm, double ym, double r, F&& f) const;

    int32_t i_w = 0;
    int32_t i_h = 0;
    std::vector<RValue> i_val;  // column by column: cell (x, y) at x * i_h + y
};

// One kind's table of live containers; an id is a slot index. A new container takes the lowest
// empty slot, else a new slot at the end.
template <class T>
class DsTable {
  public:
    int32_t Create() {
        // Every slot below firstFree_ is in use, so a game making many containers does not search
        // the whole table each time.
        for (size_t i = firstFree_; i < slots_.size(); ++i) {
            if (!slots_[i]) {
                slots_[i] = std::make_unique<T>();
                firstFree_ = i + 1;
                return static_cast<int32_t>(i);
            }
        }
        slots_.push_back(std::make_unique<T>());
        firstFree_ = slots_.size();
        return static_cast<int32_t>(slots_.size() - 1);
    }
    T* Get(int64_t id) const {
        if (id < 0 || id >= static_cast<int64_t>(slots_.size())) return nullptr;
        return slots_[static_cast<size_t>(id)].get();
    }
    bool Destroy(int64_t id) {
        if (!Get(id)) return false;
        slots_[static_cast<size_t>(id)].reset();
        firstFree_ = std::min(firstFree_, static_cast<size_t>(id));
        return true;
    }
    int32_t Count() const { return static_cast<int32_t>(slots_.size()); }

  private:
    std::vector<std::unique_ptr<T>> slots_;
    size_t firstFree_ = 0;
};

// Every container of the running program. Rooms, restarts and saved games leave it alone.
struct DataStructures {
    double precision = 0.00000001;
    DsTable<CDS_Stack> stacks;
    DsTable<CDS_Queue> queues;
    DsTable<CDS_List> lists;
    DsTable<CDS_Map> maps;
    DsTable<CDS_Priority> priorities;
    DsTable<CDS_Grid> grids;
};

struct Game;
// The game's containers, made on first use.
DataStructures& DataStructures_Of(Game& game);

// The text form: every byte of the little-endian record as two upper-case hex digits.
namespace ds_text {
constexpr int32_t kStack = 101, kQueue = 201, kList = 301, kMap = 401, kPriority = 501, kGrid = 601;
void WriteValue(CStream& s, const RValue& v);
// Throws StreamError when the bytes run out.
RValue ReadValue(CStream& s);
std::string ToHex(const CStream& s);
// False when a pair of characters is not hexadecimal. An odd last character is ignored.
bool FromHex(const std::string& text, std::vector<uint8_t>& bytes);
}  // namespace ds_text

}  // namespace brindle
