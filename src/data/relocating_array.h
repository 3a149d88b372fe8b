#pragma once
// A growing array for elements that may move in memory byte for byte (values and plain numbers:
// nothing points into itself). It grows with realloc, which moves a large array by remapping its
// pages instead of copying them: the old pages are neither copied nor kept beside the new ones,
// so a table of a million entries grows without twice the memory or twice the page faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace brindle {

template <class T>
class RelocatingArray {
  public:
    RelocatingArray() = default;
    RelocatingArray(const RelocatingArray& o) {
        Reserve(o.size_);
        for (size_t k = 0; k < o.size_; ++k) new (data_ + k) T(o.data_[k]);
        size_ = o.size_;
    }
    RelocatingArray(RelocatingArray&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)),
          size_(std::exchange(o.size_, 0)),
          cap_(std::exchange(o.cap_, 0)) {}
    RelocatingArray& operator=(RelocatingArray o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
        return *this;
    }
    ~RelocatingArray() {
        Truncate(0);
        std::free(static_cast<void*>(data_));
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t k) { return data_[k]; }
    const T& operator[](size_t k) const { return data_[k]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& back() { return data_[size_ - 1]; }

    void push_back(T v) {
        if (size_ == cap_) Reserve(cap_ < 8 ? 8 : cap_ * 2);
        new (data_ + size_) T(std::move(v));
        ++size_;
    }
    void pop_back() { data_[--size_].~T(); }
    // Drops the elements from n on.
    void Truncate(size_t n) {
        while (size_ > n) pop_back();
    }
    // n elements of plain data for a rebuild: all zero, or (zero false) holding whatever they
    // held, to be written before they are read.
    void Reset(size_t n, bool zero) {
        static_assert(std::is_trivially_copyable_v<T>, "elements left unwritten must be plain data");
        if (n != cap_) Reallocate(n);
        if (zero && n != 0) std::memset(static_cast<void*>(data_), 0, n * sizeof(T));
        size_ = n;
    }

  private:
    void Reserve(size_t n) {
        if (n > cap_) Reallocate(n);
    }
    void Reallocate(size_t n) {
        if (n == 0) {
            std::free(static_cast<void*>(data_));
            data_ = nullptr;
            cap_ = 0;
            return;
        }
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = std::realloc(static_cast<void*>(data_), n * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        cap_ = n;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};

}  // namespace brindle
