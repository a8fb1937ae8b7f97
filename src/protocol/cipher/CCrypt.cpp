/*
 * Enciphers and deciphers byte strings with TEA in 16 rounds, chaining the 8-byte blocks so that
 * each depends on those before it. The plain side is laid out as one head byte, n filler bytes,
 * two salt bytes, the payload and seven zero bytes, which together fill whole blocks. Encrypt
 * pushes this layout through Encipherer; Decrypt and decryptHead pull it back out of Decipherer.
 * Both directions must start from zeroed chain blocks and keep the same order, or nothing after
 * the first difference lines up.
 */
#include "protocol/CCrypt.h"

#include <algorithm>
#include <cstring>

#include "pf/core/Random.h"
#include "protocol/NRProtocolSettings.h"

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 16;
constexpr std::size_t kSaltLength = 2;
constexpr std::size_t kTrailerLength = 7;
// An empty payload still needs 1 + 2 + 7 = 10 bytes, which filler rounds up to two blocks.
constexpr std::size_t kMinCipherLength = 16;

std::uint32_t loadBE(const std::uint8_t* p) {
  // Each byte is widened before the shift, since a plain uint8_t would become a signed int. The
  // result does not depend on the host's byte order: 01 02 03 04 gives 0x01020304.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void storeBE(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// One random byte: the low byte of a pseudo-random number reduced modulo 65534.
std::uint8_t randomByte() { return static_cast<std::uint8_t>(pf::core::Random::next32() % 65534u); }

// Filler that brings head, salt, payload and trailer to a multiple of 8. For length 5, 15 % 8 = 7
// gives 1 and a total of 16; for length 6, 16 % 8 = 0 gives 8, which the outer modulo turns into
// 0. The result is 0 to 7 and so fits three bits.
std::size_t fillerCount(std::size_t length) { return (8 - (length + 10) % 8) % 8; }

void xor8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out) {
  for (std::size_t i = 0; i < 8; ++i) out[i] = a[i] ^ b[i];
}

// Enciphers block after block as bytes are gathered:
// X(i) = P(i) ^ C(i-1); C(i) = E(X(i)) ^ X(i-1).
class Encipherer {
 public:
  // Key and output are borrowed and must outlive this object. Bytes are written only in whole
  // blocks, so the caller has to push a multiple of 8.
  Encipherer(const std::uint8_t* key, std::uint8_t* out) : key_(key), out_(out) {}
  void push(std::uint8_t byte) {
    block_[used_++] = byte;
    if (used_ == 8) emit();
  }
  std::size_t written() const { return written_; }

 private:
  void emit() {
    std::uint8_t x[8];
    xor8(block_, prevCipher_, x);
    std::uint8_t e[8];
    CCrypt::TeaEncipherBlock(x, key_, e);
    std::uint8_t* c = out_ + written_;
    xor8(e, prevX_, c);
    std::memcpy(prevCipher_, c, 8);
    // X, the block before enciphering, is kept for the next round as well as the cipher block;
    // Decipherer rebuilds the same pair.
    std::memcpy(prevX_, x, 8);
    written_ += 8;
    used_ = 0;
  }

  const std::uint8_t* key_;
  std::uint8_t* out_;
  std::uint8_t block_[8] = {};
  std::uint8_t prevCipher_[8] = {};
  std::uint8_t prevX_[8] = {};
  std::size_t used_ = 0;
  std::size_t written_ = 0;
};

// Deciphers block after block as bytes are taken:
// X(i) = D(C(i) ^ X(i-1)); P(i) = X(i) ^ C(i-1).
class Decipherer {
 public:
  Decipherer(const std::uint8_t* key, const std::uint8_t* in, std::size_t length)
      : key_(key), in_(in), length_(length) {}
  // The next plain byte; false when it would lie beyond the cipher text.
  bool next(std::uint8_t* byte) {
    // A position of 8 means the current block is used up. Failure of advance() leaves the position
    // there, so further calls keep failing.
    if (pos_ == 8) {
      if (!advance()) return false;
    }
    *byte = plain_[pos_++];
    return true;
  }
  bool start() { return advance(); }

