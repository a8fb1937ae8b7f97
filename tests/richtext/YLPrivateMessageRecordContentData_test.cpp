// Content geometry of a private message: text, picture thumbnail, audio bar
// and overall size, and the conversation row built on it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "LexerFixture.h"
#include "hostile_media.h"
#include "peak_memory.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NSPathEx.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Text.h"
#include "richtext/NRElement.h"
#include "richtext/NRLexer.h"
#include "richtext/NRUnitTable.h"
#include "richtext/YLPrivateMessageRecordContentData.h"
#include "richtext/YLPrivateMessageSessionLayOut.h"

namespace {

using pf::gfx::Rect;
using pf::gfx::Size;
using Content = YLPrivateMessageRecordContentData;

// gtest's ASSERT macros need a function that returns void, so this helper reports nothing back. A
// failed assertion ends just this function: the test is marked as failed, but the caller carries
// on. fopen makes no folders, so the parent folder has to exist already.
void writePNG(const std::filesystem::path& path, int width, int height) {
  auto bytes = pf::gfx::encodePNG(*pf::gfx::Image::filled(width, height, pf::gfx::Color::red()));
  ASSERT_TRUE(bytes);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes->data(), 1, bytes->size(), f);
  std::fclose(f);
}

// Bundle pictures come from a scratch folder for the test's life:
// "block200x40" is a 200 x 40 picture, so an image element of that name lays
// out at exactly 200 by 40.
class BlockPicture {
 public:
  // The cache's current folder is saved in the initializer list, before the body points the cache
  // at the scratch folder. Done later, the destructor would restore the scratch folder itself.
  BlockPicture()
      : dir_(std::filesystem::current_path() / "pm-content-pictures"),
        previous_(pf::gfx::NamedImageCache::shared().directory()) {
    // An existing folder is no error here, so leftovers of an earlier run do no harm; the picture
    // is simply written over.
    std::filesystem::create_directories(dir_);
    writePNG(dir_ / "block200x40.png", 200, 40);
    pf::gfx::NamedImageCache::shared().setDirectory(dir_.string());
  }
  // The cache is shared by the whole process, so its earlier folder is put back for the tests that
  // run next. The scratch folder and its picture stay on disk.
  ~BlockPicture() { pf::gfx::NamedImageCache::shared().setDirectory(previous_); }

 private:
  std::filesystem::path dir_;
  std::string previous_;
};

// A picture file of the given size in the client's private-message picture
// folder.
std::string localPicture(const std::string& name, int width, int height) {
  // The full path is returned because the tests hand it to setImageUrl as it is. A second call
  // with the same name overwrites the first file.
  const auto path = std::filesystem::path(NSPathEx::privateMsgImagePath()) / name;
  writePNG(path, width, height);
  return path.string();
}

// A url of nullopt leaves the audio without a URL, which the layout treats differently from having
// no audio object at all; see NoAudioAndNoTextGivesASmallSquare.
std::shared_ptr<NRDataAudio> audio(std::optional<std::string> url, std::int16_t seconds) {
  auto a = std::make_shared<NRDataAudio>();
  a->setUrl(std::move(url));
  a->setAudioTime(seconds);
  return a;
}

// A display record with the text lexed into its elements.
std::shared_ptr<NRDataMsgRecord> textMessage(const std::string& text) {
  // Both the raw content and the element list are filled in. With content alone the record would
  // get no unit table, the case that TextWithoutALaidOutTable covers.
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setContent(text);
  record->setElementArray(NRLexer::DoParseMsgText(text, richtext_test::makeDelegate()));
  return record;
}

// A message whose sole element is the 200 x 40 picture, giving a laid-out area with known numbers
// instead of font-dependent ones. A BlockPicture must be alive while it is laid out, or the name
// does not lead to that picture.
std::shared_ptr<NRDataMsgRecord> blockMessage() {
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setContent(std::string("block"));
  auto block = std::make_shared<NRElement>();
  block->setType(NRElementTypeImage);
  block->setText(std::string("block200x40"));
  record->setElementArray(NRMakeList<std::shared_ptr<NRElement>>({block}));
  return record;
}

// Drops the fraction instead of rounding, as the expected sizes need: 98.75 becomes 98, not 99.
double wholePixels(double v) { return std::trunc(v); }

// ---------------------------------------------------------------------------

