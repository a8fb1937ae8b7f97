/*
 * Compresses sample data on the spot, with zlib and with the gzip command, and feeds it to
 * NRUtils::uncompressBytes. The tests look for one of three outcomes: the exact content back, no
 * result with the error left as it was, or no result with an error in the NRUtils domain. The last
 * two tests cover the output limits, the fixed cap and the one a caller passes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/NRError.h"
#include "foundation/NRUtils.h"

namespace fs = std::filesystem;
using pf::core::Bytes;

namespace {

// Text with repetition and a stretch of pseudo-random bytes, so that the
// compressed form is far from trivial and inflates beyond 1.5 times itself.
Bytes sampleContent() {
  Bytes out;
  const std::string line = "微博 timeline entry: the quick brown fox jumps over the lazy dog\n";
  for (int i = 0; i < 200; ++i) out.insert(out.end(), line.begin(), line.end());
  // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same bytes on each run.
  std::uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245u + 12345u;
    out.push_back(static_cast<std::uint8_t>(x >> 16));
  }
  return out;
}

// Deflates with the given window bits (15: zlib framing, 31: gzip framing).
Bytes deflateWith(const Bytes& in, int windowBits) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // A single deflate call with Z_FINISH has to take everything, so the buffer holds at least
  // deflateBound bytes; with too little room the call would return Z_OK instead of Z_STREAM_END.
  // total_out later cuts off the unused end.
  Bytes out(deflateBound(&s, in.size()) + 64);
  s.next_in = const_cast<Bytef*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// `zeroBytes` zero bytes deflated in zlib framing, compressed a megabyte at a
// time: a small input that inflates enormously.
Bytes zeroBomb(std::size_t zeroBytes) {
  z_stream s{};
  EXPECT_EQ(deflateInit(&s, 9), Z_OK);
  const Bytes chunk(1 << 20, 0);
  Bytes out;
  Bytes buffer(1 << 16);
  std::size_t left = zeroBytes;
  int flush = Z_NO_FLUSH;
  // Only the round that brings `left` to zero passes Z_FINISH: 4 MiB takes four rounds, and the
  // fourth ends the stream. For zero bytes the single round ends an empty stream.
  do {
    const std::size_t n = std::min(left, chunk.size());
    left -= n;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    s.next_in = const_cast<Bytef*>(chunk.data());
    s.avail_in = static_cast<uInt>(n);
    // A completely filled buffer may mean that more output is waiting, so deflate is called again
    // until it leaves some room.
    do {
      s.next_out = buffer.data();
      s.avail_out = static_cast<uInt>(buffer.size());
      deflate(&s, flush);
      out.insert(out.end(), buffer.begin(), buffer.end() - s.avail_out);
    } while (s.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&s);
  return out;
}

Bytes readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The content compressed by the gzip command.
Bytes gzipCommand(const Bytes& content) {
  const fs::path dir = fs::current_path() / "inflate-gzip";
  fs::create_directories(dir);
  const fs::path plain = dir / "content.bin";
  {
    std::ofstream out(plain, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }
  // gzip does not silently overwrite an existing target, so a leftover from an interrupted run has
  // to go first. The block above has already closed the stream, so gzip will read the whole
  // content.
  fs::remove(dir / "content.bin.gz");
  const std::string command = "gzip -9 -n '" + plain.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Bytes gz = readFile(dir / "content.bin.gz");
  fs::remove_all(dir);
  return gz;
}

// Recognizable values, so that a test can tell an error left alone from one that was written.
NRError untouched() { return NRError{"untouched", 4242, "sentinel"}; }

TEST(InflateTest, ZlibAndGzipFramingsOfOneContentInflateToIt) {
  const Bytes content = sampleContent();
  const Bytes zlibData = deflateWith(content, 15);
  const Bytes gzipData = deflateWith(content, 31);
  const Bytes commandData = gzipCommand(content);
  // A gzip header of 10 bytes and a trailer of 8 exist even for empty content. If the command made
  // no file, readFile returns no bytes and the test stops here, before indexing.
  ASSERT_GT(commandData.size(), 18u);
  EXPECT_EQ(commandData[0], 0x1f);  // gzip magic
  EXPECT_EQ(zlibData[0] & 0x0f, 8);  // zlib: deflate method

  for (const Bytes* data : {&zlibData, &gzipData, &commandData}) {
    NRError error = untouched();
    auto out = NRUtils::uncompressBytes(data->data(), data->size(), &error);
    ASSERT_TRUE(out.has_value()) << error.description;
    EXPECT_EQ(*out, content);
    EXPECT_EQ(error.code, 4242);  // success leaves the error alone
  }
}

// A length of zero is no error, unlike the rejected inputs below: the caller sees only the missing
// result.
TEST(InflateTest, EmptyInputGivesNothingAndLeavesTheErrorAlone) {
  NRError error = untouched();
  const std::uint8_t byte = 0;
  EXPECT_FALSE(NRUtils::uncompressBytes(&byte, 0, &error).has_value());
  EXPECT_EQ(error.domain, "untouched");
  EXPECT_EQ(error.code, 4242);
}

TEST(InflateTest, TruncatedDamagedAndForeignInputIsRejected) {
  const Bytes content = sampleContent();
  const Bytes zlibData = deflateWith(content, 15);
  const Bytes gzipData = deflateWith(content, 31);
  Bytes flipped = zlibData;
  flipped[flipped.size() / 2] ^= 0x55;
  Bytes badChecksum = zlibData;
  // Changes the last byte of the Adler-32 value, so the deflated data still decodes and only the
  // final comparison can fail.
  badChecksum.back() ^= 0x01;
  const std::string plain = "not compressed at all";

  struct Case {
    const char* what;
    Bytes data;
  };
  // The cuts follow the formats: zlib has a 2-byte header and a 4-byte checksum at the end, gzip
  // here a 10-byte header and an 8-byte trailer. Losing only the checksum or trailer is enough for
  // rejection, although the content before it is complete.
  const Case cases[] = {
      {"zlib cut in half", Bytes(zlibData.begin(), zlibData.begin() + zlibData.size() / 2)},
      {"zlib without its checksum", Bytes(zlibData.begin(), zlibData.end() - 4)},
      {"zlib header only", Bytes(zlibData.begin(), zlibData.begin() + 2)},
      {"gzip without its trailer", Bytes(gzipData.begin(), gzipData.end() - 8)},
      {"gzip header only", Bytes(gzipData.begin(), gzipData.begin() + 10)},
      {"damaged block", flipped},
      {"wrong checksum", badChecksum},
      {"plain text", Bytes(plain.begin(), plain.end())},
  };
  for (const auto& c : cases) {
    NRError error;
    EXPECT_FALSE(NRUtils::uncompressBytes(c.data.data(), c.data.size(), &error).has_value()) << c.what;
    EXPECT_EQ(error.domain, "NRUtils") << c.what;
    EXPECT_EQ(error.code, 0) << c.what;
    EXPECT_FALSE(error.description.empty()) << c.what;
    // The error out-parameter may be left out.
    EXPECT_FALSE(NRUtils::uncompressBytes(c.data.data(), c.data.size(), nullptr).has_value()) << c.what;
  }
}

TEST(InflateTest, HighRatioContentWithinTheLimitInflates) {
  // A few KiB of input for 4 MiB of output: the buffer grows many times.
  const Bytes data = zeroBomb(std::size_t{4} << 20);
  auto out = NRUtils::uncompressBytes(data.data(), data.size(), nullptr);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->size(), std::size_t{4} << 20);
  EXPECT_EQ(std::count(out->begin(), out->end(), 0), static_cast<std::ptrdiff_t>(out->size()));
}

TEST(InflateTest, ContentBeyondTheHardCapIsRejected) {
  const Bytes bomb = zeroBomb(NRUtils::kMaxInflatedLength + (std::size_t{1} << 20));
  // The input stays small, so it is the size of the output that leads to the refusal.
  ASSERT_LT(bomb.size(), std::size_t{200} << 10);
  NRError error;
  EXPECT_FALSE(NRUtils::uncompressBytes(bomb.data(), bomb.size(), &error).has_value());
  EXPECT_EQ(error.domain, "NRUtils");
  // A caller's larger limit does not lift the hard cap.
  EXPECT_FALSE(NRUtils::uncompressBytes(bomb.data(), bomb.size(), nullptr, std::size_t{1} << 40).has_value());
}

TEST(InflateTest, TheAnnouncedLengthBoundsTheOutput) {
  const Bytes content = sampleContent();
  const Bytes data = deflateWith(content, 15);
  // The limit is inclusive: exactly content.size() passes and one byte less fails. A limit of 0 is
  // a real limit too, not a way to ask for none.
  EXPECT_TRUE(NRUtils::uncompressBytes(data.data(), data.size(), nullptr, content.size()).has_value());
  NRError error;
  EXPECT_FALSE(NRUtils::uncompressBytes(data.data(), data.size(), &error, content.size() - 1).has_value());
  EXPECT_EQ(error.domain, "NRUtils");
  EXPECT_FALSE(NRUtils::uncompressBytes(data.data(), data.size(), nullptr, 0).has_value());
}

}  // namespace
