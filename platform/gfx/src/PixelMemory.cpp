/*
 * Maps anonymous memory aligned for huge pages and advises the kernel on existing buffers; the
 * advice's result is ignored, so a refusal leaves ordinary pages.
 */
#include "PixelMemory.h"

#include <sys/mman.h>

namespace pf::gfx::pixel {

void* mapLarge(std::size_t bytes, void** base, std::size_t* mapped) {
  // For 5 MiB, rounded is 6 MiB and size 8 MiB, so the aligned block fits wherever the mapping
  // starts.
  const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  const std::size_t size = rounded + kHugePage;  // room to start on a boundary
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const auto aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  ::madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
  *base = p;
  *mapped = size;
  return reinterpret_cast<void*>(aligned);
}

void unmapLarge(void* base, std::size_t mapped) {
  if (base) ::munmap(base, mapped);
}

void adviseHuge(void* data, std::size_t bytes) {
  if (!data || bytes < kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const auto first = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  // Both ends round inward: 3 MiB starting 0.5 MiB past a boundary gives first == last, so nothing
  // is advised.
  const auto last = (start + bytes) & ~(std::uintptr_t{kHugePage} - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace pf::gfx::pixel
