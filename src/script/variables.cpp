/*
 * Stores script variables as ordered lists with slot tables for fast lookup, keeps the global
 * store with its globalvar flags, maps user and built-in variable names to indices, and writes and
 * reads all of it in saved games. A list's position lookup goes through slot_, which Add and
 * Reindex keep equal to position + 1 for every index at or above kUserVarBase; loading rebuilds it
 * once at the end. Registering a user name raises the process-wide count that bounds which
 * variable indices a loaded game may name.
 */
#include "script/variables.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "stream/stream.h"

namespace brindle {

namespace {

// The most user variable names any game of this process has registered. A saved game names its
// variables by index, and every list keeps a table as long as its largest index: an index far past
// the known names (up to 2^31 in a damaged file) would ask for gigabytes. Names a game makes at run
// time after loading (variable_local_set and the like) get the slack.
std::atomic<int32_t> g_namesKnown{0};
// With no names known, a saved index up to kUserVarBase + 65535 is still accepted.
constexpr int64_t kSavedNameSlack = 65536;

// Splits a combined index into a row and a column of kArrayDim each: 64005 gives row 2, column 5.
// Negative indices are refused and leave row and col untouched.
bool SplitIndex(int64_t arr_ind, size_t& row, size_t& col) {
    if (arr_ind < 0) return false;
    row = static_cast<size_t>(arr_ind / kArrayDim);
    col = static_cast<size_t>(arr_ind % kArrayDim);
    return true;
}

}  // namespace

// Clearing slot_ together with v_vars keeps Find from returning positions that no longer exist.
void CVariableList::Clear() {
    v_vars.clear();
    slot_.clear();
}

// Searching from the end makes the latest entry win when an index occurs more than once, as the
// slot table does.
int32_t CVariableList::FindBelowBase(int32_t var_ind) const {
    for (size_t i = v_vars.size(); i-- > 0;) {
        if (v_vars[i].ind == var_ind) return static_cast<int32_t>(i);
    }
    return -1;
}

// Appends without checking for an existing entry, so callers check Find first. The slot table
// grows to cover k and zero-fills the gap, so the indices in between stay absent.
int32_t CVariableList::Add(int32_t var_ind) {
    int32_t pos = static_cast<int32_t>(v_vars.size());
    v_vars.push_back(RVariable{var_ind, RValue(), {}});
    int64_t k = static_cast<int64_t>(var_ind) - kUserVarBase;
    if (k >= 0) {
        if (k >= static_cast<int64_t>(slot_.size())) slot_.resize(static_cast<size_t>(k) + 1, 0);
        slot_[static_cast<size_t>(k)] = pos + 1;
    }
    return pos;
}

// Rebuilds the slot table from v_vars after a bulk change; for a repeated index the later position
// overwrites the earlier one.
void CVariableList::Reindex() {
    slot_.clear();
    for (size_t i = 0; i < v_vars.size(); ++i) {
        int64_t k = static_cast<int64_t>(v_vars[i].ind) - kUserVarBase;
        if (k < 0) continue;
        if (k >= static_cast<int64_t>(slot_.size())) slot_.resize(static_cast<size_t>(k) + 1, 0);
        slot_[static_cast<size_t>(k)] = static_cast<int32_t>(i) + 1;
    }
}

// Index 0 and negative indices both reach the plain value. Otherwise the row and the element are
// grown as needed and filled with real 0, so a reference to element 64005 makes at least three
// rows and six elements in row 2. The reference stays valid only until the next resize of that
// variable or of v_vars.
RValue& CVariableList::Ref(int32_t var_ind, int64_t arr_ind) {
    int32_t pos = Find(var_ind);
    if (pos < 0) pos = Add(var_ind);
    RVariable& v = v_vars[static_cast<size_t>(pos)];
    size_t row = 0, col = 0;
    if (arr_ind == 0 || !SplitIndex(arr_ind, row, col)) return v.simplevalue;
    if (v.value.size() < row + 1) v.value.resize(row + 1);
    std::vector<RValue>& r = v.value[row];
    if (r.size() < col + 1) r.resize(col + 1);
    return r[col];
}

bool CVariableList::GetVar(int32_t var_ind, int64_t arr_ind, RValue& val) const {
    const RValue* p = Lookup(var_ind, arr_ind);
    if (!p) return false;
    // Copying the value shares a string's text by bumping its count.
    val = *p;
    return true;
}

void CVariableList::Init(int32_t var_ind) {
    if (Find(var_ind) < 0) Add(var_ind);
}

void GlobalStore::Clear() {
    vars_.Clear();
    // Ten thousand flags always exist, matching the minimum a save holds.
    flags_.assign(10000, false);
    declared_ = 0;
}

bool GlobalStore::IsFlagged(int32_t var_ind) const {
    int64_t k = static_cast<int64_t>(var_ind) - kUserVarBase;
    // Indices below the base or past the table are never declared.
    return k >= 0 && k < static_cast<int64_t>(flags_.size()) && flags_[static_cast<size_t>(k)];
}

void GlobalStore::Declare(int32_t var_ind) {
    if (var_ind < kUserVarBase) return;
    size_t k = static_cast<size_t>(var_ind - kUserVarBase);
    // Grows the table to 1000 entries past k: index 110500 gives k 10500 and a size of 11500.
    if (k >= flags_.size()) flags_.resize(static_cast<size_t>(var_ind) - 99000, false);
    // declared_ counts each index once, however often it is declared.
    if (!flags_[k]) ++declared_;
    flags_[k] = true;
    // Makes sure the variable exists in the list without changing a value already there.
    vars_.Init(var_ind);
}

int32_t VarNameRegistry::FindOrAdd(std::string_view name) {
    auto it = index_.find(std::string(name));
    if (it != index_.end()) return it->second;
    int32_t ind = kUserVarBase + static_cast<int32_t>(names_.size());
    names_.emplace_back(name);
    index_.emplace(names_.back(), ind);
    // Raises the shared maximum to this registry's count. A failed exchange reloads known, and the
    // loop ends once known is at least Count().
    int32_t known = g_namesKnown.load();
    while (Count() > known && !g_namesKnown.compare_exchange_weak(known, Count())) {
    }
    return ind;
}

int32_t VarNameRegistry::Find(std::string_view name) const {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? -1 : it->second;
}

const std::string* VarNameRegistry::Name(int32_t index) const {
    int64_t k = static_cast<int64_t>(index) - kUserVarBase;
    if (k < 0 || k >= static_cast<int64_t>(names_.size())) return nullptr;
    return &names_[static_cast<size_t>(k)];
}

int32_t BuiltInVariableRegistry::Add(std::string_view name, TVarGetter getter, TVarSetter setter,
                                     bool canset) {
    if (Count() >= kMaxBuiltInVariables) {
        // A programming error of the registration tables, not of a game.
        std::fprintf(stderr, "INTERNAL ERROR: Adding too many variables\n");
        return -1;
    }
    // Names are cut to 64 bytes. emplace keeps an existing key, so a repeated name still finds its
    // first index, while the new entry takes a position that name lookup never returns.
    vars_.push_back(RBuiltInVariable{std::string(name.substr(0, 64)), getter, setter, canset});
    index_.emplace(vars_.back().name, Count() - 1);
    return Count() - 1;
}

int32_t BuiltInVariableRegistry::Find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

std::string BuiltInVariableRegistry::Name(int32_t index) const {
    const RBuiltInVariable* v = At(index);
    return v ? v->name : std::string("<unknown built-in variable>");
}

}  // namespace brindle

