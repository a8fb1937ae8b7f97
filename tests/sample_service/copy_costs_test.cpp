// The sample service, run as its own program, asked for copies of pictures
// that cost more than their size says: pictures whose copies cannot be
// smaller (JPEGs of noise at a low quality however coded, a PNG of one bit a
// pixel) are served as they are without the work of a copy, GIFs get copies
// at the sizes asked (still where the client shows them still, moving where
// it plays them), and a GIF padded past what its frames need is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "BlockNoisePicture.h"
#include "CostlyPictures.h"
#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace sample_test {
namespace copy_costs {

using nrloop::CommandAttrs;
using Bytes = std::vector<std::uint8_t>;

class CopyCostsTest : public ServiceProgramTest {
 protected:
  // The copies made as they are asked, whose cost these tests look at.
  CopyCostsTest() : ServiceProgramTest("copy-costs-") { options_ = {"--copies-as-kept", "0"}; }

  // The address an upload answers, or empty when refused (`answer` gets the answer).
  std::string upload(const std::string& sid, const Bytes& picture, Answer* answer = nullptr) {
    const Answer a = send("uploadPic", CommandAttrs().set("picData", qor::Bytes(picture.begin(), picture.end())), sid);
    if (answer) *answer = a;
    return a.ret() == 0 ? a.body->string("picURL").value_or("") : "";
  }
  RawReply at(const std::string& url, int size) const {
    return rawGet(port(), url.substr(url.find("/pic/")) + "/" + std::to_string(size));
  }
};

std::shared_ptr<pf::gfx::Image> decoded(const std::string& body) {
  return pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
}

int longerSide(const pf::gfx::Image& image) {
  return static_cast<int>(std::max(image.size().width, image.size().height));
}

// A copy at the full view's size of a picture of 2048 x 1024 that no copy
// makes smaller is not made: the picture itself is served, and the four
// such pictures cost the service less processor time together than two
// copies of a large picture of noise that pays, the three JPEGs less than
// half of one (before, each cost about ten times one: a JPEG and a PNG
// of the copy were written and thrown away).
// At the middle size each still gets a real copy.
TEST_F(CopyCostsTest, ACopyThatCannotBeSmallerIsNotMade) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  const Bytes paying = nrtest::blockNoisePng(4096, 2048, 9);
  const std::string payingUrl = upload(sid, paying);
  ASSERT_FALSE(payingUrl.empty());
  struct Case {
    const char* label;
    Bytes picture;
    std::string url;
  };
  Case cases[] = {
      {"a JPEG of noise at quality 30", nrtest::blockNoiseJpeg(2048, 1024, 1, 30), ""},
      {"a progressive one", nrtest::blockNoiseJpeg(2048, 1024, 2, 30, nrtest::JpegCoding::Progressive), ""},
      {"an arithmetic-coded one", nrtest::blockNoiseJpeg(2048, 1024, 3, 30, nrtest::JpegCoding::Arithmetic), ""},
      {"a PNG of one bit of grey", nrtest::oneBitNoisePng(2048, 1024, 4), ""},
  };
  for (Case& c : cases) {
    c.url = upload(sid, c.picture);
    ASSERT_FALSE(c.url.empty()) << c.label;
  }

  double before = cpuSeconds();
  const RawReply copy = at(payingUrl, 2000);
  const double payingCost = cpuSeconds() - before;
  ASSERT_EQ(copy.status, 200);
  ASSERT_LT(copy.body.size(), paying.size());  // a copy that pays is made
  before = cpuSeconds();
  double jpegsCost = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RawReply served = at(c.url, 2000);
    ASSERT_EQ(served.status, 200);
    EXPECT_TRUE(served.body == std::string(c.picture.begin(), c.picture.end()));
    if (&c == &cases[2]) jpegsCost = cpuSeconds() - before;
  }
  const double costlyCost = cpuSeconds() - before;
  std::printf("three JPEGs not copied: %.3f s, with the PNG: %.3f s; one copy: %.3f s\n", jpegsCost, costlyCost,
              payingCost);
  // The JPEGs are found out from their headers; the PNG's copy is written
  // once as a JPEG, not again as a PNG.
  EXPECT_LT(jpegsCost, payingCost / 2);
  EXPECT_LT(costlyCost, 2 * payingCost);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RawReply served = at(c.url, 460);
    ASSERT_EQ(served.status, 200);
    EXPECT_LT(served.body.size(), c.picture.size());
    const auto image = decoded(served.body);
    ASSERT_TRUE(image);
    EXPECT_EQ(longerSide(*image), 460);
  }
}

