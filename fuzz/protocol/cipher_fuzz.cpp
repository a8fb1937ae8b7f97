// Deciphering arbitrary answer bodies: no crash, over-read or leak, whatever
// the bytes and the capacity; a success yields a payload that fits; and what
// is enciphered deciphers back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/CCrypt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t key[16] = {'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '-', '0', '1', '2', '3', '4', '5', '6'};
  CCrypt crypt(std::span<const std::uint8_t, 16>(key, 16));
  if (size == 0) return 0;

  // The first byte chooses the capacity relative to the rest.
  std::size_t capacity = size - 1 > data[0] ? size - 1 - data[0] : 0;
  std::vector<std::uint8_t> out(capacity);
  std::size_t outLength = capacity;
  if (crypt.Decrypt(data + 1, size - 1, out.data(), &outLength) && outLength > capacity) std::abort();

  // Round trip of the same bytes as a payload.
  auto cipher = crypt.encrypt(std::span<const std::uint8_t>(data + 1, size - 1));
  auto plain = crypt.decrypt(cipher);
  if (!plain || plain->size() != size - 1 || std::memcmp(plain->data(), data + 1, size - 1) != 0) std::abort();
  return 0;
}
