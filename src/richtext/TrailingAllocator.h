#pragma once
// An allocator for allocate_shared that hands out the control block with
// `extra` bytes of room after it, and tells where that room begins: an
// object and its variable-size parts in one allocation.

#include <cstddef>
#include <new>

namespace richtext::lexer {

template <class T>
struct TrailingAllocator {
  using value_type = T;
  TrailingAllocator(std::size_t extra, std::byte** region) : extra(extra), region(region) {}
  template <class U>
  TrailingAllocator(const TrailingAllocator<U>& other) : extra(other.extra), region(other.region) {}
  T* allocate(std::size_t n) {
    auto* p = static_cast<std::byte*>(::operator new(n * sizeof(T) + extra));
    *region = p + n * sizeof(T);
    return reinterpret_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { ::operator delete(p); }
  template <class U>
  bool operator==(const TrailingAllocator<U>& other) const {
    return extra == other.extra;
  }

  std::size_t extra;
  std::byte** region;
};

}  // namespace richtext::lexer
