// The banner's parts alone: the toolbar's buttons and the message view's
// folded and unfolded layouts by orientation.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Clock.h"
#include "pf/ui/Application.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "pictures_ui/NRImageToolBarButton.h"
#include "pictures_ui/NRRawImageContentView.h"
#include "pictures_ui/NRRawImageToolBar.h"
#include "pictures_ui/NRRawOriginalContentView.h"
#include "pictures_ui/NRRawReBroadcastContentView.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRRichTextConfig.h"
#include "pf/gfx/TextLayouter.h"

using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

// Needs neither shell nor server: the parts are created directly, under a virtual clock. The font
// size level is pinned, because the line counts below would change with the text size.
class BannerPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
  }
  void TearDown() override {
    clock_->advance(5);
    NRRichTextConfig::setTextFontSizeLevelSource(nullptr);
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  void orient(int orientation) { pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation); }
  static std::shared_ptr<NRDataMsgRecord> message(std::int64_t id, const std::string& text) {
    auto r = std::make_shared<NRDataMsgRecord>();
    r->setMsgId(id);
    r->setType(1);
    r->setTime(1'699'990'000);
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId("u" + std::to_string(id));
    a->setNickName("作者" + std::to_string(id));
    r->setAccount(a);
    auto e = std::make_shared<NRElement>();
    e->setType(NRElementTypeText);
    e->setText(text);
    r->setElementArray(NRMakeList<std::shared_ptr<NRElement>>({e}));
    return r;
  }
  // 30 times 11 characters, 330 in all without a line break, so the text wraps past the folded
  // limit at both tested widths.
  static std::string longText() {
    std::string t;
    for (int i = 0; i < 30; ++i) t += "湖边的晚霞映在水面上，";
    return t;
  }
  // Without a layout frame the count is 0, so a missing layout fails the comparison instead of
  // dereferencing null.
  static std::size_t lines(const std::shared_ptr<NRRawReBroadcastContentView>& view) {
    const auto& frame = view->cellLayout()->msgContentLayoutFrame();
    return frame ? frame->lines().size() : 0;
  }
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
};

// Keeps the callbacks in the order they came, so one comparison shows which button fired, in what
// order and how often.
struct Taps : NRImageToolBarDelegate {
  std::vector<std::string> log;
  void reBroadcastBtnClicked() override { log.push_back("rebroadcast"); }
  void commentBtnClicked() override { log.push_back("comment"); }
  void collectBtnClicked() override { log.push_back("collect"); }
  void saveBtnClicked() override { log.push_back("save"); }
};

TEST_F(BannerPartsTest, ToolbarRowsAndDisabledButtons) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    // The orientation is set before the bar is created, because the bar takes its spacing from it.
    // With steps of 54 and 63 the last button starts at x 162 in portrait and 189 in landscape,
    // where 189 + 50 just fills the width of 239.
    orient(orientation);
    auto bar = NRRawImageToolBar::create(Rect(0, 0, 239, 50));
    const double step = pf::ui::isPortrait(orientation) ? 54 : 63;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(bar->button(i));
      EXPECT_EQ(bar->button(i)->frame(), Rect(i * step, 0, 50, 50));
      EXPECT_EQ(bar->button(i)->tag(), i);
    }
    EXPECT_FALSE(bar->button(4));
    // -1 stands for no button tapped yet; after a tap it holds that button's index.
    EXPECT_EQ(bar->currentType(), -1);
  }
  // The loop above ended in landscape, so the bar created next has the step of 63 that the tap
  // positions use.
  auto window = std::make_shared<pf::ui::Window>(Rect(0, 0, 1024, 768));
  window->makeKeyAndVisible();
  auto bar = NRRawImageToolBar::create(Rect(100, 100, 239, 50));
  window->addSubview(bar);
  auto taps = std::make_shared<Taps>();
  bar->setToolBarDelegate(taps);
  pf::ui::TouchInjector touches(window, clock_);
  // The middle of each 50 by 50 button in window coordinates: for i = 2 that is 100 + 126 + 25 =
  // 251 across and 100 + 25 = 125 down.
  for (int i = 0; i < 4; ++i) touches.tap(Point{100.0 + i * 63 + 25, 125});
  EXPECT_EQ(taps->log, (std::vector<std::string>{"rebroadcast", "comment", "collect", "save"}));
  EXPECT_EQ(bar->currentType(), 3);
  bar->setToolBarBtnEnabled(false, 3);
  bar->setToolBarBtnEnabled(false, 7);  // no such button: ignored
  EXPECT_DOUBLE_EQ(bar->button(3)->alpha(), 0.4);
  // The disabled button must swallow nothing into the log: the size stays at 4 here and reaches 5
  // only after it is enabled again.
  touches.tap(Point{100 + 3 * 63 + 25, 125});
  EXPECT_EQ(taps->log.size(), 4u);
  bar->setToolBarBtnEnabled(true, 3);
  EXPECT_DOUBLE_EQ(bar->button(3)->alpha(), 1.0);
  touches.tap(Point{100 + 3 * 63 + 25, 125});
  EXPECT_EQ(taps->log.size(), 5u);
}

