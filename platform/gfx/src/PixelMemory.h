#pragma once
// Memory for screen-sized bitmaps and pictures. Where the system gives huge
// pages on request (transparent huge pages in "madvise" mode), a fresh
// buffer is asked to be backed by them: touching new memory one small page
// at a time is a large part of decoding or drawing a screen-sized picture,
// on virtual machines above all. Smaller buffers are left as they are.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf::gfx::pixel {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Zeroed memory of at least `bytes`, starting on a huge-page boundary and
// asked to be backed by huge pages; nullptr when it cannot be had. Give it
// back with unmapLarge and the size put in `mapped`.
void* mapLarge(std::size_t bytes, void** base, std::size_t* mapped);
void unmapLarge(void* base, std::size_t mapped);

// Asks for huge pages over the part of [data, data + bytes) that whole huge
// pages cover (nothing for smaller buffers). Call before the memory is
// first written.
void adviseHuge(void* data, std::size_t bytes);

// `count` words of room in an empty vector, advised as above before use.
inline void reserveLarge(std::vector<std::uint32_t>& words, std::size_t count) {
  words.reserve(count);
  adviseHuge(words.data(), count * sizeof(std::uint32_t));
}

}  // namespace pf::gfx::pixel
