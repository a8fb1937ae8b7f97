/*
 * Checks the MD5 helpers, UUID strings, random draws and device information. Expected values come
 * from fixed vectors, from system commands read through firstLineOf(), or from sequence(), which
 * replaces the random source with known bytes while a ScopedGenerator lives. Tests that need a
 * system command skip themselves when it prints nothing usable.
 */
#include "pf/core/Digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

#include "TempDir.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Device.h"
#include "pf/core/Identifiers.h"
#include "pf/core/Random.h"

using namespace pf::core;

namespace {

// The first line a command prints, without its line end; empty when it could not run.
std::string firstLineOf(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    if (std::fgets(buf, sizeof buf, p)) out = buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A generator that hands out the given bytes in order, then zeros.
Random::Generator sequence(std::vector<std::uint8_t> bytes) {
  // The read position sits behind a shared pointer so that copies of the generator carry on from
  // one another; a position held by value would start again in each copy.
  auto state = std::make_shared<std::pair<std::vector<std::uint8_t>, std::size_t>>(std::move(bytes), 0);
  return [state](std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = state->second < state->first.size() ? state->first[state->second++] : 0;
  };
}

}  // namespace

TEST(Digest, Md5OfKnownVectors) {
  // The input is a std::string so that it can hold a zero byte; the last row passes its length,
  // 13, because a plain literal would end after "hello".
  struct Case {
    std::string input;
    const char* lower;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string("hello\0world\xff\xfe", 13), "4980db9de821e2f538112f1436439749"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(md5LowerHex(c.input), c.lower);
    std::string upper = c.lower;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(md5UpperHex(c.input), upper);
    EXPECT_EQ(md5LowerHex(std::vector<std::uint8_t>(c.input.begin(), c.input.end())), c.lower);
  }
}

TEST(Digest, Md5AgreesWithTheSystemTool) {
  TempDir dir;
  std::string blob;
  // 7919 is odd, so the low byte runs through all 256 values. With the 6 bytes added below the
  // blob has 100006 bytes, which ends 38 bytes into a 64-byte block and so exercises the padding
  // too.
  for (int i = 0; i < 100000; ++i) blob += static_cast<char>((i * 7919) & 0xFF);
  blob += "微博";
  ASSERT_EQ(writeFileInPlace(dir / "blob", blob), 0);
  const std::string line = firstLineOf("md5sum '" + (dir / "blob") + "' 2>/dev/null");
  if (line.size() < 32) GTEST_SKIP() << "md5sum is not available";
  EXPECT_EQ(md5LowerHex(blob), line.substr(0, 32));
}

TEST(Identifiers, UuidIsVersion4InUpperCase) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string id = makeUuidString();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);

  {
    // With all bits set, only the fixed bits can differ from F: the version digit becomes 4, and
    // the variant's top bits 10 turn FF into BF.
    Random::ScopedGenerator all(sequence(std::vector<std::uint8_t>(16, 0xFF)));
    EXPECT_EQ(makeUuidString(), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
  }
  {
    // Bytes are used in order. 0x66 becomes 46 for the version, while 0x88 already starts with the
    // bits 10 and stays.
    Random::ScopedGenerator counting(sequence({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                               0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    EXPECT_EQ(makeUuidString(), "00112233-4455-4677-8899-AABBCCDDEEFF");
  }
}

TEST(Random, InjectedGeneratorDrivesEveryDraw) {
  {
    // Bytes are taken lowest first: 1, 0, 0, 0 make 1, and the next eight, from 2 to the final 1,
    // make 0x0100000000000002.
    Random::ScopedGenerator g(sequence({1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Random::next32(), 1u);
    EXPECT_EQ(Random::next64(), 0x0100000000000002ull);
  }
  {
    // 2^64 - 1 lies in the incomplete last block for bound 3 and is drawn again.
    Random::ScopedGenerator g(sequence({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0, 0, 0, 0}));
    // 2^64 leaves 1 when divided by 3, so just that one value is rejected; the second draw is 5,
    // and 5 mod 3 is 2.
    EXPECT_EQ(Random::uniform(3), 2u);
  }
  // Bounds 0 and 1 leave no choice and both give 0, so a zero bound must not reach a division.
  EXPECT_EQ(Random::uniform(0), 0u);
  EXPECT_EQ(Random::uniform(1), 0u);

  // The system source again: not stuck on one value.
  std::set<std::uint64_t> values;
  for (int i = 0; i < 8; ++i) values.insert(Random::next64());
  EXPECT_GT(values.size(), 1u);
  for (int i = 0; i < 100; ++i) EXPECT_LT(Random::uniform(10), 10u);
}

TEST(Device, ReportsWhatUnameReports) {
  const std::string machine = firstLineOf("uname -m"), name = firstLineOf("uname -s"), release = firstLineOf("uname -r");
  if (machine.empty()) GTEST_SKIP() << "uname is not available";
  EXPECT_EQ(Device::model(), machine);
  EXPECT_EQ(Device::systemName(), name);
  EXPECT_EQ(Device::systemVersion(), release);
}
