#pragma once
// Variable storage: named variables with their 1-D and 2-D arrays, the global store, and the two
// registries that turn variable names into indices (built-in variables and user variables).
//
// Order of creation is kept (saved games show it), but lookups do not search: user variable
// indices are dense from 100000, so each list keeps a slot table from (index - 100000) to the
// variable's position. Only the rare indices below 100000 fall back to a backward linear search.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/value.h"

namespace brindle {

class CStream;
struct Game;
struct CInstance;

constexpr int32_t kUserVarBase = 100000;
// Instance variable access treats anything from here up as a user variable.
constexpr int32_t kInstanceVarLimit = 10000;
constexpr int32_t kArrayDim = 32000;
constexpr int32_t kMaxBuiltInVariables = 500;

struct RVariable {
    int32_t ind = 0;
    RValue simplevalue;                      // the plain variable, also element 0
    std::vector<std::vector<RValue>> value;  // rows of elements for combined indices above 0
};

class CVariableList {
  public:
    std::vector<RVariable> v_vars;  // in order of creation

    int32_t v_numb() const { return static_cast<int32_t>(v_vars.size()); }
    void Clear();
    void Assign(const CVariableList& other) { *this = other; }
    void SetVar(int32_t var_ind, int64_t arr_ind, const RValue& val) {
        if (RValue* p = LookupMut(var_ind, arr_ind)) {
            *p = val;
            return;
        }
        Ref(var_ind, arr_ind) = val;
    }
    bool GetVar(int32_t var_ind, int64_t arr_ind, RValue& val) const;
    // The stored element, or null when the variable, its row or its element is missing.
    const RValue* Lookup(int32_t var_ind, int64_t arr_ind) const {
        int32_t pos = Find(var_ind);
        if (pos < 0) return nullptr;
        const RVariable& v = v_vars[static_cast<size_t>(pos)];
        return arr_ind == 0 ? &v.simplevalue : LookupElement(v, arr_ind);
    }
    RValue* LookupMut(int32_t var_ind, int64_t arr_ind) {
        return const_cast<RValue*>(static_cast<const CVariableList*>(this)->Lookup(var_ind, arr_ind));
    }
    // The storage for an element, created (with real 0 fill) when missing.
    RValue& Ref(int32_t var_ind, int64_t arr_ind);
    void Init(int32_t var_ind);
    bool Has(int32_t var_ind) const { return Find(var_ind) >= 0; }
    // The variable's position in v_vars, or -1.
    int32_t Position(int32_t var_ind) const { return Find(var_ind); }

    void SaveToStream(CStream& str) const;
    bool LoadFromStream(CStream& str);

  private:
    // Position in v_vars or -1.
    int32_t Find(int32_t var_ind) const {
        uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(var_ind) - kUserVarBase);
        if (k < slot_.size()) return slot_[k] - 1;
        return var_ind < kUserVarBase ? FindBelowBase(var_ind) : -1;
    }
    int32_t FindBelowBase(int32_t var_ind) const;

  public:
    // An element of a variable above element 0, or null when its row or element is missing.
    static const RValue* LookupElement(const RVariable& v, int64_t arr_ind) {
        if (arr_ind < 0) return nullptr;
        const uint64_t row = static_cast<uint64_t>(arr_ind) / kArrayDim;
        const uint64_t col = static_cast<uint64_t>(arr_ind) % kArrayDim;
        if (row >= v.value.size() || col >= v.value[row].size()) return nullptr;
        return &v.value[row][col];
    }

  private:
    int32_t Add(int32_t var_ind);
    void Reindex();

    std::vector<int32_t> slot_;  // (var_ind - 100000) -> position + 1; 0 when absent
};

// The process-wide store of global variables with the globalvar declarations.
class GlobalStore {
  public:
    GlobalStore() { Clear(); }
    void Clear();
    void Declare(int32_t var_ind);
    bool IsDeclared(int32_t var_ind) const { return declared_ != 0 && IsFlagged(var_ind); }
    bool GetVar(int32_t var_ind, int64_t arr_ind, RValue& val) const {
        return vars_.GetVar(var_ind, arr_ind, val);
    }
    void SetVar(int32_t var_ind, int64_t arr_ind, const RValue& val) { vars_.SetVar(var_ind, arr_ind, val); }
    CVariableList& List() { return vars_; }
    const CVariableList& List() const { return vars_; }
    void SaveToStream(CStream& str) const;
    bool LoadFromStream(CStream& str);

  private:
    bool IsFlagged(int32_t var_ind) const;

    CVariableList vars_;
    std::vector<bool> flags_;
    size_t declared_ = 0;  // how many flags are set: most games declare none
};

// User variable names: index = 100000 + position. Names are never removed.
class VarNameRegistry {
  public:
    int32_t FindOrAdd(std::string_view name);
    int32_t Find(std::string_view name) const;  // -1 when never registered
    const std::string* Name(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(names_.size()); }

  private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, int32_t> index_;
};

// A getter receives the instance (null for code run without one), the combined array index and
// a result; a setter the new value. Both report success.
using TVarGetter = bool (*)(Game& game, CInstance* inst, int64_t arr_ind, RValue& out);
using TVarSetter = bool (*)(Game& game, CInstance* inst, int64_t arr_ind, const RValue& val);

struct RBuiltInVariable {
    std::string name;
    TVarGetter getter = nullptr;
    TVarSetter setter = nullptr;
    bool canset = false;
};

class BuiltInVariableRegistry {
  public:
    // The new index, or -1 (with the internal-error message box) when the table is full.
    int32_t Add(std::string_view name, TVarGetter getter, TVarSetter setter, bool canset);
    int32_t Find(std::string_view name) const;
    std::string Name(int32_t index) const;
    const RBuiltInVariable* At(int32_t index) const {
        return index >= 0 && index < Count() ? &vars_[static_cast<size_t>(index)] : nullptr;
    }
    int32_t Count() const { return static_cast<int32_t>(vars_.size()); }

  private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<RBuiltInVariable> vars_;
    // Name -> index of its first registration; the compiler asks for every name it meets.
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> index_;
};

}  // namespace brindle