TEST(PrivateMessageContentTest, AudioBarWidthAtItsBoundaries) {
  // One duration and the bar width expected for it, in points.
  struct Case {
    std::int32_t seconds;
    double width;
  };
  // Up to 25 seconds the widths follow 30 + 2.75 * s, so 25 gives 98.75. From 26 to 59 they depend
  // on the tens digit n alone: 87.5 / (n + 1) * (n - 1) + 87.5. For 30 and 39 that is 87.5 / 4 * 2
  // + 87.5 = 131.25, and for 40 it is 87.5 / 5 * 3 + 87.5 = 140. The value 60 stands by itself at
  // 150, and anything listed above it gets 139.
  const Case cases[] = {
      {0, 30},     {1, 32.75},          {25, 98.75},  {26, 87.5 / 3 + 87.5}, {29, 87.5 / 3 + 87.5},
      {30, 131.25}, {39, 131.25},       {40, 140},    {50, 87.5 / 6 * 4 + 87.5}, {59, 87.5 / 6 * 4 + 87.5},
      {60, 150},   {61, 139},           {3600, 139},
  };
  for (const Case& c : cases) {
    // The expected value is worked out in double and narrowed to float to match the result. The
    // seconds are printed on failure, since the loop has no other trace.
    EXPECT_FLOAT_EQ(Content::calculateAudioViewWith(c.seconds), static_cast<float>(c.width)) << c.seconds;
  }
  // Plain decimals as a second check on the two thirds-based formulas in the table, so a slip in
  // those expressions would show up.
  EXPECT_NEAR(Content::calculateAudioViewWith(26), 116.67, 0.005);
  EXPECT_NEAR(Content::calculateAudioViewWith(50), 145.83, 0.005);
  // Past a minute the bar is narrower than at a minute.
  EXPECT_LT(Content::calculateAudioViewWith(61), Content::calculateAudioViewWith(60));
}

// Covers the state before any layout, then a font change made before the first one. The new size
// must reach the line height at once and the unit table when it is built.
TEST(PrivateMessageContentTest, StartsAtSixteenPointsAndFollowsTheFontSize) {
  Content content(textMessage("你好"));
  EXPECT_EQ(content.msgFontSize(), 16);
  EXPECT_FLOAT_EQ(content.msgLineHeight(), static_cast<float>(pf::gfx::Font::systemFont(16)->lineHeight()));
  // The table is made by layoutWithViewWidth, not by the constructor, so a caller must lay out
  // before using it.
  EXPECT_FALSE(content.unitTable());

  content.setMsgFontSize(22);
  const float lh22 = static_cast<float>(pf::gfx::Font::systemFont(22)->lineHeight());
  EXPECT_FLOAT_EQ(content.msgLineHeight(), lh22);
  content.layoutWithViewWidth(400);
  ASSERT_TRUE(content.unitTable());
  // The content keeps its line height as a float while the table holds a whole number, so the
  // fraction is cut off: a height of 26.4 would become 26.
  EXPECT_EQ(content.unitTable()->lineHeight(), static_cast<std::int32_t>(lh22));
  EXPECT_EQ(content.unitTable()->font()->pointSize(), 22);
  EXPECT_EQ(content.unitTable()->width(), 400);
  EXPECT_EQ(content.viewWidth(), 400);
}

TEST(PrivateMessageContentTest, TextMessageTakesTheSizeOfItsLaidOutText) {
  // One line: two text pieces around a 24 x 24 emoticon.
  auto record = textMessage("你好/微笑世界");
  Content content(record);
  content.layoutWithViewWidth(500);

  auto font = pf::gfx::Font::systemFont(16);
  // The line is as tall as its tallest part: the font's line height, either text piece or the
  // emoticon's 24. The heights are cut to whole numbers before they are compared.
  const double lineHeight = std::max({wholePixels(font->lineHeight()), wholePixels(pf::gfx::sizeWithFont("你好", *font).height),
                                      wholePixels(pf::gfx::sizeWithFont("世界", *font).height), 24.0});
  // Widths are truncated piece by piece and then added. Truncating the sum instead could come out
  // one point larger: 32.6 + 32.6 gives 64 by pieces but 65 as a sum.
  const double width = wholePixels(pf::gfx::sizeWithFont("你好", *font).width) + 24 +
                       wholePixels(pf::gfx::sizeWithFont("世界", *font).width);
  EXPECT_EQ(content.unitTableRect(), Rect(0, 0, width, lineHeight));
  // With neither picture nor audio, the content area is the text area itself.
  EXPECT_EQ(content.msgRect(), content.unitTableRect());
  EXPECT_EQ(content.imageRect(), Rect());
  EXPECT_EQ(content.audioRect(), Rect());
  EXPECT_EQ(content.viewSize(), Size(width, lineHeight));

  // Narrower than the text: more lines, never wider than the width.
  content.layoutWithViewWidth(40);
  // The same object is laid out again at a new width, so this also checks that the earlier table
  // and sizes are replaced.
  EXPECT_LE(content.unitTableRect().width(), 40);
  EXPECT_GT(content.unitTableRect().height(), lineHeight);
  EXPECT_EQ(content.viewSize(), Size(content.unitTableRect().width(), content.unitTableRect().height()));
}

