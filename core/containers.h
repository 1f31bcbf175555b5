// Containers of the engine: Vector (Array), List, Bucket and the chained hash map.
//
// Every access by index is tested against the element count; an index out of range is
// a fatal stop that names the element type, the index and the highest valid index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/checksum.h"
#include "core/string.h"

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

template <typename K, typename V, typename H>
class HashMap;

// An ordered list with forward iteration. A Cursor walks it and inserts or removes at
// the element it stands on.
template <typename T>
class List {
 public:
  class Cursor {
   public:
    bool Valid() const { return it_ != list_->items_.end(); }
    T& Value() const { return *it_; }
    void Next() {
      if (Valid()) ++it_;
    }
    // Inserts item before the current element (at the end when past the end); the cursor
    // stays on the element it stood on.
    void Insert(T item) { list_->items_.insert(it_, std::move(item)); }
    // Removes the current element; the cursor moves to the element after it.
    void Remove() {
      if (Valid()) it_ = list_->items_.erase(it_);
    }

   private:
    friend class List;
    Cursor(List* list, typename std::list<T>::iterator it) : list_(list), it_(it) {}
    List* list_;
    typename std::list<T>::iterator it_;
  };

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool empty() const { return items_.empty(); }
  void Append(T item) { items_.push_back(std::move(item)); }
  void Prepend(T item) { items_.push_front(std::move(item)); }
  void Clear() { items_.clear(); }
  Cursor Start() { return Cursor(this, items_.begin()); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // Moves every element of other to the end of this list without copying them.
  void TakeAll(List& other) { items_.splice(items_.end(), other.items_); }

 private:
  template <typename K, typename V, typename H>
  friend class HashMap;
  std::list<T> items_;
};

// One key/value pair of a hash map chain.
template <typename K, typename V>
struct Bucket {
  K key;
  V value;
};

// The hash of a String key: the package checksum of its bytes and length.
inline uint32_t StringHash(const String& key) { return PackageChecksum(key.c_str(), key.length()); }

template <typename K>
struct DefaultHash {
  uint32_t operator()(const K& key) const {
    if constexpr (std::is_same_v<K, String>) {
      return StringHash(key);
    } else {
      static_assert(std::is_trivially_copyable_v<K>, "give the map a hash for this key type");
      return PackageChecksum(&key, sizeof key);
    }
  }
};

// A hash map of chains: a Vector of List<Bucket<K,V>>, the chain of a key chosen by its
// hash modulo the chain count. Keys are equal when they compare equal (for Strings:
// byte-equal); a map that must ignore case stores lower-cased keys.
template <typename K, typename V, typename H = DefaultHash<K>>
class HashMap {
 public:
  explicit HashMap(int32_t chains = kMinChains) { Rebuild(chains); }

  int32_t Count() const { return count_; }
  bool empty() const { return count_ == 0; }
  int32_t ChainCount() const { return chains_.Count(); }

  V* Find(const K& key) {
    for (Bucket<K, V>& b : ChainOf(key)) {
      if (b.key == key) return &b.value;
    }
    return nullptr;
  }
  const V* Find(const K& key) const { return const_cast<HashMap*>(this)->Find(key); }
  bool Contains(const K& key) const { return Find(key) != nullptr; }

  // Inserts the pair, or replaces the value of an equal key; returns the stored value.
  V& Set(const K& key, V value) {
    if (V* existing = Find(key)) {
      *existing = std::move(value);
      return *existing;
    }
    // Inserting only ever grows the map; shrinking waits for an explicit Resize().
    if (++count_ >= 4 * int64_t{ChainCount()}) Resize();
    List<Bucket<K, V>>& chain = ChainOf(key);
    chain.Append(Bucket<K, V>{key, std::move(value)});
    return chain.items_.back().value;
  }

  // Removes the pair of key. The chains stay as they are, so a walk over the map may
  // remove the element it stands on; Resize() shrinks the map afterwards.
  bool Remove(const K& key) {
    List<Bucket<K, V>>& chain = ChainOf(key);
    for (auto c = chain.Start(); c.Valid(); c.Next()) {
      if (c.Value().key == key) {
        c.Remove();
        --count_;
        return true;
      }
    }
    return false;
  }

  void Clear() {
    for (auto& chain : chains_) chain.Clear();
    count_ = 0;
  }

  // Without a target the chains are kept while the count is below 4 x chains and the
  // chain count is below 400 or below 16 x count; otherwise the map is rebuilt with
  // max(16, count x 1.6) chains. With a target it is rebuilt with that many chains.
  void Resize(int32_t target = 0) {
    const int64_t chains = ChainCount();
    if (target <= 0) {
      if (count_ < 4 * chains && (chains < 400 || chains < 16 * int64_t{count_})) return;
      int64_t wanted = static_cast<int64_t>(count_) * 16 / 10;
      target = static_cast<int32_t>(wanted > kMinChains ? wanted : kMinChains);
    }
    Rebuild(target);
  }

  // Calls f(key, value) for every pair, chain by chain. f may remove the pair it is
  // given, but must not add pairs.
  template <typename F>
  void ForEach(F&& f) {
    for (auto& chain : chains_) {
      for (auto it = chain.items_.begin(); it != chain.items_.end();) {
        auto current = it++;
        f(current->key, current->value);
      }
    }
  }

 private:
  static constexpr int32_t kMinChains = 16;

  List<Bucket<K, V>>& ChainOf(const K& key) {
    uint32_t h = H{}(key);
    return chains_[static_cast<int32_t>(h % static_cast<uint32_t>(chains_.Count()))];
  }

  void Rebuild(int32_t chains) {
    if (chains < 1) chains = 1;
    Vector<List<Bucket<K, V>>> old = std::move(chains_);
    chains_ = Vector<List<Bucket<K, V>>>();
    chains_.Reserve(chains);
    for (int32_t i = 0; i < chains; ++i) chains_.Emplace();
    for (auto& chain : old) {
      while (!chain.items_.empty()) {
        List<Bucket<K, V>>& target = ChainOf(chain.items_.front().key);
        target.items_.splice(target.items_.end(), chain.items_, chain.items_.begin());
      }
    }
  }

  Vector<List<Bucket<K, V>>> chains_;
  int32_t count_ = 0;
};

// A set of keys on the same chains.
template <typename K, typename H = DefaultHash<K>>
class HashSet {
 public:
  explicit HashSet(int32_t chains = 16) : map_(chains) {}
  int32_t Count() const { return map_.Count(); }
  bool empty() const { return map_.empty(); }
  int32_t ChainCount() const { return map_.ChainCount(); }
  bool Contains(const K& key) const { return map_.Contains(key); }
  // Returns false when the key was already there.
  bool Add(const K& key) {
    if (map_.Contains(key)) return false;
    map_.Set(key, true);
    return true;
  }
  bool Remove(const K& key) { return map_.Remove(key); }
  void Clear() { map_.Clear(); }
  void Resize(int32_t target = 0) { map_.Resize(target); }
  template <typename F>
  void ForEach(F&& f) {
    map_.ForEach([&](const K& key, bool&) { f(key); });
  }

 private:
  HashMap<K, bool, H> map_;
};

}  // namespace tess
