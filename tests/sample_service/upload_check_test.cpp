// The check an upload passes before it is kept: damaged PNG, JPEG and GIF
// files (cut off at any point, bytes changed where the format can tell) are
// refused as the whole decode refused them, whole ones are taken; and, with
// the program over HTTP, checking large pictures holds a few rows of each,
// not the picture.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CostlyPictures.h"
#include "SampleServiceTestSupport.h"
#include "SampleUploads.h"
#include "ServiceProgramTest.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace sample_test {
namespace upload_check {

using Bytes = std::vector<std::uint8_t>;

// A picture whose pixels are `colour(x, y)`, opaque.
std::shared_ptr<pf::gfx::Image> ucPicture(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          0xFF000000u | (colour(x, y) & 0xFFFFFFu);
  return pf::gfx::Image::create(width, height, std::move(pixels), false);
}

// Small pictures have some noise (so their data spans many bytes to damage),
// large ones are smooth (so their files stay within an upload's 4 MiB).
std::function<std::uint32_t(int, int)> ucPattern(int width, int height) {
  const bool noisy = std::int64_t{width} * height <= 100000;
  return [=](int x, int y) {
    std::uint32_t v = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    v ^= v >> 13;
    return (static_cast<std::uint32_t>(x * 255 / width) << 16) | (static_cast<std::uint32_t>(y * 255 / height) << 8) |
           (noisy ? v & 0x3F : 0x40);
  };
}

Bytes ucPng(int width, int height) {
  const auto png = pf::gfx::encodePNG(*ucPicture(width, height, ucPattern(width, height)));
  return Bytes(png->begin(), png->end());
}
Bytes ucJpeg(int width, int height) {
  const auto jpeg = pf::gfx::encodeJPEG(*ucPicture(width, height, ucPattern(width, height)), 0.85);
  return Bytes(jpeg->begin(), jpeg->end());
}

int ucAppendGif(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A GIF89a of 16 colours with `frames` frames covering the screen.
Bytes ucGif(int width, int height, int frames) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, ucAppendGif, &err);
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = {static_cast<GifByteType>(i * 17), static_cast<GifByteType>((i * 53) % 256),
                  static_cast<GifByteType>(255 - i * 11)};
  ColorMapObject* map = GifMakeMapObject(16, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 4, 0, map);
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (int f = 0; f < frames; ++f) {
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x / 7 + y / 5 + f) % 16);
      EGifPutLine(gif, line.data(), width);
    }
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

std::uint32_t ucCrc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Where the PNG's chunk of `type` starts (its length field).
std::size_t ucChunk(const Bytes& png, const char* type) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                               (std::size_t{png[at + 2]} << 8) | png[at + 3];
    if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4))) return at;
    at += 12 + length;
  }
  return 0;
}

// The PNG with the chunk at `at` changed by `change` (its data) and its CRC
// written again to match, so only the decoder can tell.
Bytes ucWithChunkData(Bytes png, std::size_t at, const std::function<void(std::uint8_t*, std::size_t)>& change) {
  const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                             (std::size_t{png[at + 2]} << 8) | png[at + 3];
  change(&png[at + 8], length);
  const std::uint32_t crc = ucCrc(&png[at + 4], length + 4);
  for (int i = 0; i < 4; ++i) png[at + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// Where the JPEG's marker segment `marker` starts (its 0xFF).
std::size_t ucMarker(const Bytes& jpeg, std::uint8_t marker) {
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    if (jpeg[at + 1] == marker) return at;
    if (jpeg[at + 1] == 0xDA) break;
    at += 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  }
  return 0;
}

// The GIF's first image descriptor (its 0x2C), past the screen and its colours.
std::size_t ucImage(const Bytes& gif) {
  std::size_t at = 13 + ((gif[10] & 0x80) ? 3u * (1u << ((gif[10] & 7) + 1)) : 0u);
  while (at < gif.size() && gif[at] == 0x21) {  // extensions
    at += 2;
    while (gif[at] != 0) at += 1u + gif[at];
    ++at;
  }
  return at;
}

Bytes ucCut(const Bytes& b, std::size_t size) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(size)); }

