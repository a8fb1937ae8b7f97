/*
 * Fills buffers and draws integers from one process-wide byte source: the generator given to
 * setGenerator, or else getrandom. The integer methods go through fill, so a replaced generator
 * governs them too.
 */
#include "pf/core/Random.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <random>

namespace pf::core {

namespace {

std::mutex gMutex;
std::shared_ptr<const Random::Generator> gGenerator;  // null: the system source

void systemFill(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::getrandom(out, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // No getrandom (very old kernels): the standard library's device.
      std::random_device rd;
      for (; size > 0; --size) *out++ = static_cast<std::uint8_t>(rd());
      return;
    }
    out += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

// The lock covers only the pointer copy: the generator runs outside it and lives until this call
// ends, even if setGenerator replaces it meanwhile.
void Random::fill(void* out, std::size_t size) {
  std::shared_ptr<const Generator> g;
  {
    std::lock_guard lock(gMutex);
    g = gGenerator;
  }
  if (g)
    (*g)(static_cast<std::uint8_t*>(out), size);
  else
    systemFill(static_cast<std::uint8_t*>(out), size);
}

std::uint32_t Random::next32() {
  std::uint32_t v;
  fill(&v, sizeof v);
  return v;
}

std::uint64_t Random::next64() {
  std::uint64_t v;
  fill(&v, sizeof v);
  return v;
}

// Bound 0 gives 0. For bound 10, UINT64_MAX % 10 is 5, so the top 6 values are drawn again; for
// bound 8 none are.
std::uint64_t Random::uniform(std::uint64_t bound) {
  if (bound == 0) return 0;
  // Reject the top partial block so that every residue is equally likely.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % bound + 1) % bound;
  for (;;) {
    std::uint64_t v = next64();
    if (v <= limit) return v % bound;
  }
}

void Random::setGenerator(Generator generator) {
  std::lock_guard lock(gMutex);
  gGenerator = generator ? std::make_shared<const Generator>(std::move(generator)) : nullptr;
}

}  // namespace pf::core