TEST(PrivateMessageContentTest, TextWithoutALaidOutTable) {
  // No elements: the text area is the width less 95, one point high, and
  // with no picture the content area is the (zero) picture rectangle.
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setContent(std::string("文字"));
  Content bare(record);
  bare.layoutWithViewWidth(453);
  EXPECT_FALSE(bare.unitTable());
  // The width comes to 358 here. It is a fixed fallback that does not measure the characters.
  EXPECT_EQ(bare.unitTableRect(), Rect(0, 0, 453 - 95, 1));
  EXPECT_EQ(bare.msgRect(), Rect());
  EXPECT_EQ(bare.viewSize(), Size(0, 0));

  // An empty element list lays out as an empty table: the text area is the
  // whole width, one point high, and so is the content.
  record->setElementArray(NRMakeList<std::shared_ptr<NRElement>>());
  // A fresh object over the same record. The list is now present but empty, and that is enough for
  // a table to be built, unlike the missing list above.
  Content empty(record);
  empty.layoutWithViewWidth(453);
  ASSERT_TRUE(empty.unitTable());
  EXPECT_EQ(empty.unitTableRect(), Rect(0, 0, 453, 1));
  EXPECT_EQ(empty.msgRect(), Rect(0, 0, 453, 1));
  EXPECT_EQ(empty.viewSize(), Size(453, 1));
}

// With the 40-point block above, the thumbnail starts at 40 + 5 = 45 and ends at 45 + 75 = 120.
// The content area encloses both, so it takes its width of 200 from the block and its height from
// the picture.
TEST(PrivateMessageContentTest, RemotePictureSitsFivePointsBelowTheText) {
  BlockPicture pictures;
  auto record = blockMessage();
  record->setImageUrl(std::string("http://pic.example/a.jpg"));
  Content content(record);
  content.layoutWithViewWidth(300);
  EXPECT_EQ(content.unitTableRect(), Rect(0, 0, 200, 40));
  EXPECT_EQ(content.imageRect(), Rect(0, 45, 75, 75));
  EXPECT_EQ(content.msgRect(), Rect(0, 0, 200, 120));
  EXPECT_EQ(content.viewSize(), Size(200, 120));

  // With lexed text the thumbnail follows the text's measured height.
  auto text = textMessage("看图");
  text->setImageUrl(std::string("http://pic.example/b.jpg"));
  Content withText(text);
  withText.layoutWithViewWidth(300);
  const Rect area = withText.unitTableRect();
  EXPECT_EQ(withText.imageRect(), Rect(0, area.maxY() + 5, 75, 75));
  // Short text may be narrower than the thumbnail, hence the larger of the two widths. The 80 is
  // the gap of 5 plus the 75 of the picture.
  EXPECT_EQ(withText.msgRect(), Rect(0, 0, std::max(area.width(), 75.0), area.maxY() + 80));
}