Bytes ucChanged(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

TEST(UploadCheckTest, DamagedPicturesAreRefusedAndWholeOnesTaken) {
  const Bytes png = ucPng(96, 64), jpeg = ucJpeg(96, 64), gif = ucGif(96, 64, 3);
  const std::size_t idat = ucChunk(png, "IDAT");
  ASSERT_GT(idat, 0u);
  const std::size_t sof = ucMarker(jpeg, 0xC0), sos = ucMarker(jpeg, 0xDA);
  ASSERT_GT(sof, 0u);
  ASSERT_GT(sos, 0u);
  const std::size_t image = ucImage(gif);
  ASSERT_EQ(gif.at(image), 0x2C);
  const std::size_t lzw = image + 10;  // the frame's LZW code size (no colours of its own)

  const char* kDamaged = "图片无效：图片不完整或已损坏";
  struct Case {
    const char* label;
    Bytes bytes;
    const char* reason;  // nullptr: taken
  } cases[] = {
      {"PNG", png, nullptr},
      {"JPEG", jpeg, nullptr},
      {"GIF of three frames", gif, nullptr},
      {"JPEG with bytes after its end", [&] { Bytes b = jpeg; b.insert(b.end(), 100, 0x55); return b; }(), nullptr},
      // Cut off anywhere, the last bytes included: a decoder would take a JPEG
      // cut off as ended there (grey below), a PNG or GIF missing only its end.
      {"PNG cut at a quarter", ucCut(png, png.size() / 4), kDamaged},
      {"PNG cut at a half", ucCut(png, png.size() / 2), kDamaged},
      {"PNG cut inside IDAT's CRC", ucCut(png, idat + 8 + (png.size() - idat - 8 - 12) + 2), kDamaged},
      {"PNG without IEND", ucCut(png, png.size() - 12), kDamaged},
      {"PNG cut inside IEND", ucCut(png, png.size() - 1), kDamaged},
      {"JPEG cut in its header", ucCut(jpeg, sos - 3), kDamaged},
      {"JPEG cut at a half", ucCut(jpeg, jpeg.size() / 2), kDamaged},
      {"JPEG cut at three quarters", ucCut(jpeg, jpeg.size() * 3 / 4), kDamaged},
      {"JPEG without its end marker", ucCut(jpeg, jpeg.size() - 2), kDamaged},
      {"GIF cut at a half", ucCut(gif, gif.size() / 2), kDamaged},
      {"GIF cut inside a frame's descriptor", ucCut(gif, image + 5), kDamaged},
      {"GIF without its trailer", ucCut(gif, gif.size() - 1), kDamaged},
      // Bytes changed where the format can tell.
      {"PNG with a byte of IDAT changed (CRC)", ucChanged(png, idat + 8 + 40, png[idat + 8 + 40] ^ 0x10), kDamaged},
      {"PNG with IHDR's CRC changed", ucChanged(png, 29, png[29] ^ 0xFF), kDamaged},
      {"PNG whose IDAT is not deflate (CRC matching)",
       ucWithChunkData(png, idat, [](std::uint8_t* d, std::size_t n) { std::fill(d, d + n, 0xFF); }), kDamaged},
      {"PNG whose pixels' checksum is wrong (CRC matching)",
       ucWithChunkData(png, idat, [](std::uint8_t* d, std::size_t n) { d[n - 1] ^= 0x01; }), kDamaged},
      {"JPEG with a quantisation table never defined", ucChanged(jpeg, sof + 12, 3), kDamaged},
      {"JPEG with a Huffman table never defined", ucChanged(jpeg, sos + 6, 0x33), kDamaged},
      {"JPEG with no components", ucChanged(jpeg, sof + 9, 0), kDamaged},
      {"GIF with an LZW code size of 12", ucChanged(gif, lzw, 12), kDamaged},
      {"GIF whose frame is wider than its screen", ucChanged(gif, image + 5, 97), kDamaged},
      {"GIF whose pixels are not LZW codes",
       [&] {
         Bytes b = gif;
         std::fill(b.begin() + static_cast<std::ptrdiff_t>(lzw + 2), b.begin() + static_cast<std::ptrdiff_t>(lzw + 2 + b[lzw + 1]), 0xFF);
         return b;
       }(),
       kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto refused = sample::checkUploadedPicture(c.bytes);
    EXPECT_EQ(refused.value_or("taken"), c.reason ? c.reason : "taken");
  }
}

// A JPEG's sides are those of its first frame header, the one a decoder
// reads: a second one further on, whatever it declares, does not let a
// picture past the bound on its sides, nor bar one within it.
TEST(UploadCheckTest, AJpegsSidesAreThoseOfItsFirstFrameHeader) {
  const Bytes jpeg = ucJpeg(96, 64);
  const std::size_t sof = ucMarker(jpeg, 0xC0);
  ASSERT_GT(sof, 0u);
  const std::size_t length = 2 + ((std::size_t{jpeg[sof + 2]} << 8) | jpeg[sof + 3]);
  // `declared` as the first frame header's width, the picture's own frame
  // header again (or `again` as its width) after the scan, before the end.
  auto twoFrames = [&](int declared, int again) {
    Bytes b = jpeg;
    Bytes header(b.begin() + static_cast<std::ptrdiff_t>(sof), b.begin() + static_cast<std::ptrdiff_t>(sof + length));
    header[7] = static_cast<std::uint8_t>(again >> 8);
    header[8] = static_cast<std::uint8_t>(again & 0xFF);
    b[sof + 7] = static_cast<std::uint8_t>(declared >> 8);
    b[sof + 8] = static_cast<std::uint8_t>(declared & 0xFF);
    b.insert(b.end() - 2, header.begin(), header.end());
    return b;
  };
  EXPECT_EQ(sample::checkUploadedPicture(twoFrames(4097, 96)).value_or("taken"), "图片无效：图片尺寸过大");
  EXPECT_EQ(sample::checkUploadedPicture(twoFrames(8000, 96)).value_or("taken"), "图片无效：图片尺寸过大");
  // Within the bound but two frame headers: no picture a decoder takes.
  EXPECT_EQ(sample::checkUploadedPicture(twoFrames(96, 5000)).value_or("taken"), "图片无效：图片不完整或已损坏");
}

// The largest pictures an upload may be are taken, checked at a small size.
TEST(UploadCheckTest, PicturesAtTheBoundsAreTaken) {
  const Bytes cases[] = {ucPng(4096, 2048), ucJpeg(2048, 4096), ucGif(2048, 1024, 4)};
  for (const Bytes& b : cases) EXPECT_FALSE(sample::checkUploadedPicture(b).has_value());
  EXPECT_EQ(sample::checkUploadedPicture(ucGif(2048, 1024, 5)).value_or(""), "图片无效：图片尺寸过大");
}

class UploadCheckProgramTest : public ServiceProgramTest {
 protected:
  // What the check holds, without the copies a kept picture gets made.
  UploadCheckProgramTest() : ServiceProgramTest("upload_check_") { options_ = {"--copies-as-kept", "0"}; }
};

// A GIF holds no more than its frames' pixels need, their own colours and
// one graphic control each, and what any picture carries besides once:
// many frames each behind a comment are refused however small each comment,
// while frames that each bring their 256 colours, and one comment of 100 KB,
// are taken.
TEST(UploadCheckTest, AGifHoldsLittleMoreThanItsFramesNeed) {
  const char* kDamaged = "图片无效：图片不完整或已损坏";
  struct Case {
    const char* label;
    Bytes bytes;
    const char* reason;  // nullptr: taken
  };
  const Case cases[] = {
      {"3,900 frames of a pixel behind 1,000-byte comments", nrtest::paddedGif(3900, 1000), kDamaged},
      {"2,000 frames of a pixel behind 100-byte comments", nrtest::paddedGif(2000, 100), kDamaged},
      {"3,900 frames of a pixel", nrtest::paddedGif(3900, 0), nullptr},
      {"one frame of a pixel behind a 100 KB comment", nrtest::paddedGif(1, 100 * 1000), nullptr},
      {"600 frames of 8 x 8 each with 256 colours", nrtest::stripesGif(8, 8, 600, true), nullptr},
      {"20 frames of 640 x 400", nrtest::stripesGif(640, 400, 20), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.bytes.empty());
    EXPECT_EQ(sample::checkUploadedPicture(c.bytes).value_or("taken"), c.reason ? c.reason : "taken");
  }
}

// Large pictures uploaded at once, as many as the upload lane checks side by
// side and more: the program's resident peak grows by a few rows of each,
// not by any picture decoded whole (8 megapixels: 32 MiB each), and every
// picture is kept; a damaged one among them is refused.
TEST_F(UploadCheckProgramTest, CheckingLargePicturesHoldsFewRowsOfEach) {
  const std::vector<Bytes> pictures = {ucPng(4096, 2048), ucJpeg(4096, 2048), ucGif(4096, 2048, 1), ucPng(2048, 4096)};
  const Bytes damaged = ucCut(pictures[1], pictures[1].size() / 2);
  const std::string sids[] = {signIn("xiaoyu"), signIn("chenmo")};
  ASSERT_FALSE(sids[0].empty());
  ASSERT_FALSE(sids[1].empty());
  std::vector<std::string> packets;
  for (std::size_t i = 0; i < pictures.size(); ++i)
    packets.push_back(commandPacket("uploadPic", nrloop::CommandAttrs().set("picData", pictures[i]), sids[i % 2]));
  packets.push_back(commandPacket("uploadPic", nrloop::CommandAttrs().set("picData", damaged), sids[0]));
  // One upload first: what every upload costs besides its check (the store's
  // pages, the threads' first allocations) comes before the peak is reset.
  ASSERT_EQ(send("uploadPic", nrloop::CommandAttrs().set("picData", ucPng(96, 64)), sids[1]).ret(), 0);
  ASSERT_TRUE(resetResidentPeak());
  const double before = residentMiB("VmRSS");

  std::vector<Answer> answers(packets.size());
  std::vector<std::thread> uploads;
  for (std::size_t i = 0; i < packets.size(); ++i)
    uploads.emplace_back([&, i] { answers[i] = readAnswer(rawPost(port(), "/brisel_microblog/api", packets[i]).body); });
  for (auto& t : uploads) t.join();
  const double peak = residentMiB("VmHWM");

  for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(answers[i].ret(), 0) << "picture " << i;
  ASSERT_TRUE(answers.back().body);
  EXPECT_EQ(answers.back().body->string("errorstring").value_or(""), "图片无效：图片不完整或已损坏");
  // Whole, the four pictures are 128 MiB of pixels (with the decoders' own
  // memory and an allocator that does not give freed memory back at once,
  // over 200 MiB); checked small, the growth is the requests and their copies.
  EXPECT_LT(peak - before, 48.0) << "resident " << before << " MiB before, peak " << peak << " MiB";
}

}  // namespace upload_check
}  // namespace sample_test