TEST_F(BannerPartsTest, FoldedLineLimitsAndTheReferencedMessageBelow) {
  struct Case {
    int orientation;
    double width;
    std::size_t foldedLines;
  };
  // The limits follow the orientation, not the width: the wider landscape view folds to 3 lines,
  // the narrower portrait one to 4.
  const Case cases[] = {{pf::ui::kOrientationPortrait, 450, 4}, {pf::ui::kOrientationLandscapeLeft, 651, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    orient(c.orientation);
    auto repost = message(10, longText());
    repost->setType(2);
    repost->setRefMsgRecord(message(11, "原文：今天拍到的湖。"));
    auto view = NRRawImageContentView::create(Rect(76, 15, c.width, 131), nullptr);
    view->resetRawImageContent(Rect(76, 15, c.width, 131), repost);
    clock_->advance(1);
    ASSERT_TRUE(view->reBroadcastContentView());
    EXPECT_TRUE(view->isFolded());
    EXPECT_FALSE(view->originalContentView());
    EXPECT_EQ(lines(view->reBroadcastContentView()), c.foldedLines);
    // The height of 131 passed in is not kept; the view takes the height of the folded text it
    // holds.
    EXPECT_EQ(view->frame(), Rect(76, 15, c.width, view->reBroadcastContentView()->frame().height()));
    EXPECT_EQ(view->reBroadcastContentView()->frame().origin, (Point{0, 0}));
    EXPECT_LE(view->reBroadcastContentView()->frame().width(), c.width);

    // The same rectangle is passed as before, so the additional lines come from the change of fold
    // state alone.
    view->resetUnFoldedRawImageContentRect(Rect(76, 15, c.width, 131), false);
    EXPECT_FALSE(view->isFolded());
    EXPECT_GT(lines(view->reBroadcastContentView()), c.foldedLines);
    // This strong reference keeps the view alive past the folding at the end, where its missing
    // superview is checked.
    const auto original = view->originalContentView();
    ASSERT_TRUE(original);
    // The referenced message is placed from the rounded text height: a text 80.4 high puts it at
    // 80 + 12 = 92. The total height further down is summed from the unrounded value.
    const double own = std::round(view->reBroadcastContentView()->frame().height());
    EXPECT_DOUBLE_EQ(original->frame().minY(), own + 12);
    EXPECT_DOUBLE_EQ(original->frame().minX(), 0);
    // The padding around the text: 12 on the left and 12 on the right make 24, and 7 above with 12
    // below make 19, which fits the text origin of (12, 7).
    EXPECT_DOUBLE_EQ(original->frame().width(), original->msgContentTextRc().width() + 24);
    EXPECT_DOUBLE_EQ(original->frame().height(), original->msgContentTextRc().height() + 19);
    EXPECT_EQ(original->msgContentTextRc().origin, (Point{12, 7}));
    EXPECT_DOUBLE_EQ(original->originalBkgView()->alpha(), 0.3);
    EXPECT_DOUBLE_EQ(view->frame().height(), view->reBroadcastContentView()->frame().height() + 12 +
                                                 original->frame().height());
    // Folding again drops the referenced message.
    view->resetFoldedRawImageContentRect(Rect(76, 15, c.width, 131), false);
    EXPECT_FALSE(view->originalContentView());
    EXPECT_FALSE(original->superview());
  }
}

}  // namespace
