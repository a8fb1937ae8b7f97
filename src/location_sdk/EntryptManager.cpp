/*
 * Encrypts and decrypts byte buffers with a 16-round TEA block cipher in a chained mode, and adds
 * MD5 and hex helpers. Encryption frames the data as a framing byte, 0 to 7 pad bytes, two extra
 * bytes, the data and seven zero bytes, then enciphers it in blocks of eight. Decryption undoes
 * the chain, learns the pad count from the first block and checks the zero trailer. The functions
 * share no state between calls.
 */
#include "location_sdk/EntryptManager.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <random>

namespace zlbs {

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9;
// Times 16 moves the delta one hex digit left to 0x9E3779B90, and 32-bit wrapping drops the
// leading 9. It has to change together with kRounds.
constexpr std::uint32_t kFinalSum = 0xE3779B90;  // 16 x kDelta
constexpr int kRounds = 16;
constexpr std::size_t kTrailer = 7;

using Block = std::array<std::uint8_t, 8>;

struct Words {
  std::uint32_t k[4];
};

// Big-endian whatever the host: bytes 01 02 03 04 give 0x01020304.
std::uint32_t load32(const std::uint8_t* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

void store32(std::uint32_t v, std::uint8_t* b) {
  b[0] = static_cast<std::uint8_t>(v >> 24);
  b[1] = static_cast<std::uint8_t>(v >> 16);
  b[2] = static_cast<std::uint8_t>(v >> 8);
  b[3] = static_cast<std::uint8_t>(v);
}

Words keyWords(const TeaKey& key) {
  return {{load32(&key[0]), load32(&key[4]), load32(&key[8]), load32(&key[12])}};
}

// The second half-step uses the y just updated, which is why decipher has to restore z before y.
Block encipher(const Block& in, const Words& w) {
  std::uint32_t y = load32(&in[0]), z = load32(&in[4]), sum = 0;
  for (int i = 0; i < kRounds; ++i) {
    sum += kDelta;
    y += ((z << 4) + w.k[0]) ^ (z + sum) ^ ((z >> 5) + w.k[1]);
    z += ((y << 4) + w.k[2]) ^ (y + sum) ^ ((y >> 5) + w.k[3]);
  }
  Block out;
  store32(y, &out[0]);
  store32(z, &out[4]);
  return out;
}

// Runs the rounds of encipher backwards, starting from the sum that encipher ends with.
Block decipher(const Block& in, const Words& w) {
  std::uint32_t y = load32(&in[0]), z = load32(&in[4]), sum = kFinalSum;
  for (int i = 0; i < kRounds; ++i) {
    z -= ((y << 4) + w.k[2]) ^ (y + sum) ^ ((y >> 5) + w.k[3]);
    y -= ((z << 4) + w.k[0]) ^ (z + sum) ^ ((z >> 5) + w.k[1]);
    sum -= kDelta;
  }
  Block out;
  store32(y, &out[0]);
  store32(z, &out[4]);
  return out;
}

Block exclusiveOr(const Block& a, const Block& b) {
  Block out;
  for (std::size_t i = 0; i < 8; ++i) out[i] = a[i] ^ b[i];
  return out;
}

}  // namespace

// Rounds n + 10 up to a multiple of 8; the 10 are one framing, two extra and seven trailing bytes.
// For n = 6 the result is 16 with no padding, for n = 7 it is 24 with 7 pad bytes.
std::size_t EntryptManager::TEAEncryptLength(std::size_t n) { return (n + 10 + 7) / 8 * 8; }

// getrandom may deliver fewer bytes than asked or be interrupted, so it is called until n is
// reached. Another error ends the loop and std::random_device fills the remainder.
void EntryptManager::systemRandomBytes(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = getrandom(out + done, n - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      break;
    }
  }
  if (done < n) {
    std::random_device device;
    for (; done < n; ++done) out[done] = static_cast<std::uint8_t>(device());
  }
}

std::optional<Bytes> EntryptManager::TEADataEncrypt(std::span<const std::uint8_t> data, const TeaKey& key) {
  return TEADataEncrypt(data, key, systemRandomBytes);
}

