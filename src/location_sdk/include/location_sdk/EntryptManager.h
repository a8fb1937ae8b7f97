#pragma once
// The block cipher that wraps every request and reply of the location server
// and the device-data block, the MD5 digest, and hexadecimal text.
//
// Cipher format: n plaintext bytes become L = n + 10 rounded up to a multiple
// of 8 ciphertext bytes. The framed plaintext is
//   1 byte   random high five bits, pad count k = L - n - 10 in the low three
//   k bytes  random
//   2 bytes  random
//   n bytes  plaintext
//   7 bytes  zero
// enciphered in 8-byte blocks with a 16-round TEA (big-endian words) and the
// chaining X(i) = P(i) ^ C(i-1), C(i) = TEA(X(i)) ^ X(i-1), C(-1) = X(-1) = 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zlbs {

using Bytes = std::vector<std::uint8_t>;
using TeaKey = std::array<std::uint8_t, 16>;
using Md5Digest = std::array<std::uint8_t, 16>;
// Fills the n bytes at out with random values.
using RandomBytes = std::function<void(std::uint8_t* out, std::size_t n)>;

class EntryptManager {
 public:
  // The ciphertext length for n plaintext bytes.
  static std::size_t TEAEncryptLength(std::size_t n);
  // The ciphertext, or nothing when memory runs out. The framing's random
  // bytes come from the system's random source, or from `random` when given.
  static std::optional<Bytes> TEADataEncrypt(std::span<const std::uint8_t> data, const TeaKey& key);
  static std::optional<Bytes> TEADataEncrypt(std::span<const std::uint8_t> data, const TeaKey& key,
                                             const RandomBytes& random);
  // The plaintext, or nothing when the data is not a valid ciphertext for the
  // key (length, pad count, or a non-zero trailer).
  static std::optional<Bytes> TEADataDecrypt(std::span<const std::uint8_t> data, const TeaKey& key);
  static Md5Digest md5Data(std::span<const std::uint8_t> data);
  // Two upper-case hexadecimal digits per byte, in byte order.
  static std::string dataString(std::span<const std::uint8_t> data);
  // The system's random source.
  static void systemRandomBytes(std::uint8_t* out, std::size_t n);
};

}  // namespace zlbs