 private:
  bool advance() {
    if (offset_ + 8 > length_) return false;
    const std::uint8_t* c = in_ + offset_;
    std::uint8_t t[8];
    xor8(c, prevX_, t);
    std::uint8_t x[8];
    CCrypt::TeaDecipherBlock(t, key_, x);
    // Needs the previous cipher block, so it has to run before prevCipher_ is overwritten below.
    xor8(x, prevCipher_, plain_);
    std::memcpy(prevX_, x, 8);
    std::memcpy(prevCipher_, c, 8);
    offset_ += 8;
    pos_ = 0;
    return true;
  }

  const std::uint8_t* key_;
  const std::uint8_t* in_;
  std::size_t length_;
  std::size_t offset_ = 0;
  std::uint8_t plain_[8] = {};
  std::uint8_t prevCipher_[8] = {};
  std::uint8_t prevX_[8] = {};
  std::size_t pos_ = 8;
};

}  // namespace

CCrypt::CCrypt() {
  // The shared key is copied once; a key set later affects only objects made after that.
  auto key = NRProtocolSettings::shared().cipherKey();
  std::memcpy(key_, key.data(), kKeyLength);
}

CCrypt::CCrypt(std::span<const std::uint8_t, kKeyLength> key) { std::memcpy(key_, key.data(), kKeyLength); }

CCrypt::~CCrypt() {
  // The key does not outlive the cipher object.
  volatile std::uint8_t* p = key_;
  for (std::size_t i = 0; i < kKeyLength; ++i) p[i] = 0;
}

// Both halves are loaded before anything is stored, so in and out may be the same block. The sums
// rely on unsigned 32-bit wraparound.
void CCrypt::TeaEncipherBlock(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out) {
  std::uint32_t y = loadBE(in), z = loadBE(in + 4);
  const std::uint32_t k0 = loadBE(key), k1 = loadBE(key + 4), k2 = loadBE(key + 8), k3 = loadBE(key + 12);
  std::uint32_t sum = 0;
  for (int i = 0; i < kRounds; ++i) {
    sum += kDelta;
    y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
    z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
  }
  storeBE(y, out);
  storeBE(z, out + 4);
}

void CCrypt::TeaDecipherBlock(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out) {
  std::uint32_t y = loadBE(in), z = loadBE(in + 4);
  const std::uint32_t k0 = loadBE(key), k1 = loadBE(key + 4), k2 = loadBE(key + 8), k3 = loadBE(key + 12);
  // Starts at the sum the enciphering ended with and runs the steps backwards: z before y, and the
  // sum lowered last.
  std::uint32_t sum = kDelta * static_cast<std::uint32_t>(kRounds);  // 0xE3779B90
  for (int i = 0; i < kRounds; ++i) {
    z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
    sum -= kDelta;
  }
  storeBE(y, out);
  storeBE(z, out + 4);
}

// Lengths 0 and 6 both give 16; length 7 needs 7 bytes of filler and gives 24.
std::size_t CCrypt::EncryptedLength(std::size_t length) { return length + 10 + fillerCount(length); }

// On entry *outLength is the room in out, on return the bytes written. Returns 1 on success and 0
// on refusal.
int CCrypt::Encrypt(const std::uint8_t* in, std::size_t inLength, std::uint8_t* out, std::size_t* outLength) const {
  if (!outLength || (inLength > 0 && !in)) return 0;
  const std::size_t capacity = *outLength;
  *outLength = 0;
  // The overhead is at most 10 + 7 = 17 bytes; testing that first keeps EncryptedLength from
  // wrapping around.
  if (inLength > SIZE_MAX - 17 || capacity < EncryptedLength(inLength) || !out) return 0;

  const std::size_t n = fillerCount(inLength);
  Encipherer enc(key_, out);
  // The low three bits carry the filler count and the upper five are random: 0xA7 with n = 5
  // becomes 0xA5.
  enc.push(static_cast<std::uint8_t>((randomByte() & 0xF8) | n));
  for (std::size_t i = 0; i < n; ++i) enc.push(randomByte());
  for (std::size_t i = 0; i < kSaltLength; ++i) enc.push(randomByte());
  for (std::size_t i = 0; i < inLength; ++i) enc.push(in[i]);
  // Decrypt looks for these zeros, and they complete the last block so that it is written out.
  for (std::size_t i = 0; i < kTrailerLength; ++i) enc.push(0);
  *outLength = enc.written();
  return 1;
}

