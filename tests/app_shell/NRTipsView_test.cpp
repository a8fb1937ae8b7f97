/*
 * Tests the shared panel that shows busy, finished and failed tips over the main window. A show or
 * hide may come from any thread; its visible part runs later on the main thread, so the tests
 * call, pump, and then look at the panel. Time is moved by the fixture's clock, which makes the
 * automatic hides exact. The cases cover layout, durations, newer tips replacing older ones, the
 * keyboard, touches, rotation, drawing and alerts. The panel outlives a single call, so the
 * fixture releases it after each test to give the next one a fresh panel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "ShellTestSupport.h"
#include "app_shell/NRTipsView.h"
#include "pf/core/MainThread.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"

namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;

class MainWindowDelegate : public pf::ui::ApplicationDelegate {
 public:
  std::shared_ptr<pf::ui::Window> window() const override { return window_.lock(); }
  // Held weakly, so the delegate does not keep the window alive after the fixture lets it go.
  std::weak_ptr<pf::ui::Window> window_;
};

class TipsTest : public shell_test::UiFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because it provides the window that the delegate hands out. The
    // delegate is in place before the panel is fetched, so the panel can find its window from its
    // first tip on.
    UiFixture::SetUp();
    window_->setBackgroundColor(Color::white());
    delegate_ = std::make_shared<MainWindowDelegate>();
    delegate_->window_ = window_;
    pf::ui::Application::sharedApplication().setDelegate(delegate_);
    tips_ = NRTipsView::shareInstance();
  }
  void TearDown() override {
    // The shared reference and the fixture's own must both go for the panel to be destroyed, and
    // this happens before the base class takes the rest of the interface down.
    NRTipsView::releaseSharedInstance();
    tips_.reset();
    UiFixture::TearDown();
  }
  // Runs what show and hide handed to the main thread.
  void pump() {
    settle();
    // The second round picks up work that the first one queued.
    settle();
  }
  // Three text lines are the label's height for a short tip, even if the text fills just one of
  // them.
  double labelBlock() const { return 3 * tips_->labelInfo()->font()->lineHeight(); }
  pf::ui::Keyboard& keyboard() { return pf::ui::Application::sharedApplication().keyboard(); }

  std::shared_ptr<MainWindowDelegate> delegate_;
  std::shared_ptr<NRTipsView> tips_;
};

TEST_F(TipsTest, OnePanelForEveryCallerAndThreadAndANewOneAfterRelease) {
  std::shared_ptr<NRTipsView> fromWorker;
  std::thread worker([&] { fromWorker = NRTipsView::shareInstance(); });
  worker.join();
  EXPECT_EQ(fromWorker, tips_);
  EXPECT_EQ(NRTipsView::shareInstance(), tips_);

  std::weak_ptr<NRTipsView> old = tips_;
  NRTipsView::releaseSharedInstance();
  // The worker's result and the fixture's pointer are strong references too. With either left, the
  // weak pointer would not expire.
  fromWorker.reset();
  tips_.reset();
  EXPECT_TRUE(old.expired()) << "the released panel is destroyed";
  tips_ = NRTipsView::shareInstance();
  EXPECT_NE(tips_, nullptr);
  EXPECT_FALSE(tips_->isShown());
  EXPECT_FALSE(tips_->isUserInteractionEnabled()) << "a new panel lets touches through";
}

// Board, indicator, icon and label positions of the three kinds in a portrait window.
TEST_F(TipsTest, KindsPlaceTheirPartsOnTheCentredBoard) {
  struct Case {
    const char* name;
    int kind;  // 0 busy, 1 finished, 2 failed
    const char* icon;
  };
  const Case cases[] = {{"busy", 0, nullptr},
                        {"finished", 1, NRTipsView::kSuccessIconName},
                        {"failed", 2, NRTipsView::kFailedIconName}};
  // Nothing is hidden between the rounds, so a later kind must also clear away the parts of the
  // one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == 0) tips_->showTips("正在发送", false);
    if (c.kind == 1) tips_->showFinishTips("发送成功", 1, false);
    if (c.kind == 2) tips_->showFailedTips("发送失败", 1, true);
    pump();
    ASSERT_TRUE(tips_->isShown());
    EXPECT_EQ(tips_->superview(), window_);
    EXPECT_EQ(tips_->frame(), Rect(0, 0, 768, 1024));
    // Centred in 768 x 1024: (768 - 160) / 2 = 304 and (1024 - 160) / 2 = 432.
    EXPECT_EQ(tips_->boardView()->frame(), Rect(304, 432, 160, 160));
    EXPECT_EQ(tips_->isModal(), c.kind == 2);

    const double L = labelBlock();
    const Rect label = tips_->labelInfo()->frame();
    // A margin of 5 on both sides leaves 150 of the board's 160 for the text.
    EXPECT_EQ(label.origin.x, 5);
    EXPECT_EQ(label.size.width, 150);
    EXPECT_DOUBLE_EQ(label.size.height, L);
    if (c.kind == 0) {
      auto indicator = tips_->activityView();
      EXPECT_EQ(indicator->superview(), tips_->boardView());
      EXPECT_TRUE(indicator->isAnimating());
      EXPECT_TRUE(tips_->imageView()->isHidden());
      // Indicator, a gap of 10 and label are centred as one block and cut to whole points. With L
      // = 60 that is (160 - 107) / 2 = 26.5, so y is 26 and the label starts at 73.
      const double y = std::trunc((160 - (L + 37 + 10)) / 2);
      // The x is cut to a whole point as well: (160 - 37) / 2 = 61.5 becomes 61.
      EXPECT_EQ(indicator->frame(), Rect(61, y, 37, 37));
      EXPECT_EQ(label.origin.y, std::trunc(y + 37 + 10));
      EXPECT_EQ(tips_->labelInfo()->text(), "正在发送");
    } else {
      EXPECT_EQ(tips_->activityView()->superview(), nullptr) << "no indicator on a result tip";
      EXPECT_FALSE(tips_->imageView()->isHidden());
      auto icon = pf::gfx::imageNamed(c.icon);
      ASSERT_NE(icon, nullptr);
      // Compared by pointer: the panel and the test must get the same cached picture for one name.
      EXPECT_EQ(tips_->imageView()->image(), icon);
      const pf::gfx::Size s = icon->size();
      // Here the block is just icon and label. With L = 60 and an icon 40 high, y is 30 and the
      // label starts at 70.
      const double y = std::trunc((160 - (L + s.height)) / 2);
      EXPECT_EQ(tips_->imageView()->frame(), Rect(std::trunc((160 - s.width) / 2), y, s.width, s.height));
      EXPECT_EQ(label.origin.y, std::trunc(y + s.height)) << "no gap under the icon";
    }
  }
}

// A text longer than three lines is shown whole: the board grows taller,
// the label holds every line the text breaks into, inside the board.
TEST_F(TipsTest, ALongTextIsShownWholeOnATallerBoard) {
  // The first text is short and guards the minimum size; the longer ones have to make the board
  // grow.
  const std::string texts[] = {"发送失败", "发送失败 存储空间已满，消息未能保存到本机，本次运行中仍在草稿箱",
                               "存储空间已满，提醒和推送的设置未能保存在本机，本次运行中仍然有效，下次启动时恢复为原来的设置"};
  for (int kind = 0; kind < 2; ++kind) {
    for (const auto& text : texts) {
      SCOPED_TRACE(text + (kind == 0 ? " busy" : " failed"));
      if (kind == 0) tips_->showTips(text, false);
      else tips_->showFailedTips(text, 1, false);
      pump();
      ASSERT_TRUE(tips_->isShown());
      const auto label = tips_->labelInfo();
      // Measures the text at the label's width of 150 with practically unlimited height, so
      // nothing is cut off in the expected value.
      const double needed = pf::gfx::sizeWithFont(text, *label->font(), {150, 1e6}, pf::gfx::LineBreakMode::WordWrap).height;
      const Rect frame = label->frame();
      EXPECT_GE(frame.size.height + 0.5, needed);
      // A label can be tall enough and still drop lines through its line limit, so the limit is
      // applied here as well. Half a point is allowed for rounding.
      EXPECT_GE(label->textRectForBounds(label->bounds(), label->numberOfLines()).size.height + 0.5, needed)
          << "the label draws every line";
      const Rect board = tips_->boardView()->frame();
      EXPECT_EQ(board.size.width, 160);
      EXPECT_GE(board.size.height, 160);
      EXPECT_GE(frame.origin.y, 0);
      EXPECT_LE(frame.origin.y + frame.size.height, board.size.height) << "the label inside the board";
      // 512 is half the window height of 1024. A taller board has to grow up and down equally.
      EXPECT_DOUBLE_EQ(board.origin.y + board.size.height / 2, 512) << "centred";
      // The dark ground is the board's first subview and has to be resized with it, or the added
      // lines would stand on nothing.
      EXPECT_EQ(tips_->boardView()->subviews().front()->frame().size, board.size) << "the dark ground under all";
    }
  }
}

TEST_F(TipsTest, AutomaticHidesFollowTheDuration) {
  struct Case {
    const char* name;
    int kind;  // 0 busy with duration, 1 finished, 2 failed
    double duration;
    double staysUntil;
  };
  // A duration of zero or below is replaced by 2 s; positive values are used as given, fractions
  // included.
  const Case cases[] = {{"finished 1 s", 1, 1.0, 1.0},   {"finished 0 -> 2 s", 1, 0, 2.0},
                        {"failed -3 -> 2 s", 2, -3, 2.0}, {"failed 4.5 s", 2, 4.5, 4.5},
                        {"busy 0 -> 2 s", 0, 0, 2.0},     {"busy 3 s", 0, 3, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == 0) tips_->showTips("稍候", c.duration, false);
    if (c.kind == 1) tips_->showFinishTips("好了", c.duration, false);
    if (c.kind == 2) tips_->showFailedTips("失败", c.duration, false);
    // Puts the tip on screen before the clock moves, so the duration is counted from here.
    pump();
    // Looks 0.01 s before and 0.01 s after the due time. For 1 s that is 0.99, still shown, and
    // 1.01, gone.
    advance(c.staysUntil - 0.01);
    pump();
    EXPECT_TRUE(tips_->isShown());
    advance(0.02);
    pump();
    EXPECT_FALSE(tips_->isShown());
  }
}

TEST_F(TipsTest, BusyTipWithoutDurationStaysUntilHide) {
  tips_->showTips("加载中", false);
  pump();
  advance(600);
  pump();
  EXPECT_TRUE(tips_->isShown());
  tips_->hide();
  pump();
  EXPECT_FALSE(tips_->isShown());
  tips_->hide();  // nothing shown: nothing happens
  pump();
  EXPECT_FALSE(tips_->isShown());
  // The panel leaves the window altogether; it does not stay behind as a hidden subview.
  EXPECT_EQ(window_->subviews().size(), 0u);
}

TEST_F(TipsTest, NewerTipCancelsTheOlderOnesHide) {
  tips_->showFinishTips("已收藏", 1, false);
  pump();
  advance(0.5);
  // Asked at 0.5 s for 3 s, so it is due at 3.5 s. The checks fall at 1.5, 3.4 and 3.6 s, while
  // the first tip would have ended at 1.0 s.
  tips_->showFailedTips("网络错误", 3, false);
  pump();
  advance(1.0);  // past the first tip's second
  pump();
  ASSERT_TRUE(tips_->isShown());
  EXPECT_EQ(tips_->labelInfo()->text(), "网络错误");
  advance(1.9);
  pump();
  EXPECT_TRUE(tips_->isShown());
  advance(0.2);
  pump();
  EXPECT_FALSE(tips_->isShown());
}

TEST_F(TipsTest, ResultAfterBusyAndBusyAfterResultSwapIndicatorAndIcon) {
  tips_->showTips("发送中", false);
  pump();
  tips_->showFinishTips("发送成功", 1, false);
  pump();
  EXPECT_EQ(tips_->activityView()->superview(), nullptr);
  // Taking the indicator off the board is not enough, its animation has to stop too.
  EXPECT_FALSE(tips_->activityView()->isAnimating());
  EXPECT_FALSE(tips_->imageView()->isHidden());
  tips_->showTips("再次发送", false);
  pump();
  EXPECT_EQ(tips_->activityView()->superview(), tips_->boardView());
  EXPECT_TRUE(tips_->imageView()->isHidden());
  advance(5);  // the finished tip's hide was cancelled
  pump();
  EXPECT_TRUE(tips_->isShown());
}

TEST_F(TipsTest, TipsFromAWorkerAreShownOnTheMainThread) {
  std::thread worker([this] { tips_->showFinishTips("保存成功", 1, true); });
  // The worker ends without the main loop running, so a show must not wait for the main thread.
  worker.join();
  EXPECT_FALSE(tips_->isShown()) << "nothing is touched before the main thread runs";
  pump();
  ASSERT_TRUE(tips_->isShown());
  EXPECT_EQ(tips_->labelInfo()->text(), "保存成功");
  EXPECT_TRUE(tips_->isModal());
  advance(1.01);
  pump();
  EXPECT_FALSE(tips_->isShown()) << "the hide was scheduled on the main loop";
}

// A worker's busy tip follows a main-thread result tip: the result's hide,
// due before the worker's step runs, must not take the busy tip down.
TEST_F(TipsTest, WorkersNewerTipIsNotTakenDownByTheOlderHide) {
  tips_->showFinishTips("已关注", 1, false);
  pump();
  // At 0.9 s the first tip has 0.1 s left. The worker's request is then queued but not carried out
  // until after the older hide has come due at 1.0 s.
  advance(0.9);
  std::thread worker([this] { tips_->showTips("正在同步", false); });
  worker.join();
  advance(0.5);  // the older hide falls due here
  pump();
  // The busy tip was given no duration, so it must still be up after another 10 s.
  advance(10);
  pump();
  ASSERT_TRUE(tips_->isShown());
  EXPECT_EQ(tips_->labelInfo()->text(), "正在同步");

  std::thread hider([this] { tips_->hide(); });
  hider.join();
  pump();
  EXPECT_FALSE(tips_->isShown());
}

TEST_F(TipsTest, ShowThenHideThenShowKeepsTheLastTip) {
  tips_->showTips("一", false);
  // All three requests are made before the loop is pumped. They must take effect in the order of
  // the calls, or the hide could remove the last tip.
  tips_->hide();
  tips_->showFailedTips("二", 2, false);
  pump();
  ASSERT_TRUE(tips_->isShown());
  EXPECT_EQ(tips_->labelInfo()->text(), "二");
}

TEST_F(TipsTest, PanelSitsAboveTheKeyboardWhileItIsUp) {
  tips_->showTips("发送中", false);
  pump();
  ASSERT_EQ(tips_->superview(), window_);

  keyboard().show(true);
  advance(pf::ui::kKeyboardAnimationDuration + 0.01);  // did-show comes when the slide ends
  pump();
  auto keyboardWindow = keyboard().window();
  ASSERT_NE(keyboardWindow, nullptr);
  // The panel moves when the keyboard has finished sliding in, not when it starts, hence the wait
  // for the whole animation above.
  EXPECT_EQ(tips_->superview(), keyboardWindow);
  // The keyboard's window lies above the main one, so a panel left in the main window would be
  // covered by the keys.
  EXPECT_GT(keyboardWindow->windowLevel(), window_->windowLevel());
  EXPECT_EQ(tips_->frame(), Rect(0, 0, 768, 1024));
  // The board has the same frame as in the main window, so the tip does not jump when it changes
  // windows.
  EXPECT_EQ(tips_->boardView()->frame(), Rect(304, 432, 160, 160));
  // Above the keys: the panel is the keyboard window's top view.
  EXPECT_EQ(keyboardWindow->subviews().back(), tips_);

  tips_->showFinishTips("完成", 1, false);  // a new tip goes straight to the keyboard window
  pump();
  EXPECT_EQ(tips_->superview(), keyboardWindow);

  keyboard().hide(true);
  advance(pf::ui::kKeyboardAnimationDuration + 0.01);
  pump();
  EXPECT_EQ(tips_->superview(), window_) << "back to the main window when the keyboard goes";
}

TEST_F(TipsTest, ModalTipSwallowsTapsAndNonModalLetsThemThrough) {
  auto button = std::make_shared<pf::ui::Button>(Rect(300, 600, 160, 60));
  window_->addSubview(button);
  int taps = 0;
  button->addAction([&](pf::ui::Control&, const pf::ui::Event*) { ++taps; }, pf::ui::kControlEventTouchUpInside);
  pf::ui::TouchInjector touches(window_, clock_);
  // The button's centre, at y = 630, is below the board, which ends at 592. A swallowed tap is
  // therefore stopped by the panel around the board.
  const Point onButton{380, 630};

  struct Case {
    const char* name;
    bool modal;
    int tapsAfter;
  };
  const Case cases[] = {{"non-modal", false, 1}, {"modal", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the count afresh, since the tap after the hide in the previous round was counted too.
    taps = 0;
    tips_->showTips("请稍候", c.modal);
    pump();
    touches.tap(onButton);
    EXPECT_EQ(taps, c.tapsAfter);
    tips_->hide();
    pump();
    touches.tap(onButton);
    // The second tap adds exactly one: 2 in total for the non-modal tip, 1 for the modal one.
    EXPECT_EQ(taps, c.tapsAfter + 1) << "taps arrive again once the tip is gone";
  }
}

TEST_F(TipsTest, RotationKeepsTheBoardCentredAndUpright) {
  tips_->showFailedTips("网络不给力", 5, false);
  pump();
  struct Case {
    int orientation;
    Rect panel;
    Rect board;
  };
  // In landscape the window is 1024 x 768, so the centred board moves to (1024 - 160) / 2 = 432
  // and (768 - 160) / 2 = 304.
  const Case cases[] = {{pf::ui::kOrientationLandscapeRight, Rect(0, 0, 1024, 768), Rect(432, 304, 160, 160)},
                        {pf::ui::kOrientationPortraitUpsideDown, Rect(0, 0, 768, 1024), Rect(304, 432, 160, 160)},
                        {pf::ui::kOrientationLandscapeLeft, Rect(0, 0, 1024, 768), Rect(432, 304, 160, 160)},
                        {pf::ui::kOrientationPortrait, Rect(0, 0, 768, 1024), Rect(304, 432, 160, 160)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    pf::ui::Application::sharedApplication().setStatusBarOrientation(c.orientation);
    // There is no pump after the orientation change, so the panel has to be laid out again within
    // that call.
    EXPECT_EQ(tips_->frame(), c.panel);
    EXPECT_EQ(tips_->boardView()->frame(), c.board);
    // The panel is laid out anew for the turned window and not rotated itself. A transform left on
    // the board would tilt the text.
    EXPECT_EQ(tips_->boardView()->transform(), pf::gfx::AffineTransform::identity());
    EXPECT_EQ(window_->frame().size, c.panel.size) << "the panel covers the turned window";
  }
}

bool near(Color c, int r, int g, int b, int tolerance = 40) {
  // Takes the wanted colour in levels of 0 to 255 while the colour's channels run from 0 to 1.
  // Alpha is ignored, as the checks are on finished screen pixels.
  return std::abs(c.r * 255 - r) <= tolerance && std::abs(c.g * 255 - g) <= tolerance &&
         std::abs(c.b * 255 - b) <= tolerance;
}

TEST_F(TipsTest, RendersBusyAndFinishedPanels) {
  // Busy: dark translucent board with white spokes over the white screen.
  tips_->showTips("正在加载", false);
  pump();
  // Besides the check, the picture is written to the working directory, where it can be looked at.
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, "tips_busy.png"), pf::ui::kRenderOK);
  auto busy = pf::ui::Renderer::renderView(*window_);
  ASSERT_NE(busy, nullptr);
  const Rect board = tips_->boardView()->frame();
  // Black at half strength over white gives about 128 in each channel. A point 8 in from the left
  // edge keeps clear of the indicator, which starts at 61.
  EXPECT_TRUE(near(busy->pixelColor(int(board.origin.x + 8), int(board.midY())), 128, 128, 128))
      << "half-black board over white";
  EXPECT_TRUE(near(busy->pixelColor(int(board.origin.x + 1), int(board.origin.y + 1)), 255, 255, 255))
      << "rounded corner leaves the screen showing";
  EXPECT_TRUE(near(busy->pixelColor(int(board.origin.x) - 5, int(board.midY())), 255, 255, 255));
  // Passing no view converts to window coordinates, which serve directly as pixel positions in the
  // rendered picture.
  const Rect spokes = tips_->activityView()->convertRectToView(tips_->activityView()->bounds(), nullptr);
  // Counts near-white pixels, down to level 205, because the spokes' edges blend with the grey
  // board. The limit of 20 asks for visible spokes, not an exact shape.
  int bright = 0;
  for (int y = int(spokes.minY()); y < int(spokes.maxY()); ++y)
    for (int x = int(spokes.minX()); x < int(spokes.maxX()); ++x)
      if (near(busy->pixelColor(x, y), 255, 255, 255, 50)) ++bright;
  EXPECT_GT(bright, 20) << "the indicator's white spokes show";
  int textInk = 0;
  const Rect label = tips_->labelInfo()->convertRectToView(tips_->labelInfo()->bounds(), nullptr);
  for (int y = int(label.minY()); y < int(label.maxY()); ++y)
    for (int x = int(label.minX()); x < int(label.maxX()); ++x)
      if (near(busy->pixelColor(x, y), 255, 255, 255, 50)) ++textInk;
  EXPECT_GT(textInk, 10) << "white text on the board";

  // Finished: the green success icon replaces the spokes.
  tips_->showFinishTips("加载完成", 1, false);
  pump();
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, "tips_finished.png"), pf::ui::kRenderOK);
  auto finished = pf::ui::Renderer::renderView(*window_);
  ASSERT_NE(finished, nullptr);
  // Converted again for the icon, since the layout of a result tip differs from that of a busy
  // one.
  const Rect icon = tips_->imageView()->convertRectToView(tips_->imageView()->bounds(), nullptr);
  const Color mid = finished->pixelColor(int(icon.midX()) + 8, int(icon.midY()) + 8);
  // Asks for green to lead red by 0.2, about 51 levels, so the test does not depend on the icon's
  // exact shade. White, grey and black all fail it.
  EXPECT_GT(mid.g, mid.r + 0.2) << "green disc of the success icon";
}

}  // namespace

// A finished or failed tip counts as up from the moment it is asked for (its
// main-thread step may still be pending) until a later show or hide, or its
// own time, takes it down; a busy tip never counts.
TEST_F(TipsTest, ShowsResultFromTheAskUntilItGoes) {
  EXPECT_FALSE(tips_->showsResult()) << "nothing asked yet";
  tips_->showFailedTips("保存失败", 1, false);
  // No pump has run yet: the state is set by the call itself, so code that asks right after a show
  // gets the right answer.
  EXPECT_TRUE(tips_->showsResult()) << "asked, not yet drawn";
  pump();
  advance(0.99);
  pump();
  EXPECT_TRUE(tips_->showsResult());
  advance(0.02);
  pump();
  EXPECT_FALSE(tips_->showsResult()) << "its second is over";

  tips_->showFinishTips("删除成功", 1, false);
  // Both calls are still waiting for the main thread, so the last request decides and not what is
  // on screen.
  tips_->showTips("请稍候", false);
  EXPECT_FALSE(tips_->showsResult()) << "a busy tip followed it";
  pump();
  EXPECT_FALSE(tips_->showsResult());

  tips_->showTips("请稍候", false);
  tips_->showFailedTips("删除失败", 2, false);
  pump();
  EXPECT_TRUE(tips_->showsResult()) << "a result after a busy tip";
  tips_->hide();
  // The hide counts from its call as well; the panel may still be visible until the next pump.
  EXPECT_FALSE(tips_->showsResult()) << "hidden";

  std::thread worker([this] { tips_->showFailedTips("发送失败", 2, true); });
  worker.join();
  // Joining the worker is enough, as the state must be readable from here before the main thread
  // has drawn the tip.
  EXPECT_TRUE(tips_->showsResult()) << "asked from a worker";
}

TEST_F(TipsTest, ALoadFailureLeavesAResultUpAndTakesDownABusyTip) {
  // A write that was not kept is up: a list failing behind it leaves it.
  tips_->showFailedTips("存储空间已满，声音设置未能保存", 2, false);
  pump();
  // A load failure asks first whether a result is up and gives way to it. A plain failed tip would
  // replace the text, as NewerTipCancelsTheOlderOnesHide shows.
  tips_->showLoadFailedTips("数据加载失败");
  pump();
  EXPECT_EQ(tips_->labelInfo()->text(), "存储空间已满，声音设置未能保存");
  advance(2.01);
  pump();
  EXPECT_FALSE(tips_->isShown()) << "the result's own time, not the failure's";

  // Once it went, a failure is said.
  tips_->showLoadFailedTips("数据加载失败");
  pump();
  EXPECT_TRUE(tips_->isShown());
  EXPECT_EQ(tips_->labelInfo()->text(), "数据加载失败");
  // This tip takes no duration from its caller and is gone after 1 s.
  advance(1.01);
  pump();
  EXPECT_FALSE(tips_->isShown());

  // A busy tip gives way to it.
  tips_->showTips("正在加载…", false);
  pump();
  tips_->showLoadFailedTips("网络错误，请重试");
  pump();
  EXPECT_EQ(tips_->labelInfo()->text(), "网络错误，请重试");
  // Once shown, a load failure is a result itself, so a second one would leave it standing in
  // turn.
  EXPECT_TRUE(tips_->showsResult());
}

namespace {

// A result shown while an alert comes up (the login's "not kept" and the
// update's 升级提示 at one start): its time runs out under the alert, unread,
// so it stays until the alert is answered and then for its whole time. A
// busy tip goes at its time as before.
TEST_F(TipsTest, AResultWhoseTimeRunsOutUnderAnAlertStaysItsWholeTimeOnceTheAlertIsAnswered) {
  struct Case {
    const char* name;
    int kind;  // 0 busy with duration, 1 finished, 2 failed
    bool waits;
  };
  for (const Case& c : {Case{"failed", 2, true}, Case{"finished", 1, true}, Case{"busy", 0, false}}) {
    SCOPED_TRACE(c.name);
    // This busy tip has a duration of its own, so it differs from the results in kind alone, not
    // in time.
    if (c.kind == 0) tips_->showTips("稍候", 3.0, false);
    if (c.kind == 1) tips_->showFinishTips("已保存", 3.0, false);
    if (c.kind == 2) tips_->showFailedTips("登录信息未能保存", 3.0, false);
    pump();
    auto alert = std::make_shared<pf::ui::AlertView>("升级提示", "发现新版本，是否查看？",
                                                     std::weak_ptr<pf::ui::AlertViewDelegate>(), "取消",
                                                     std::vector<std::string>{"查看"});
    alert->show();
    pump();
    ASSERT_TRUE(alert->isVisible());
    // Far past the 3 s of the tip: a result must still be there, a busy tip must have gone under
    // the alert.
    advance(10);
    pump();
    EXPECT_EQ(tips_->isShown(), c.waits);
    ASSERT_TRUE(alert->pressButtonAtIndex(alert->cancelButtonIndex()));
    pump();
    // The 3 s start again when the alert is answered: a result is still up after 2.9 s and gone
    // after 3.4 s. The busy tip must not come back in that time.
    advance(2.9);
    pump();
    EXPECT_EQ(tips_->isShown(), c.waits);
    advance(0.5);
    pump();
    EXPECT_FALSE(tips_->isShown());
  }
}

}  // namespace
