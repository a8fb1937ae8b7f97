#pragma once
// The body cipher of command packets and answers: a 64-bit block cipher with
// 16 rounds of two half-updates, in a chained mode with a random prefix, a
// first byte that carries the prefix length and a zero trailer by which the
// receiver checks the result.
//
// Cipher text (all of it enciphered, in 8-byte blocks):
//   head byte  bits 7..3 random, bits 2..0 = n, the number of filler bytes
//   filler     n random bytes, n = (8 - (len + 10) % 8) % 8
//   salt       2 random bytes
//   payload    len bytes
//   trailer    7 zero bytes
// so a payload of len bytes takes len + 10 + n bytes, at most len + 17.
//
// The key is the protocol setting `cipherKey` (NRProtocolSettings.h) unless
// one is given; the random bytes come from pf::core::Random.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CCrypt {
 public:
  static constexpr std::size_t kKeyLength = 16;
  static constexpr std::size_t kBlockLength = 8;

  // Uses the configured client key.
  CCrypt();
  explicit CCrypt(std::span<const std::uint8_t, kKeyLength> key);
  virtual ~CCrypt();

  // The cipher text length for a payload of `length` bytes.
  static std::size_t EncryptedLength(std::size_t length);

  // Enciphers `inLength` bytes. On entry *outLength holds the capacity of
  // `out`; on success it holds the cipher text length and 1 is returned. A
  // capacity below EncryptedLength(inLength) returns 0 and writes nothing.
  int Encrypt(const std::uint8_t* in, std::size_t inLength, std::uint8_t* out, std::size_t* outLength) const;

  // Deciphers `inLength` bytes. On entry *outLength holds the capacity of
  // `out`; on success it holds the payload length and 1 is returned. Returns 0
  // for a length that is not a multiple of 8 or is below 16, a filler count
  // that leaves no room for the payload, a payload larger than the capacity
  // (checked before any payload byte is written) and a trailer that does not
  // decipher to zeros (a wrong key or damaged data). After a failure `out`
  // and *outLength may have changed; ignore them.
  int Decrypt(const std::uint8_t* in, std::size_t inLength, std::uint8_t* out, std::size_t* outLength) const;

  // Conveniences over the two above.
  std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> plain) const;
  std::optional<std::vector<std::uint8_t>> decrypt(std::span<const std::uint8_t> cipher) const;

  // The payload's first `count` bytes (all of it when shorter) and its
  // length, deciphering only the blocks that hold them: a look at what a
  // cipher text begins with before it is deciphered whole. The trailer is
  // not reached, so neither a wrong key nor damage past those blocks shows;
  // nothing only for a text Decrypt refuses by its length or filler count.
  std::optional<std::vector<std::uint8_t>> decryptHead(std::span<const std::uint8_t> cipher, std::size_t count,
                                                       std::size_t* payloadLength) const;

  // One block: two 32-bit big-endian words, 16 rounds; `in` and `out` may be
  // the same 8 bytes. `key` is 16 bytes, read as four big-endian words.
  static void TeaEncipherBlock(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out);
  static void TeaDecipherBlock(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out);

 private:
  std::uint8_t key_[kKeyLength];
};
