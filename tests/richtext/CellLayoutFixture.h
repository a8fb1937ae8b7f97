/*
 * Gives cell-layout tests a fixed world to measure in. SetUp writes plain PNGs to a folder, points
 * the shared image cache at it, and pins the text size level and the clock; TearDown gives these
 * shared settings back. A test builds a message, adds attachments to it, runs a layout, and
 * compares the rects with sizes worked out here by the same text measuring and rounding. Tests
 * must derive from CellLayoutTest for the pictures and the time to be in place.
 */
#pragma once
// Helpers for the cell-layout tests: bundle pictures of known sizes, a
// virtual clock, record builders and the measurer's own answers for text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Text.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRAttributedString.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRRichTextConfig.h"

namespace cell_test {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Sizes of the bundle pictures the layouts read.
inline const Size kDetailImage{300, 200};
// No two of these sizes share a width or a height, so a layout that reads the wrong picture gives
// a different number. The one exception is kArrow, used for both the left and the right arrow.
inline const Size kDetailVideo{280, 210};
inline const Size kLbsIcon{12, 16};
inline const Size kMusicIcon{14, 15};
inline const Size kRefreshButton{30, 20};
inline const Size kRetweetButton{28, 22};
inline const Size kConversationImage{120, 90};
inline const Size kArrow{10, 10};

// The virtual clock starts here, so ages worked out from a message's time are the same on every
// run. The value also fits the 32-bit time of a record.
inline constexpr double kNow = 1'700'000'000.0;

// A missing text stays missing and is not turned into an empty one.
inline std::shared_ptr<NRElement> element(std::int32_t type, std::optional<std::string> text) {
  auto e = std::make_shared<NRElement>();
  e->setType(type);
  e->setText(std::move(text));
  return e;
}

inline std::string localized(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

inline NRList<std::shared_ptr<NRElement>> plainText(const std::string& text) {
  return NRMakeList<std::shared_ptr<NRElement>>({element(NRElementTypeText, text)});
}

// Pictures in a scratch folder, text size level 2 and a virtual clock for the
// test's life.
class CellLayoutTest : public ::testing::Test {
 protected:
  // Pictures are written before the cache is pointed at their folder, so a look-up by name never
  // meets an empty folder.
  void SetUp() override {
    dir_ = std::filesystem::current_path() / "cell-pictures";
    std::filesystem::create_directories(dir_);
    write(NRMsgDetailedCellLayout::kDetailDefaultImage, kDetailImage, Color::gray());
    write(NRMsgDetailedCellLayout::kDetailDefaultVideo, kDetailVideo, Color::gray());
    write(NRMsgDetailedCellLayout::kLocationIconImage, kLbsIcon, Color::blue());
    write(NRMsgDetailedCellLayout::kMusicIconImage, kMusicIcon, Color::green());
    write(NRMsgDetailedCellLayout::kRefreshButtonImage, kRefreshButton, Color::gray());
    write(NRMsgDetailedCellLayout::kRetweetButtonImage, kRetweetButton, Color::gray());
    write(NRMsgDetailedCellLayout::kConversationDefaultImage, kConversationImage, Color::gray());
    write(NRMsgDetailedCellLayout::kLetterArrowRightImage, kArrow, Color::red());
    write(NRMsgDetailedCellLayout::kLetterArrowLeftImage, kArrow, Color::red());
    // Must be read before setDirectory replaces it, as TearDown restores this value.
    previousDir_ = pf::gfx::NamedImageCache::shared().directory();
    pf::gfx::NamedImageCache::shared().setDirectory(dir_.string());
    NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
    clock_ = pf::core::VirtualClock::installNew(pf::core::Date{kNow});
  }
  void TearDown() override {
    // These settings are shared by the whole process. Left in place, they would change the results
    // of whatever test runs next.
    pf::core::Clock::install(nullptr);
    NRRichTextConfig::setTextFontSizeLevelSource(nullptr);
    pf::gfx::NamedImageCache::shared().setDirectory(previousDir_);
  }

  // Returns void because the fatal ASSERT macros need it. A failure here leaves only this
  // function; SetUp goes on to the next picture, and the test is still marked as failed.
  void write(const std::string& name, Size size, Color color) {
    auto image = pf::gfx::Image::filled(int(size.width), int(size.height), color);
    auto bytes = pf::gfx::encodePNG(*image);
    ASSERT_TRUE(bytes);
    std::FILE* f = std::fopen((dir_ / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
  }

  // A message posted two minutes ago by "小明" from a named client.
  static std::shared_ptr<NRDataMsgRecord> message(const std::string& text, std::int64_t id = 1) {
    auto r = std::make_shared<NRDataMsgRecord>();
    r->setMsgId(id);
    // With kNow at 1,700,000,000 the time is 1,699,999,880, exactly 120 seconds before the virtual
    // clock.
    r->setTime(std::int32_t(kNow) - 120);
    r->setElementArray(plainText(text));
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(std::string("xiaoming"));
    account->setNickName(std::string("小明"));
    r->setAccount(account);
    r->setShowSource(std::string("平板客户端"));
    return r;
  }
  static void addPicture(NRDataMsgRecord& r) { r.setImageUrl(std::string("http://p.example/1.jpg")); }
  // An album is a message with a picture plus share info carrying tag number 1, so both parts have
  // to be set.
  static void addAlbum(NRDataMsgRecord& r) {
    addPicture(r);
    auto share = std::make_shared<NRDataShareInfo>();
    share->setTagNo(1);
    r.setShareInfo(share);
  }
  static void addVideo(NRDataMsgRecord& r) {
    auto v = std::make_shared<NRDataVideo>();
    v->setRealUrl(std::string("http://v.example/1"));
    r.setVideo(v);
  }
  static void addAudio(NRDataMsgRecord& r) {
    auto a = std::make_shared<NRDataAudio>();
    a->setUrl(std::string("http://m.example/1.mp3"));
    r.setAudio(a);
  }
  // Either name may be left out, and is then stored as missing, so a test can try a position with
  // a merchant, an address, both or neither.
  static void addPosition(NRDataMsgRecord& r, std::optional<std::string> merchant,
                          std::optional<std::string> address = std::nullopt) {
    auto g = std::make_shared<NRDataGpsInfo>();
    g->setLatitude(39'900'000);
    g->setLongitude(116'400'000);
    g->setMchtName(std::move(merchant));
    g->setAddress(std::move(address));
    r.setGpsInfo(g);
  }

  // What the measurer gives for a styled text.
  static std::shared_ptr<pf::gfx::TextLayouter> layouterFor(const NRDataMsgRecord& r, int textType) {
    return std::make_shared<pf::gfx::TextLayouter>(NRTag::initWithElementArray(r.elementArray().get(), textType));
  }
  // Text sizes are stored rounded up to whole points.
  static double up(double v) { return std::ceil(v - 1e-6); }
  // Each side is rounded on its own: {120.3, 17.0000004} becomes {121, 17}. The small amount taken
  // off before rounding keeps floating-point noise from adding a whole point.
  static Size up(Size s) { return {up(s.width), up(s.height)}; }
  static Size textSize(const NRDataMsgRecord& r, int textType, double width) {
    return up(layouterFor(r, textType)->suggestedFrameSize(width));
  }
  static Size plainSize(const std::string& text, double fontSize, bool bold = false) {
    // An empty text takes no room at all, not the height of an empty line.
    if (text.empty()) return {};
    auto font = bold ? pf::gfx::Font::boldSystemFont(fontSize) : pf::gfx::Font::systemFont(fontSize);
    return up(pf::gfx::sizeWithFont(text, *font));
  }

  std::filesystem::path dir_;
  std::string previousDir_;
  std::shared_ptr<pf::core::VirtualClock> clock_;
};

// A long Chinese text that wraps over many lines in any cell.
inline std::string longText(int repeats = 12) {
  // One repeat is 20 characters, so the default of 12 gives 240.
  std::string s;
  for (int i = 0; i < repeats; ++i) s += "今天的天气非常好，我们一起去公园散步吧。";
  return s;
}

// All four numbers are checked even when the first is wrong, so a failure shows the whole
// difference. The comparison allows only the last few bits of a double to differ.
inline void expectRect(const Rect& actual, const Rect& expected, const char* what) {
  EXPECT_DOUBLE_EQ(actual.origin.x, expected.origin.x) << what;
  EXPECT_DOUBLE_EQ(actual.origin.y, expected.origin.y) << what;
  EXPECT_DOUBLE_EQ(actual.size.width, expected.size.width) << what;
  EXPECT_DOUBLE_EQ(actual.size.height, expected.size.height) << what;
}

}  // namespace cell_test