// Saved-game formats.
namespace brindle {

namespace {

constexpr int32_t kListVersion = 440;
constexpr int32_t kGlobalVersion = 700;

// Every value writes its kind, number and text: a real writes empty text, and a string writes a
// number of 0.
void WriteValue(CStream& str, const RValue& v) {
    str.WriteInteger(v.kind());
    str.WriteReal(v.val);
    str.WriteString(v.str());
}

RValue ReadValue(CStream& str) {
    int32_t kind = str.ReadInteger();
    double val = str.ReadReal();
    std::string s = str.ReadString();
    // Any kind other than kString is read as a real.
    if (kind == RValue::kString) return RValue(std::move(s));
    return RValue(val);
}

// A count read from the stream; more entries than bytes left cannot be right.
size_t ReadCount(CStream& str) {
    int32_t n = str.ReadInteger();
    // Each entry takes at least one byte, so a count past the bytes left is refused before
    // anything is allocated for it.
    if (n < 0 || static_cast<size_t>(n) > str.Size() - str.Position()) throw StreamError("bad count");
    return static_cast<size_t>(n);
}

bool AllZero(const std::vector<int32_t>& v) {
    // Compares in chunks of 1024 against one static block of zeros.
    static const int32_t kZeros[1024] = {};
    for (size_t at = 0; at < v.size(); at += 1024) {
        const size_t n = std::min<size_t>(1024, v.size() - at);
        if (std::memcmp(v.data() + at, kZeros, n * sizeof(int32_t)) != 0) return false;
    }
    return true;
}

}  // namespace

void CVariableList::SaveToStream(CStream& str) const {
    str.WriteInteger(kListVersion);
    str.WriteInteger(v_numb());
    for (const RVariable& v : v_vars) {
        str.WriteInteger(v.ind);
        WriteValue(str, v.simplevalue);
        str.WriteInteger(static_cast<int32_t>(v.value.size()));
        for (const auto& row : v.value) {
            str.WriteInteger(static_cast<int32_t>(row.size()));
            for (const RValue& e : row) WriteValue(str, e);
        }
    }
}

bool CVariableList::LoadFromStream(CStream& str) {
    Clear();
    try {
        // A wrong version returns false with the list already cleared.
        if (str.ReadInteger() != kListVersion) return false;
        size_t n = ReadCount(str);
        for (size_t i = 0; i < n; ++i) {
            RVariable v;
            v.ind = str.ReadInteger();
            // Indices below the base pass this test and are later found by the linear search.
            if (static_cast<int64_t>(v.ind) - kUserVarBase >= g_namesKnown.load() + kSavedNameSlack)
                throw StreamError("unknown variable");
            v.simplevalue = ReadValue(str);
            size_t rows = ReadCount(str);
            // Rows and columns are limited to kArrayDim, the most a combined index can address.
            if (rows > static_cast<size_t>(kArrayDim)) throw StreamError("too many rows");
            v.value.resize(rows);
            for (auto& row : v.value) {
                size_t cols = ReadCount(str);
                if (cols > static_cast<size_t>(kArrayDim)) throw StreamError("too many columns");
                row.reserve(cols);
                for (size_t c = 0; c < cols; ++c) row.push_back(ReadValue(str));
            }
            v_vars.push_back(std::move(v));
        }
    } catch (const StreamError&) {
        // A failure part way through leaves the list empty rather than half loaded.
        Clear();
        return false;
    }
    // The slot table is built once, after all entries are in place.
    Reindex();
    return true;
}

void GlobalStore::SaveToStream(CStream& str) const {
    str.WriteInteger(kGlobalVersion);
    vars_.SaveToStream(str);
    // The flags as one block of booleans (4 bytes each): every save holds at least 10,000.
    std::vector<int32_t> flags(flags_.size(), 0);
    // With nothing declared, the block is written as zeros without copying the flags.
    if (declared_ != 0) std::copy(flags_.begin(), flags_.end(), flags.begin());
    str.WriteInteger(static_cast<int32_t>(flags.size()));
    str.WriteBytes(flags.data(), flags.size() * sizeof(int32_t));
}

bool GlobalStore::LoadFromStream(CStream& str) {
    try {
        if (str.ReadInteger() != kGlobalVersion) return false;
        // Everything is read into locals first, so a failed load leaves the store as it was.
        CVariableList vars;
        if (!vars.LoadFromStream(str)) return false;
        const size_t n = ReadCount(str);
        std::vector<int32_t> raw(n);
        str.ReadBytes(raw.data(), n * sizeof(int32_t));
        std::vector<bool> flags(std::max<size_t>(n, 10000), false);
        size_t declared = 0;
        // Most games declare no global: a block of zeros is taken as a whole.
        if (!AllZero(raw)) {
            for (size_t i = 0; i < n; ++i) {
                // Only positive integers count as set flags.
                flags[i] = raw[i] > 0;
                declared += flags[i] ? 1 : 0;
            }
        }
        vars_ = std::move(vars);
        flags_ = std::move(flags);
        declared_ = declared;
    } catch (const StreamError&) {
        return false;
    }
    return true;
}

}  // namespace brindle