// A GIF asked at a size smaller than itself gets a copy of that size: below
// the sizes the client plays GIFs at (320, 460 and 2000) a still picture of
// its first frame, at them a moving GIF of every frame; a moving GIF smaller
// than a played size comes as it is. A face's size is a few kilobytes
// however large the GIF, and nothing served is larger than the picture.
TEST_F(CopyCostsTest, AGifAskedSmallerThanItselfGetsACopyOfThatSize) {
  const std::string sid = signIn("linxi");
  ASSERT_FALSE(sid.empty());
  struct Case {
    const char* label;
    Bytes picture;
    int longer;
    std::size_t frames;  // 0: one frame
  };
  const Case cases[] = {
      {"2048 x 1024 of noise", nrtest::noiseGif(2048, 1024, 1, 7), 2048, 0},
      {"640 x 400 of 24 frames", nrtest::stripesGif(640, 400, 24), 640, 24},
      {"200 x 120 of 60 frames", nrtest::stripesGif(200, 120, 60), 200, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string url = upload(sid, c.picture);
    ASSERT_FALSE(url.empty());
    for (int size : {50, 60, 100, 150, 180, 216, 320, 460, 2000}) {
      SCOPED_TRACE(size);
      for (int asked = 0; asked < 2; ++asked) {  // made, then kept
        const RawReply served = at(url, size);
        ASSERT_EQ(served.status, 200);
        EXPECT_LE(served.body.size(), c.picture.size());
        if (size == 50) EXPECT_LE(served.body.size(), std::size_t{64 * 1024});
        const auto image = decoded(served.body);
        ASSERT_TRUE(image);
        const bool played = size >= 320 && c.frames > 0;
        EXPECT_EQ(image->frames().size(), played ? c.frames : 0u);
        if (c.frames == 0 && size == 2000) continue;  // a still copy, or the GIF when that is not smaller
        EXPECT_EQ(longerSide(*image), std::min(size, c.longer));
        EXPECT_EQ(served.body.rfind("GIF", 0) == 0, played);
      }
    }
  }
}

// A GIF of one-pixel frames, each behind a comment of 1,000 bytes, holds far
// more than its frames' pixels need: refused as an upload and with a post,
// so it never becomes the account's face.
TEST_F(CopyCostsTest, AGifPaddedPastItsFramesIsRefused) {
  const std::string sid = signIn("chenmo");
  ASSERT_FALSE(sid.empty());
  const Bytes padded = nrtest::paddedGif(3900, 1000);
  ASSERT_GT(padded.size(), std::size_t{3900 * 1000});
  Answer answer;
  const std::string url = upload(sid, padded, &answer);
  EXPECT_TRUE(url.empty());
  EXPECT_NE(answer.body->string("errorstring").value_or("").find("图片无效"), std::string::npos);
  if (!url.empty()) {
    const Answer face = send("updateUserInfo", CommandAttrs().set("opType", std::int8_t{1}).set("headUrl", url), sid);
    EXPECT_NE(face.ret(), 0);
  }
  const Answer post = send(
      "postMsg2",
      CommandAttrs().set("content", "动图").set("picData", qor::Bytes(padded.begin(), padded.end())).set("postType", std::int8_t{0}),
      sid);
  EXPECT_NE(post.ret(), 0);
  // The same frames without the padding are kept.
  EXPECT_FALSE(upload(sid, nrtest::paddedGif(3900, 0)).empty());
}

}  // namespace copy_costs
}  // namespace sample_test