int CCrypt::Decrypt(const std::uint8_t* in, std::size_t inLength, std::uint8_t* out, std::size_t* outLength) const {
  if (!in || !outLength) return 0;
  if (inLength % 8 != 0 || inLength < kMinCipherLength) return 0;

  Decipherer dec(key_, in, inLength);
  if (!dec.start()) return 0;
  std::uint8_t head = 0;
  dec.next(&head);
  const std::size_t n = head & 7u;
  // For 16 bytes, a filler count of 7 would need 17 and is refused; without this test the
  // subtraction below would wrap.
  if (inLength < n + 10) return 0;  // no room for the payload
  const std::size_t payload = inLength - n - 10;
  // Room is checked before the first byte is written.
  if (payload > *outLength || (payload > 0 && !out)) return 0;
  *outLength = payload;

  std::uint8_t byte = 0;
  for (std::size_t i = 0; i < n + kSaltLength; ++i) {
    if (!dec.next(&byte)) return 0;
  }
  for (std::size_t i = 0; i < payload; ++i) {
    if (!dec.next(&out[i])) return 0;
  }
  // A wrong key or altered text normally shows here as a byte that is not zero. The payload is
  // already in out by then, so callers must go by the return value.
  for (std::size_t i = 0; i < kTrailerLength; ++i) {
    if (!dec.next(&byte) || byte != 0) return 0;
  }
  return 1;
}

std::vector<std::uint8_t> CCrypt::encrypt(std::span<const std::uint8_t> plain) const {
  std::vector<std::uint8_t> out(EncryptedLength(plain.size()));
  std::size_t length = out.size();
  Encrypt(plain.data(), plain.size(), out.data(), &length);
  out.resize(length);
  return out;
}

std::optional<std::vector<std::uint8_t>> CCrypt::decrypt(std::span<const std::uint8_t> cipher) const {
  // The payload is at least 10 bytes shorter than the cipher text, so this is always enough room.
  std::vector<std::uint8_t> out(cipher.size());
  std::size_t length = out.size();
  if (!Decrypt(cipher.data(), cipher.size(), out.data(), &length)) return std::nullopt;
  out.resize(length);
  return out;
}

// Deciphers only the blocks needed for the first count bytes of the payload. It stops before the
// trailer, so a result does not confirm the key or the rest of the text as decrypt does.
std::optional<std::vector<std::uint8_t>> CCrypt::decryptHead(std::span<const std::uint8_t> cipher, std::size_t count,
                                                             std::size_t* payloadLength) const {
  if (cipher.size() % 8 != 0 || cipher.size() < kMinCipherLength) return std::nullopt;
  Decipherer dec(key_, cipher.data(), cipher.size());
  if (!dec.start()) return std::nullopt;
  std::uint8_t head = 0;
  dec.next(&head);
  const std::size_t n = head & 7u;
  if (cipher.size() < n + 10) return std::nullopt;
  const std::size_t payload = cipher.size() - n - 10;
  std::uint8_t byte = 0;
  for (std::size_t i = 0; i < n + kSaltLength; ++i)
    if (!dec.next(&byte)) return std::nullopt;
  // A count beyond the payload is cut down to it.
  std::vector<std::uint8_t> out(std::min(count, payload));
  for (auto& b : out)
    if (!dec.next(&b)) return std::nullopt;
  // The full payload length, not the number of bytes returned; it is set only on success.
  if (payloadLength) *payloadLength = payload;
  return out;
}
