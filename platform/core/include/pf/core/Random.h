#pragma once
// Random numbers from the system's entropy source (getrandom). Tests may put a
// generator of their own in its place; every caller then draws from it.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pf::core {

class Random {
 public:
  // Fills `size` bytes at `out`.
  using Generator = std::function<void(std::uint8_t* out, std::size_t size)>;

  static void fill(void* out, std::size_t size);
  static std::uint32_t next32();
  static std::uint64_t next64();
  // Uniform in [0, bound) without modulo bias; 0 when bound is 0.
  static std::uint64_t uniform(std::uint64_t bound);

  // Replaces the source; an empty generator restores the system's.
  static void setGenerator(Generator generator);

  // Installs a generator for the life of a scope.
  class ScopedGenerator {
   public:
    explicit ScopedGenerator(Generator g) { setGenerator(std::move(g)); }
    ~ScopedGenerator() { setGenerator({}); }
    ScopedGenerator(const ScopedGenerator&) = delete;
    ScopedGenerator& operator=(const ScopedGenerator&) = delete;
  };
};

}  // namespace pf::core
