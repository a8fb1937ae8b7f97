/*
 * Checks the body cipher against fixed vectors and against a second implementation kept here, then
 * checks how it refuses bad input. A text is laid out as head byte, filler, two salt bytes,
 * payload and seven zero bytes, and then chained in blocks of eight. Because filler and salt are
 * random, tests that compare exact bytes install the counting generator before encrypting and
 * predict its bytes with countingRandomBytes(). The protocol settings are shared by the whole
 * process, so tests that change them call reset() before they end.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ProtocolTestSupport.h"
#include "protocol/CCrypt.h"
#include "protocol/NRProtocolSettings.h"

using protocol_test::bytesOf;
using protocol_test::fromHex;

namespace {

const std::array<std::uint8_t, 16> kKey = {'k', 'T', '3', '#', 'v', 'Q', '9', '!',
                                           'm', 'Z', '1', '@', 'p', 'L', '6', '$'};

// An independent model of the cipher, written from its description: a plain
// 16-round block function and the chaining over the whole laid-out text.
struct ReferenceCipher {
  // Blocks and key words are read with the first byte as the most significant; block() writes its
  // result in the same order.
  static std::uint32_t be(const std::uint8_t* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

  // TEA with 16 rounds. The sum is raised before it is used in a round, and z is updated from the
  // y just computed, so swapping any of these steps gives a different cipher.
  static std::array<std::uint8_t, 8> block(const std::uint8_t* in, const std::uint8_t* key) {
    std::uint32_t y = be(in), z = be(in + 4), sum = 0;
    std::uint32_t k[4] = {be(key), be(key + 4), be(key + 8), be(key + 12)};
    for (int i = 0; i < 16; ++i) {
      sum += 0x9E3779B9u;
      y += ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
      z += ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
    }
    return {std::uint8_t(y >> 24), std::uint8_t(y >> 16), std::uint8_t(y >> 8), std::uint8_t(y),
            std::uint8_t(z >> 24), std::uint8_t(z >> 16), std::uint8_t(z >> 8), std::uint8_t(z)};
  }

  // The laid-out plain text: head, filler, salt, payload, zero trailer, with
  // the random bytes given.
  static std::vector<std::uint8_t> layout(const std::vector<std::uint8_t>& payload,
                                          const std::vector<std::uint8_t>& randomBytes) {
    // Fills the text up to a multiple of eight: the fixed parts take 1 + 2 + 7 = 10 bytes. A
    // payload of 13 makes 23, so n = 1 and the text has 24 bytes. The outer % 8 turns 8 into 0
    // when nothing is needed, as for a payload of 6.
    std::size_t n = (8 - (payload.size() + 10) % 8) % 8;
    std::vector<std::uint8_t> plain;
    // The low three bits carry the filler count, which is all a reader needs to find the payload;
    // the upper five stay random.
    plain.push_back(static_cast<std::uint8_t>((randomBytes.at(0) & 0xF8) | n));
    // Filler and the two salt bytes are drawn in one run. With n at most 7 the layout uses up to 1
    // + 7 + 2 = 10 random bytes, so callers must supply ten to cover every payload length.
    for (std::size_t i = 0; i < n + 2; ++i) plain.push_back(randomBytes.at(1 + i));
    plain.insert(plain.end(), payload.begin(), payload.end());
    plain.insert(plain.end(), 7, 0);
    return plain;
  }

  // Each block x is the plain block XORed with the previous cipher block, and its enciphered form
  // is XORed with the previous x. Both start as zero, so the first cipher block is simply
  // block(plain). The text length must be a multiple of eight, which layout() ensures.
  static std::vector<std::uint8_t> chain(const std::vector<std::uint8_t>& plain, const std::uint8_t* key) {
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, 8> prevC{}, prevX{};
    for (std::size_t i = 0; i < plain.size(); i += 8) {
      std::array<std::uint8_t, 8> x{};
      for (int j = 0; j < 8; ++j) x[j] = plain[i + j] ^ prevC[j];
      auto e = block(x.data(), key);
      for (int j = 0; j < 8; ++j) prevC[j] = e[j] ^ prevX[j];
      // Must follow the output step, which still needs the x of the block before.
      prevX = x;
      out.insert(out.end(), prevC.begin(), prevC.end());
    }
    return out;
  }
};

// The random bytes the cipher draws from the counting generator: the low
// byte of each number reduced modulo 65534.
std::vector<std::uint8_t> countingRandomBytes(std::size_t count) {
  std::vector<std::uint8_t> out;
  // One 32-bit number is spent per random byte. The reduction matters: k = 1 gives 0x9E37A9EA,
  // whose low byte is 0xEA, but modulo 65534 it becomes 58970 = 0xE65A and yields 0x5A. The
  // product wraps at 32 bits exactly as in the generator.
  for (std::uint32_t k = 0; k < count; ++k) out.push_back(static_cast<std::uint8_t>((k * 2654435761u + 12345u) % 65534u));
  return out;
}

}  // namespace

TEST(CCryptTest, BlockFunctionMatchesWorkedVectorAndInverts) {
  std::uint8_t in[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  std::uint8_t out[8];
  CCrypt::TeaEncipherBlock(in, kKey.data(), out);
  // The fixed result pins byte order, round count and constants. The round trip below would also
  // succeed with a different block function that happens to be invertible.
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), fromHex("cc4b6aa171a75dbd"));
  CCrypt::TeaDecipherBlock(out, kKey.data(), out);  // in place
  EXPECT_EQ(0, std::memcmp(in, out, 8));
}

TEST(CCryptTest, FixedRandomEncryptionMatchesWorkedVectors) {
  struct Case {
    const char* payload;
    const char* cipherHex;
  } cases[] = {
      {"hello, world!", "affc37da024d36653699ac2aa72e816bb69db50c4948ac21"},
      {"", "51b7e5d277897196a4d95a6392ec8d7d"},
  };
  CCrypt crypt(kKey);
  for (const auto& c : cases) {
    // A new generator for each case restarts the sequence at k = 0; otherwise the second vector
    // would depend on how many numbers the first one used.
    pf::core::Random::ScopedGenerator g(protocol_test::countingGenerator());
    EXPECT_EQ(crypt.encrypt(bytesOf(c.payload)), fromHex(c.cipherHex)) << c.payload;
  }
}

TEST(CCryptTest, EncryptionMatchesReferenceModelForEveryPaddingLength) {
  CCrypt crypt(kKey);
  // Lengths 0 to 40 run through each filler count from 0 to 7 at least five times, and through
  // texts of 16 to 56 bytes.
  for (std::size_t len = 0; len <= 40; ++len) {
    std::vector<std::uint8_t> payload(len);
    for (std::size_t i = 0; i < len; ++i) payload[i] = static_cast<std::uint8_t>(i * 37 + 1);
    pf::core::Random::ScopedGenerator g(protocol_test::countingGenerator());
    auto expected = ReferenceCipher::chain(ReferenceCipher::layout(payload, countingRandomBytes(10)), kKey.data());
    EXPECT_EQ(crypt.encrypt(payload), expected) << "length " << len;
  }
}

TEST(CCryptTest, LayoutLengthsAndRoundTrip) {
  struct Case {
    std::size_t payload, cipher, filler;
  } cases[] = {{0, 16, 6}, {6, 16, 0}, {7, 24, 7}, {14, 24, 0}, {1, 16, 5}, {100, 112, 2}};
  CCrypt crypt(kKey);
  for (const auto& c : cases) {
    std::vector<std::uint8_t> payload(c.payload, 0x5A);
    auto cipher = crypt.encrypt(payload);
    ASSERT_EQ(cipher.size(), c.cipher) << c.payload;
    // Callers size their buffers with EncryptedLength(), so it has to agree with what encrypt()
    // really produces.
    EXPECT_EQ(CCrypt::EncryptedLength(c.payload), c.cipher);
    // The first block's first byte carries the filler count.
    std::uint8_t first[8];
    // The first block can be deciphered alone because both chaining values start at zero; what
    // comes out is the plain head byte and the bytes after it.
    CCrypt::TeaDecipherBlock(cipher.data(), kKey.data(), first);
    EXPECT_EQ(first[0] & 7u, c.filler) << c.payload;
    auto plain = crypt.decrypt(cipher);
    ASSERT_TRUE(plain.has_value()) << c.payload;
    EXPECT_EQ(*plain, payload);
  }
}

TEST(CCryptTest, TwoEncryptionsDifferAndBothDecipher) {
  CCrypt crypt(kKey);
  auto payload = bytesOf("the same payload");
  // No generator is installed, so head, filler and salt come from the normal random source and
  // make equal payloads look different.
  auto a = crypt.encrypt(payload);
  auto b = crypt.encrypt(payload);
  EXPECT_NE(a, b);
  EXPECT_EQ(crypt.decrypt(a), payload);
  EXPECT_EQ(crypt.decrypt(b), payload);
}

TEST(CCryptTest, RejectsLengthsThatAreNoMultipleOfEightOrTooShort) {
  CCrypt crypt(kKey);
  auto valid = crypt.encrypt(bytesOf("0123456789abcdef"));  // 32 bytes
  // 0 and 8 are multiples of eight but below the smallest text of 16 bytes; 20 and 31 are no
  // multiples. The output buffer is ample, so a refusal cannot come from its capacity.
  for (std::size_t len : {0u, 8u, 20u, 31u}) {
    std::vector<std::uint8_t> out(64);
    std::size_t outLength = out.size();
    EXPECT_EQ(crypt.Decrypt(valid.data(), len, out.data(), &outLength), 0) << len;
  }
}

// The last block holds one payload byte and the seven zero bytes. Flipping a cipher bit scrambles
// the whole deciphered block, so the zeros do not survive. The payload has 22 bytes, giving a text
// of 32 without filler.
TEST(CCryptTest, AnyFlippedBitOfTheLastBlockFailsTheTrailerCheck) {
  CCrypt crypt(kKey);
  auto cipher = crypt.encrypt(bytesOf("payload of some length"));
  for (std::size_t bit = 0; bit < 64; ++bit) {
    auto damaged = cipher;
    damaged[damaged.size() - 8 + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(crypt.decrypt(damaged).has_value()) << "bit " << bit;
  }
}

TEST(CCryptTest, WrongKeyFails) {
  auto cipher = CCrypt(kKey).encrypt(bytesOf("secret body"));
  auto other = kKey;
  // One changed key bit is enough: the deciphered text turns to noise and the zero trailer no
  // longer appears.
  other[15] ^= 1;
  EXPECT_FALSE(CCrypt(other).decrypt(cipher).has_value());
}

TEST(CCryptTest, SmallDecryptCapacityFailsBeforeAnyByteIsWritten) {
  CCrypt crypt(kKey);
  auto payload = bytesOf("fourteen bytes");
  auto cipher = crypt.encrypt(payload);
  std::vector<std::uint8_t> out(payload.size() - 1, 0xEE);
  // The length argument goes both ways: capacity on entry, payload length after success. It
  // therefore has to be set anew before the second call.
  std::size_t outLength = out.size();
  EXPECT_EQ(crypt.Decrypt(cipher.data(), cipher.size(), out.data(), &outLength), 0);
  // The 0xEE pattern would show a partial write; a caller may rely on its buffer being unchanged
  // after this failure.
  EXPECT_EQ(out, std::vector<std::uint8_t>(payload.size() - 1, 0xEE));

  // Exactly the payload's length is enough.
  out.assign(payload.size(), 0);
  outLength = out.size();
  EXPECT_EQ(crypt.Decrypt(cipher.data(), cipher.size(), out.data(), &outLength), 1);
  EXPECT_EQ(outLength, payload.size());
  EXPECT_EQ(out, payload);
}

TEST(CCryptTest, SmallEncryptCapacityFailsWithoutWriting) {
  CCrypt crypt(kKey);
  auto payload = bytesOf("abcdefg");  // 7 bytes need 24
  std::vector<std::uint8_t> out(23, 0xEE);
  std::size_t outLength = out.size();
  EXPECT_EQ(crypt.Encrypt(payload.data(), payload.size(), out.data(), &outLength), 0);
  // Unlike a success, which reports the bytes written, a failed Encrypt() leaves zero here, even
  // though the capacity passed in was 23.
  EXPECT_EQ(outLength, 0u);
  EXPECT_EQ(out, std::vector<std::uint8_t>(23, 0xEE));
}

TEST(CCryptTest, FillerCountThatLeavesNoRoomFails) {
  // A 16-byte text whose head claims 7 filler bytes would need 17 bytes.
  CCrypt crypt(kKey);
  // With zero random bytes everything except the head is zero, so the trailer check passes even
  // after the head is changed. The refusal can then come only from the room check: 1 + 7 + 2 + 7 =
  // 17 bytes do not fit in 16.
  auto plain = ReferenceCipher::layout({}, std::vector<std::uint8_t>(10, 0));
  plain[0] = 0x07;  // n = 7, but the layout holds 6 filler bytes
  auto cipher = ReferenceCipher::chain(plain, kKey.data());
  ASSERT_EQ(cipher.size(), 16u);
  EXPECT_FALSE(crypt.decrypt(cipher).has_value());
}

TEST(CCryptTest, DefaultKeyIsTheProtocolSetting) {
  auto& settings = NRProtocolSettings::shared();
  ASSERT_EQ(settings.setCipherKey(std::string_view(reinterpret_cast<const char*>(kKey.data()), kKey.size())),
            NRProtocolSettings::kOk);
  auto cipher = CCrypt().encrypt(bytesOf("body"));
  EXPECT_EQ(CCrypt(kKey).decrypt(cipher), bytesOf("body"));
  settings.reset();
  // After the reset a default-built cipher works with another key, so text made under the test key
  // no longer opens.
  EXPECT_FALSE(CCrypt().decrypt(cipher).has_value());
}

TEST(ProtocolSettingsTest, RefusesKeysAndLicencesOfTheWrongShape) {
  auto& settings = NRProtocolSettings::shared();
  auto before = settings.cipherKey();
  EXPECT_EQ(settings.setCipherKey("short"), NRProtocolSettings::kWrongLength);
  EXPECT_EQ(settings.setCipherKey("0123456789abcdef0"), NRProtocolSettings::kWrongLength);
  // The length is passed explicitly and is the right 16, so this key gets past the length check
  // and is refused for its newline.
  EXPECT_EQ(settings.setCipherKey(std::string_view("0123456789abcde\n", 16)), NRProtocolSettings::kNotPrintable);
  // A refused key leaves the one in force untouched; the same is checked for the licence below.
  EXPECT_EQ(settings.cipherKey(), before);

  std::string licence = settings.licence();
  EXPECT_EQ(licence.size(), 16u);
  EXPECT_EQ(settings.setLicence("x"), NRProtocolSettings::kWrongLength);
  EXPECT_EQ(settings.licence(), licence);
  EXPECT_EQ(settings.setLicence("ABCDEFGHIJKLMNOP"), NRProtocolSettings::kOk);
  EXPECT_EQ(settings.licence(), "ABCDEFGHIJKLMNOP");
  settings.reset();
  EXPECT_EQ(settings.licence(), licence);
}

// The head of a payload deciphered alone is the payload's own first bytes,
// at every filler count and however much is asked; its length is the
// payload's. Damage past the blocks read goes unseen (the whole decrypt
// refuses it), and lengths the whole decrypt refuses by themselves are
// refused here too.
TEST(CCryptTest, TheHeadOfAPayloadIsItsFirstBytesWithItsLength) {
  CCrypt crypt(kKey);
  for (std::size_t length : {0u, 1u, 5u, 6u, 7u, 8u, 13u, 100u, 1000u}) {
    std::vector<std::uint8_t> payload(length);
    for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const auto cipher = crypt.encrypt(payload);
    // The counts cover nothing, one byte, a span that crosses a block, the exact length and more
    // than there is. The last is cut to the payload's length and is no error.
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{9}, length, length + 20}) {
      // A value that none of the lengths equals, so the check below proves that decryptHead()
      // wrote it, also when no bytes were asked for.
      std::size_t announced = 12345;
      const auto head = crypt.decryptHead(cipher, count, &announced);
      ASSERT_TRUE(head) << length << " " << count;
      EXPECT_EQ(announced, length);
      EXPECT_EQ(*head, std::vector<std::uint8_t>(payload.begin(), payload.begin() + std::min(count, length)));
    }
    // Short texts are left out because the 16 bytes asked for would reach into the damaged last
    // block. With length 100 the filler is 2, the payload starts at offset 5 and the head ends at
    // byte 21 of 112.
    if (length >= 100) {
      auto damaged = cipher;
      damaged.back() ^= 1;
      EXPECT_FALSE(crypt.decrypt(damaged));
      EXPECT_TRUE(crypt.decryptHead(damaged, 16, nullptr));
    }
  }
  for (std::size_t size : {0u, 8u, 15u, 17u})
    EXPECT_FALSE(crypt.decryptHead(std::vector<std::uint8_t>(size, 1), 4, nullptr)) << size;
}