std::optional<Bytes> EntryptManager::TEADataEncrypt(std::span<const std::uint8_t> data, const TeaKey& key,
                                                    const RandomBytes& random) {
  std::size_t n = data.size();
  // Keeps the length arithmetic below from wrapping.
  if (n > SIZE_MAX / 2) return std::nullopt;
  std::size_t length = TEAEncryptLength(n);
  std::size_t pad = length - n - 10;
  Bytes framed;
  try {
    // The zero fill also provides the seven trailing bytes that TEADataDecrypt checks.
    framed.assign(length, 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // Framing byte, pad bytes and the two extra bytes are random; then the
  // pad count goes into the framing byte's low three bits.
  std::uint8_t noise[1 + 7 + 2];
  (random ? random : RandomBytes(systemRandomBytes))(noise, 1 + pad + 2);
  std::memcpy(framed.data(), noise, 1 + pad + 2);
  // With pad 3, a random 0xAD becomes 0xAB: the high five bits stay random.
  framed[0] = static_cast<std::uint8_t>((framed[0] & 0xF8) | pad);
  if (n > 0) std::memcpy(framed.data() + 1 + pad + 2, data.data(), n);

  Words w = keyWords(key);
  Block prevC{}, prevX{};
  for (std::size_t off = 0; off < length; off += 8) {
    Block p;
    std::memcpy(p.data(), framed.data() + off, 8);
    // Each block is mixed with the previous ciphertext before the cipher and with the previous
    // cipher input after it. Both start as zero, so the first block is enciphered unmixed.
    Block x = exclusiveOr(p, prevC);
    Block c = exclusiveOr(encipher(x, w), prevX);
    std::memcpy(framed.data() + off, c.data(), 8);
    prevC = c;
    prevX = x;
  }
  return framed;
}

std::optional<Bytes> EntryptManager::TEADataDecrypt(std::span<const std::uint8_t> data, const TeaKey& key) {
  std::size_t length = data.size();
  if (length % 8 != 0 || length < 16) return std::nullopt;
  Words w = keyWords(key);
  Block c0;
  std::memcpy(c0.data(), data.data(), 8);
  // The first block was not chained, so deciphering it gives the framing byte directly.
  Block d = decipher(c0, w);
  std::size_t pad = d[0] & 0x07;
  // Prevents n from wrapping below zero: 16 bytes with a pad of 7 would need at least 17.
  if (length < pad + 10) return std::nullopt;
  std::size_t n = length - pad - 10;

  Bytes framed;
  try {
    framed.resize(length);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  std::memcpy(framed.data(), d.data(), 8);
  Block prevC = c0;
  for (std::size_t off = 8; off < length; off += 8) {
    Block c;
    std::memcpy(c.data(), data.data() + off, 8);
    // d still holds the previous block's cipher input, so this removes the outer mix. The result
    // is the current cipher input, and mixing in prevC then yields the plaintext.
    d = decipher(exclusiveOr(c, d), w);
    Block p = exclusiveOr(d, prevC);
    std::memcpy(framed.data() + off, p.data(), 8);
    prevC = c;
  }
  // The seven trailing bytes must be zero: anything else is a wrong key or
  // damaged data.
  for (std::size_t i = length - kTrailer; i < length; ++i) {
    if (framed[i] != 0) return std::nullopt;
  }
  std::size_t start = 1 + pad + 2;
  // Cuts off the trailer first and the leading bytes second, leaving exactly n bytes.
  framed.resize(start + n);
  framed.erase(framed.begin(), framed.begin() + static_cast<std::ptrdiff_t>(start));
  return framed;
}

Md5Digest EntryptManager::md5Data(std::span<const std::uint8_t> data) {
  Md5Digest out{};
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_md5(), nullptr);
  return out;
}

// Two upper-case digits per byte, high half first: 0x0F becomes "0F".
std::string EntryptManager::dataString(std::span<const std::uint8_t> data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

}  // namespace zlbs
