#pragma once
// A resource list: resources by index (entries may be empty) with one name per index. Indices
// are valid when inside the list and the entry is not empty; invalid ones are named "<undefined>".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

template <class T>
class NamedList {
  public:
    bool Exists(int32_t ind) const { return ind >= 0 && ind < Count() && items_[static_cast<size_t>(ind)]; }
    T* Data(int32_t ind) const { return Exists(ind) ? items_[static_cast<size_t>(ind)].get() : nullptr; }
    std::string_view Name(int32_t ind) const {
        return Exists(ind) ? std::string_view(names_[static_cast<size_t>(ind)])
                           : std::string_view("<undefined>");
    }
    int32_t Find(std::string_view name) const {
        for (int32_t i = 0; i < Count(); ++i)
            if (Exists(i) && names_[static_cast<size_t>(i)] == name) return i;
        return -1;
    }
    // Appends a default resource named prefix + index ("__newobject3").
    int32_t AddEmpty(std::string_view prefix) {
        int32_t ind = Count();
        Set(ind, std::make_unique<T>(), std::string(prefix) + std::to_string(ind));
        return ind;
    }
    void Delete(int32_t ind) {
        if (ind < 0 || ind >= Count()) return;
        items_[static_cast<size_t>(ind)].reset();
        names_[static_cast<size_t>(ind)].clear();
    }
    // Puts item at index ind (growing the list with empty entries), replacing what was there.
    void Set(int32_t ind, std::unique_ptr<T> item, std::string name) {
        if (ind < 0) return;
        if (ind >= Count()) {
            items_.resize(static_cast<size_t>(ind) + 1);
            names_.resize(static_cast<size_t>(ind) + 1);
        }
        items_[static_cast<size_t>(ind)] = std::move(item);
        names_[static_cast<size_t>(ind)] = std::move(name);
    }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    void Clear() {
        items_.clear();
        names_.clear();
    }

  private:
    std::vector<std::unique_ptr<T>> items_;
    std::vector<std::string> names_;
};

}  // namespace brindle