// The scale is 75 over the longer side: 300 x 150 is multiplied by 0.25 and gives 75 x 37.5. Small
// pictures are enlarged too, as the 60 x 60 case shows.
TEST(PrivateMessageContentTest, LocalPictureIsScaledToSeventyFiveOnItsLongerSide) {
  struct Case {
    int width, height;
    Size thumbnail;
  };
  for (const Case& c : {Case{300, 150, {75, 37.5}}, Case{100, 200, {37.5, 75}}, Case{60, 60, {75, 75}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setContent(std::string("图"));
    // The file name carries the width alone, so a new case needs a width not used before or it
    // will overwrite another case's file.
    record->setImageUrl(localPicture("local-" + std::to_string(c.width) + ".png", c.width, c.height));
    Content content(record);
    content.layoutWithViewWidth(400);
    // Directly under the text area (0, 0, 305, 1), without the gap.
    EXPECT_EQ(content.imageRect(), Rect(0, 1, c.thumbnail.width, c.thumbnail.height));
    // Without a unit table the text area is left out of the content area, which is the picture's
    // rectangle alone.
    EXPECT_EQ(content.msgRect(), content.imageRect());
    // The size reaches to the picture's far edges, counting the one point above it, and is then
    // truncated: for 300 x 150 the height is 1 + 37.5 = 38.5, cut to 38.
    EXPECT_EQ(content.viewSize(), Size(wholePixels(c.thumbnail.width), wholePixels(1 + c.thumbnail.height)));
  }
}

// The size comes from the picture's header: a 32-megapixel PNG of a few
// dozen kilobytes is measured without its pixels (decoding it took over
// 250 MiB).
TEST(PrivateMessageContentTest, LocalPictureSizeIsReadFromTheHeaderNotDecoded) {
  const auto path = std::filesystem::path(NSPathEx::privateMsgImagePath()) / "blank-8000x4000.png";
  ASSERT_TRUE(nrtest::writeBlankPng(path.string(), 8000, 4000));
  // Makes sure the file itself is small, so that reading its bytes cannot account for the memory
  // limit below.
  ASSERT_LT(std::filesystem::file_size(path), 100u * 1024);
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setContent(std::string("图"));
  record->setImageUrl(path.string());
  Content content(record);
  // Created after the picture is written and the record is built, next to the layout call whose
  // memory use is in question.
  nrtest::ResidentPeak peak;
  ASSERT_TRUE(peak.valid());
  content.layoutWithViewWidth(400);
  // Even at one byte a pixel, 32 million pixels would take about 30 MiB, so a full decode cannot
  // fit under this limit.
  EXPECT_LT(peak.growthMiB(), 4.0);
  EXPECT_EQ(content.imageRect(), Rect(0, 1, 75, 37.5));
}

// Each case must end in the remote layout: a 75 x 75 square with the gap of five. The readable
// pictures are 300 x 150, so one that was measured after all would give 75 x 37.5 and fail the
// check.
TEST(PrivateMessageContentTest, PicturesThatAreNotReadLocallyGetTheSquareThumbnail) {
  namespace fs = std::filesystem;
  BlockPicture pictures;
  const fs::path folder = NSPathEx::privateMsgImagePath();
  const std::string readable = localPicture("readable.png", 300, 150);
  // A readable file whose name begins with "http" is still taken as remote.
  localPicture("http-named.png", 300, 150);
  const auto garbage = folder / "garbage.png";
  {
    std::FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture at all", f);
    std::fclose(f);
  }
  // Good pictures outside the folder, reached directly, through "..", or
  // through a link inside the folder.
  const fs::path outside = fs::current_path() / "outside.png";
  writePNG(outside, 300, 150);
  // create_symlink throws if the name is taken, so a link left by an earlier run is removed first.
  // Removing a missing file is no error.
  fs::remove(folder / "link.png");
  fs::create_symlink(outside, folder / "link.png");
  fs::create_directories(folder / "sub.png");
  fs::remove(folder / "pipe.png");
  // mkfifo also fails on an existing name, hence the removal before it. Opening a pipe for reading
  // normally blocks until a writer appears, so code that opened this one would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
  // A good picture followed by padding, one byte over the cap.
  const fs::path large = folder / "large.png";
  writePNG(large, 300, 150);
  // Growing the file pads it with zero bytes after the PNG data. The picture at the front is still
  // good, so its size is the reason for turning it down.
  fs::resize_file(large, Content::kMaxLocalPictureBytes + 1);
  struct Case {
    const char* name;
    std::string url;
    bool withText;
  };
  const Case cases[] = {
      {"missing file", (folder / "missing.png").string(), false},
      {"not a picture", garbage.string(), false},
      {"a device is never read", "/dev/zero", false},
      {"begins with http", "http-named.png", false},
      {"readable but with laid-out text", readable, true},
      {"outside the folder", outside.string(), false},
      {"leaves the folder through ..", (folder / fs::relative(outside, folder)).string(), false},
      {"a link out of the folder", (folder / "link.png").string(), false},
      {"the folder itself", folder.string(), false},
      {"a folder inside it", (folder / "sub.png").string(), false},
      {"a pipe inside it", (folder / "pipe.png").string(), false},
      {"over the size cap", large.string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block message supplies a laid-out table; the other records have content but no elements.
    // Setting the content to "x" afterwards leaves the block's element list in place.
    auto record = c.withText ? blockMessage() : std::make_shared<NRDataMsgRecord>();
    record->setContent(std::string("x"));
    record->setImageUrl(c.url);
    Content content(record);
    content.layoutWithViewWidth(400);
    const Rect area = content.unitTableRect();
    // The offset is taken from the text area because it differs by case: 1 + 5 = 6 without a
    // table, and 40 + 5 = 45 with the block.
    EXPECT_EQ(content.imageRect(), Rect(0, area.maxY() + 5, 75, 75));
  }
}

TEST(PrivateMessageContentTest, AudioMessagesAreABarTwentyFivePointsHigh) {
  struct Case {
    const char* name;
    // The two sources a record can carry. The local one is used if it has a non-empty URL;
    // otherwise the server's decides the width.
    std::shared_ptr<NRDataAudio> local, server;
    double width;
  };
  const Case cases[] = {
      {"25 seconds", nullptr, audio("http://a.example/1.amr", 25), 98.75},
      {"61 seconds", nullptr, audio("http://a.example/1.amr", 61), 139},
      {"60 seconds", nullptr, audio("http://a.example/1.amr", 60), 150},
      {"local audio wins", audio("/tmp/pm.amr", 10), audio("http://a.example/1.amr", 40), 57.5},
      {"local audio without a URL", audio(std::nullopt, 10), audio("http://a.example/1.amr", 40), 140},
      {"local audio with an empty URL", audio(std::string(), 10), audio("http://a.example/1.amr", 40), 140},
  };
  // The widths show which source was chosen: 10 seconds give 30 + 27.5 = 57.5, while 40 seconds
  // give 140.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setLocalAudio(c.local);
    record->setAudio(c.server);
    Content content(record);
    content.layoutWithViewWidth(453);
    EXPECT_EQ(content.audioRect(), Rect(0, 0, c.width, 25));
    EXPECT_EQ(content.msgRect(), content.audioRect());
    // The audio rectangle keeps its fraction, but the overall size is cut to whole points, so
    // 98.75 becomes 98.
    EXPECT_EQ(content.viewSize(), Size(wholePixels(c.width), 25));
  }
}

TEST(PrivateMessageContentTest, NoAudioAndNoTextGivesASmallSquare) {
  // Missing content and empty content must behave alike.
  for (auto content : {std::optional<std::string>(), std::optional<std::string>("")}) {
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setContent(content);
    Content data(record);
    data.layoutWithViewWidth(453);
    EXPECT_EQ(data.msgRect(), Rect(0, 0, 25, 25));
    EXPECT_EQ(data.audioRect(), Rect());
    EXPECT_EQ(data.viewSize(), Size(25, 25));
  }
  // An audio without a URL is no audio bar, but it is not "no audio" either.
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setAudio(audio(std::nullopt, 30));
  Content silent(record);
  silent.layoutWithViewWidth(453);
  EXPECT_EQ(silent.audioRect(), Rect());
  // The small square is for a record with no audio object. Here the object exists but yields no
  // bar, so the content area stays zero.
  EXPECT_EQ(silent.msgRect(), Rect());

  // No record at all is laid out as an empty message.
  Content none(nullptr);
  none.layoutWithViewWidth(453);
  EXPECT_EQ(none.msgRect(), Rect(0, 0, 25, 25));
  EXPECT_EQ(none.viewSize(), Size(25, 25));
}

// One object is laid out twice while its record changes in between. Anyone reusing a content
// object has to know that the picture rectangle survives a pass without a picture, whereas the
// text area, audio bar and totals are worked out afresh.
TEST(PrivateMessageContentTest, RelayoutKeepsAnEarlierPictureButReplacesTheRest) {
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setContent(std::string("x"));
  record->setImageUrl(std::string("http://pic.example/a.jpg"));
  record->setAudio(audio("http://a.example/1.amr", 25));
  Content content(record);
  content.layoutWithViewWidth(400);
  EXPECT_EQ(content.imageRect(), Rect(0, 6, 75, 75));
  EXPECT_EQ(content.audioRect(), Rect(0, 0, 98.75, 25));

  // The record is changed through the shared pointer, and the next layout reads it again; the
  // content object is not told.
  record->setImageUrl(std::nullopt);
  record->setAudio(nullptr);
  content.layoutWithViewWidth(300);
  EXPECT_EQ(content.unitTableRect(), Rect(0, 0, 205, 1));
  EXPECT_EQ(content.imageRect(), Rect(0, 6, 75, 75));
  EXPECT_EQ(content.audioRect(), Rect());
  // The kept picture still counts towards the content area, and so the height below is 6 + 75 =
  // 81.
  EXPECT_EQ(content.msgRect(), Rect(0, 6, 75, 75));
  EXPECT_EQ(content.viewSize(), Size(75, 81));

  // A width with no room drops the earlier table.
  auto text = textMessage("你好");
  Content laidOut(text);
  laidOut.layoutWithViewWidth(300);
  ASSERT_TRUE(laidOut.unitTable());
  laidOut.layoutWithViewWidth(0);
  EXPECT_FALSE(laidOut.unitTable());
  // The fallback width is not held at zero: 0 - 95 is passed on as it is.
  EXPECT_EQ(laidOut.unitTableRect(), Rect(0, 0, -95, 1));
}

// ---------------------------------------------------------------------------
// The conversation row with the registered content

class RegisteredContent : public ::testing::Test {
 protected:
  // The factory is a static setting of the row class, so it is set before each test and cleared
  // after it. Left in place, it would carry over into other tests in the same process.
  void SetUp() override { Content::registerContentDataFactory(); }
  void TearDown() override { YLPrivateMessageSessionLayOut::setContentDataFactory(nullptr); }

  // The box number decides the side: in the tests below, 1 puts the content to the right of the
  // face icon and 2 to the left.
  static std::shared_ptr<NRDataPrivateMsgRecord> privateMessage(std::int32_t msgBox,
                                                                std::shared_ptr<NRDataMsgRecord> message) {
    auto record = std::make_shared<NRDataPrivateMsgRecord>();
    record->setMsgBox(msgBox);
    record->setMessageRecord(std::move(message));
    return record;
  }
};

TEST_F(RegisteredContent, RowLaysOutTheRealContentOfATextMessage) {
  auto message = textMessage("你好/微笑世界");
  auto row = YLPrivateMessageSessionLayOut::initWithPrivateMessage(privateMessage(1, message));
  row->layoutWithViewWidth(600, 18, 15);

  // The row hands out its content as a more general type. The cast succeeds only if the registered
  // factory built the real class.
  auto content = std::dynamic_pointer_cast<Content>(row->contentData());
  ASSERT_TRUE(content);
  EXPECT_EQ(content->dataMsgRecord(), message);
  // The row keeps 147 points for itself, so the content gets 453 of the 600.
  EXPECT_EQ(content->viewWidth(), 600 - 147);
  EXPECT_EQ(content->msgFontSize(), 18);
  ASSERT_TRUE(content->unitTable());
  EXPECT_EQ(content->unitTable()->font()->pointSize(), 18);

  const Size size = content->viewSize();
  // The emoticon alone is 24 wide, so a larger width shows that the text around it was measured
  // too.
  EXPECT_GT(size.width, 24);
  const Rect view = row->contentViewRect();
  EXPECT_EQ(view.size, size);
  EXPECT_EQ(view.minX(), row->faceIconRect().maxX() + 17);
  // Text only: the roomier bubble.
  EXPECT_EQ(row->bubbleRect(), Rect(view.minX() - 15, view.minY() - 6, size.width + 35, size.height + 32));
}

// The mirror image of the row above: the content ends 17 points before the face icon instead of
// starting 17 after it. The bubble adds 23 and 17 to the content's size, where text gets 35 and
// 32.
TEST_F(RegisteredContent, RowOfASentAudioMessageUsesTheTighterBubble) {
  auto message = std::make_shared<NRDataMsgRecord>();
  message->setAudio(audio("http://a.example/1.amr", 25));
  auto row = YLPrivateMessageSessionLayOut::initWithPrivateMessage(privateMessage(2, message));
  row->layoutWithViewWidth(600, 16, 15);

  ASSERT_TRUE(row->contentData());
  EXPECT_EQ(row->contentData()->audioRect(), Rect(0, 0, 98.75, 25));
  const Rect view = row->contentViewRect();
  // The row works with the truncated size, so the view and its bubble are based on 98 although the
  // bar is 98.75 wide.
  EXPECT_EQ(view.size, Size(98, 25));
  EXPECT_EQ(view.maxX(), row->faceIconRect().minX() - 17);
  EXPECT_EQ(row->bubbleRect(), Rect(view.minX() - 8, view.minY() - 6, 98 + 23, 25 + 17));
}

}  // namespace
