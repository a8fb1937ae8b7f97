/*
 * Checks the TEA-based cipher, its hex and MD5 helpers and the key derived from an account name
 * and password. A plaintext is framed before enciphering: one byte with the pad count in its low
 * three bits, the padding, two more random bytes, the text and seven zero bytes. Fixed random
 * bytes make the ciphertext repeatable for the vector test, while the other encryptions use the
 * cipher's own randomness. The derived key is compared with the output of the system's md5sum
 * command, so that check does not rest on the library's own MD5.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "location_sdk/AccountKey.h"
#include "location_sdk/EntryptManager.h"
#include "test_bytes.h"

using namespace zlbs;
using lbs_test::bytesOf;
using lbs_test::hex;
using lbs_test::toHex;

namespace {

// Copies up to 16 bytes and leaves the rest of the key zero; longer input would write past its
// end.
TeaKey keyOf(const std::vector<std::uint8_t>& bytes) {
  TeaKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

TeaKey countingKey() { return keyOf(hex("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f")); }

// Hands out fixed bytes and records how many were asked for.
struct FixedRandom {
  // Must not be empty, as the index is taken modulo its size.
  std::vector<std::uint8_t> bytes;
  // Points outside the object, so a copy of it still adds to the test's own counter.
  std::size_t* asked;
  // Starts from the first byte on each call. The second vector below expects 10 to 16 in a row, so
  // it also needs the cipher to draw its random bytes in one call.
  void operator()(std::uint8_t* out, std::size_t n) const {
    *asked += n;
    for (std::size_t i = 0; i < n; ++i) out[i] = bytes[i % bytes.size()];
  }
};

}  // namespace

TEST(TeaCipher, CiphertextLengths) {
  for (std::size_t n = 0; n <= 6; ++n) EXPECT_EQ(EntryptManager::TEAEncryptLength(n), 16u) << n;
  for (std::size_t n = 7; n <= 14; ++n) EXPECT_EQ(EntryptManager::TEAEncryptLength(n), 24u) << n;
  // The frame adds at least 10 bytes (1 + 2 + 7) and is filled up to a multiple of 8. Lengths from
  // 8m - 1 to 8m + 6 therefore share one size: for m = 1, 7 needs 17 bytes and 14 needs 24, and
  // both end at 24.
  for (std::size_t m = 1; m < 40; ++m) {
    EXPECT_EQ(EntryptManager::TEAEncryptLength(8 * m - 1), 16 + 8 * m) << m;
    EXPECT_EQ(EntryptManager::TEAEncryptLength(8 * m + 6), 16 + 8 * m) << m;
  }
}

// The expected ciphertexts below were worked out apart from this code, from
// the framing and the 16-round block cipher with the chaining
// X(i) = P(i) ^ C(i-1), C(i) = TEA(X(i)) ^ X(i-1).
TEST(TeaCipher, FixedRandomVectors) {
  struct Case {
    const char* key;
    const char* plain;
    std::vector<std::uint8_t> random;
    std::size_t randomAsked;
    const char* framed;  // for the reader: what was enciphered
    const char* cipher;
  } cases[] = {
      // 3 bytes: L = 16, pad count 3; framing byte (0xa5 & 0xf8) | 3 = 0xa3.
      {"000102030405060708090a0b0c0d0e0f", "abc", {0xa5}, 1 + 3 + 2,
       "a3 | a5 a5 a5 | a5 a5 | 61 62 63 | 00 00 00 00 00 00 00",
       "c3 04 a4 f3 f8 f7 82 c5 12 0c 2b e0 9c 1e ea 27"},
      // 10 bytes: L = 24, pad count 4; random bytes 10, 11, ... in draw order.
      {"0123456789abcdeffedcba9876543210", "0123456789", {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}, 1 + 4 + 2,
       "14 | 11 12 13 14 | 15 16 | 30 31 32 33 34 35 36 37 38 39 | 00 00 00 00 00 00 00",
       "5f 40 24 5b b7 18 34 4e cb 04 93 99 0b 8d 35 47 61 9a be 37 1a cf 40 5d"},
  };
  for (const auto& c : cases) {
    std::size_t asked = 0;
    auto plain = bytesOf(c.plain);
    auto key = keyOf(hex(c.key));
    auto cipher = EntryptManager::TEADataEncrypt(plain, key, FixedRandom{c.random, &asked});
    ASSERT_TRUE(cipher) << c.plain;
    EXPECT_EQ(asked, c.randomAsked) << c.plain;
    EXPECT_EQ(hex(c.framed).size(), cipher->size());
    EXPECT_EQ(toHex(*cipher), toHex(hex(c.cipher))) << c.plain;
    auto back = EntryptManager::TEADataDecrypt(*cipher, key);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
  }
}

TEST(TeaCipher, RoundTripForEveryLength) {
  std::mt19937 gen(7);
  TeaKey key;
  for (auto& b : key) b = static_cast<std::uint8_t>(gen());
  for (std::size_t n = 0; n <= 300; ++n) {
    std::vector<std::uint8_t> plain(n);
    for (auto& b : plain) b = static_cast<std::uint8_t>(gen());
    auto cipher = EntryptManager::TEADataEncrypt(plain, key);
    ASSERT_TRUE(cipher);
    ASSERT_EQ(cipher->size(), EntryptManager::TEAEncryptLength(n));
    auto back = EntryptManager::TEADataDecrypt(*cipher, key);
    ASSERT_TRUE(back) << n;
    ASSERT_EQ(*back, plain) << n;
  }
}

TEST(TeaCipher, FramingIsRandomEachTime) {
  auto plain = bytesOf("same text");
  auto a = EntryptManager::TEADataEncrypt(plain, countingKey());
  auto b = EntryptManager::TEADataEncrypt(plain, countingKey());
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
}

TEST(TeaCipher, InvalidCiphertextsGiveNothing) {
  auto key = countingKey();
  // These are below 16 bytes or not a multiple of 8.
  for (std::size_t n : {0u, 8u, 15u, 17u, 23u}) {
    std::vector<std::uint8_t> data(n, 0x5a);
    EXPECT_FALSE(EntryptManager::TEADataDecrypt(data, key)) << n;
  }
  // A first block that announces seven pad bytes in a 16-byte ciphertext.
  auto sevenPad = hex("6c 23 ef 4b e8 18 a2 83 | 00 00 00 00 00 00 00 00");
  // Framing byte, pads, random bytes and trailer need 1 + 7 + 2 + 7 = 17 bytes, one more than
  // there are.
  EXPECT_FALSE(EntryptManager::TEADataDecrypt(sevenPad, key));

  // A damaged last block or a wrong key shows in the zero trailer.
  auto cipher = EntryptManager::TEADataEncrypt(bytesOf("position request"), key);
  ASSERT_TRUE(cipher);
  auto damaged = *cipher;
  damaged.back() ^= 0x01;
  EXPECT_FALSE(EntryptManager::TEADataDecrypt(damaged, key));
  auto otherKey = key;
  otherKey[15] ^= 0x80;
  EXPECT_FALSE(EntryptManager::TEADataDecrypt(*cipher, otherKey));
}

TEST(Digest, HexTextAndMd5) {
  EXPECT_EQ(EntryptManager::dataString(hex("0a ff")), "0AFF");
  EXPECT_EQ(EntryptManager::dataString({}), "");
  auto digest = EntryptManager::md5Data(bytesOf("abc"));
  EXPECT_EQ(EntryptManager::dataString(digest), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(EntryptManager::dataString(EntryptManager::md5Data({})), "D41D8CD98F00B204E9800998ECF8427E");
}

namespace {

// The digest the system's md5sum command prints for the bytes, upper-cased.
std::string md5sumOf(const std::string& bytes) {
  const char* path = "md5sum-input.bin";
  {
    // The inner block closes the file, so its bytes are written out before the command reads them.
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string command = std::string("md5sum ") + path;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[128] = {};
  std::string out;
  // The line starts with 32 hex digits, followed by the file name. An empty result tells the
  // caller that the command gave nothing.
  if (std::fgets(line, sizeof line, pipe) != nullptr) out.assign(line, 32);
  pclose(pipe);
  std::remove(path);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

TEST(AccountKey, MatchesTheMd5sumCommand) {
  const struct {
    std::string name, password;
  } accounts[] = {
      {"lbsclient", "secret123"},
      {"\xe5\xae\x9a\xe4\xbd\x8d", "\xe5\xaf\x86\xe7\xa0\x81 pw"},  // UTF-8 name and password
      {"", ""},
  };
  for (const auto& a : accounts) {
    std::string passwordDigest = md5sumOf(a.password);
    ASSERT_EQ(passwordDigest.size(), 32u) << "md5sum did not run";
    // The key is the MD5 of the name followed by the password's digest as 32 upper-case hex
    // digits; lower-case digits would give another key.
    std::string expected = md5sumOf(a.name + passwordDigest);
    EXPECT_EQ(EntryptManager::dataString(deriveTeaKey(a.name, a.password)), expected) << a.name;
  }
}
