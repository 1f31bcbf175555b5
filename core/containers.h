// Containers of the engine: Vector (Array), List, Bucket and the chained hash map.
//
// Every access by index is tested against the element count; an index out of range is
// a fatal stop that names the element type, the index and the highest valid index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tess {

[[noreturn]] void VectorIndexFatal(const char* type_name, int32_t index, int32_t count);

template <typename T>
class Vector {
 public:
  Vector() = default;
  Vector(std::initializer_list<T> items) : items_(items) {}

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  int32_t size() const { return Count(); }
  bool empty() const { return items_.empty(); }

  T& operator[](int32_t index) {
    Check(index);
    return items_[static_cast<std::size_t>(index)];
  }
  const T& operator[](int32_t index) const {
    Check(index);
    return items_[static_cast<std::size_t>(index)];
  }
  T& Last() { return (*this)[Count() - 1]; }
  const T& Last() const { return (*this)[Count() - 1]; }

  void Add(const T& item) { items_.push_back(item); }
  void Add(T&& item) { items_.push_back(std::move(item)); }
  void push_back(const T& item) { items_.push_back(item); }
  void push_back(T&& item) { items_.push_back(std::move(item)); }
  template <typename... A>
  T& Emplace(A&&... args) {
    return items_.emplace_back(std::forward<A>(args)...);
  }
  void InsertAt(int32_t index, T item) {
    if (index != Count()) Check(index);
    items_.insert(items_.begin() + index, std::move(item));
  }
  void RemoveAt(int32_t index) {
    Check(index);
    items_.erase(items_.begin() + index);
  }
  void Clear() { items_.clear(); }
  void Reserve(int32_t n) { items_.reserve(static_cast<std::size_t>(n)); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  friend bool operator==(const Vector& a, const Vector& b) { return a.items_ == b.items_; }

 private:
  void Check(int32_t index) const {
    if (index < 0 || index >= Count()) VectorIndexFatal(typeid(T).name(), index, Count());
  }
  std::vector<T> items_;
};

}  // namespace tess
