// The emoticon keyboard: taps over a grid of points on all three pages, a
// face lifted and dropped, moves before the press time, the page across a
// rotation, and its controller's frames and notifications. GIF playback of
// the faces through the picture library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "ComposeTestSupport.h"
#include "app_shell/JoloPageControl.h"
#include "app_shell/YLScrollView.h"
#include "compose/NRFaceKeyBoard.h"
#include "compose/NRFaceKeyBoardController.h"
#include "compose/NRFaceTable.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "pictures/JoloGifDecodeManager.h"
#include "../support/run_loop_wait.h"

namespace {

// The fixture listens for the keyboard's four notifications and keeps each as a Posted entry; the
// tests make touches on a real window and compare that list with what the gesture should have
// caused. A test that touches the board calls makeBoard first, because at(), touches_ and the
// sender check rest on board_. Press and slide times pass through advance(), while GIF decoding
// runs on its own thread and is waited for with spinUntil. The list grows until a test clears it,
// so each count covers what came since the last clear.
struct Posted {
  std::string name;
  // Holds the keyboard's height instead when the notification carries one, and stays -1 when it
  // carries neither.
  long faceId;
  std::string text;
};

class FaceKeyboardTest : public compose_test::ClockTest {
 protected:
  void SetUp() override {
    ClockTest::SetUp();
    pf::ui::Application::resetShared();
    pf::ui::Application::sharedApplication().setStatusBarOrientation(1);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(1));
    window_->makeKeyAndVisible();
    auto& center = pf::core::NotificationCenter::defaultCenter();
    for (const char* name : {kFaceChoosedNotification, kFaceDragedNotification, kNotificationFaceKeyBoardWillShow,
                             kNotificationFaceKeyBoardWillHide}) {
      // All four observers are registered under the fixture's address, so the single
      // removeObserver in TearDown drops them together. The handler captures the fixture and must
      // not outlive it.
      center.addObserver(static_cast<const void*>(this), name, [this](const pf::core::Notification& n) {
        Posted p{n.name, -1, {}};
        if (const auto* info = n.userInfo.dictionary()) {
          if (auto it = info->find(kFaceIdKey); it != info->end()) p.faceId = long(it->second.toInt64());
          if (auto it = info->find(kReplaceTextKey); it != info->end() && it->second.string()) p.text = *it->second.string();
          // The height shares the faceId field; the controller test reads 264 and 351 from there.
          if (auto it = info->find(kUserInfoFaceKeyBoardHeight); it != info->end()) p.faceId = long(it->second.toDouble());
        }
        // A face notification must name the board as its sender. The show and hide notifications
        // are not held to this.
        if (n.name == kFaceChoosedNotification || n.name == kFaceDragedNotification) {
          EXPECT_EQ(n.object.object() ? n.object.object()->get() : nullptr, static_cast<pf::core::Object*>(board_.get()));
        }
        posted_.push_back(p);
      });
    }
  }
  void TearDown() override {
    // A decode may still be running when a test ends, so the queue is emptied before the views are
    // let go.
    EXPECT_TRUE(nrtest::spinUntil([] { return JoloGifDecodeManager::waitingCount() == 0; }));
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    touches_.reset();
    board_.reset();
    window_.reset();
    // Work due within the next second runs here, while the shared application still exists.
    advance(1);
    pf::ui::Application::resetShared();
    ClockTest::TearDown();
  }
  // The injector shares the test's clock, so a finger held down ages exactly by what advance()
  // adds.
  void makeBoard(pf::gfx::Rect frame, int orientation) {
    board_ = NRFaceKeyBoard::initWithFrame(frame, orientation);
    window_->addSubview(board_);
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
    pf::core::RunLoop::current()->runFor(0);
  }
  // Turns a point of the board into the window point the injector needs: with the board's top at
  // 740, (40, 30) becomes (40, 770).
  pf::gfx::Point at(double x, double y) const { return board_->convertPointToView({x, y}, nullptr); }

  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRFaceKeyBoard> board_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
  std::vector<Posted> posted_;
};

TEST_F(FaceKeyboardTest, TapsOverAGridOnAllThreePages) {
  makeBoard({0, 740, 768, 264}, 1);
  const double w = 768, h = 264;
  for (int page = 0; page < 3; ++page) {
    board_->setPageNumber(page);
    EXPECT_EQ(board_->getPageNumber(), page);
    // Pages lie side by side, so page 2 starts at 2 * 768 = 1536.
    EXPECT_EQ(board_->scrollView1()->contentOffset().x, page * w);
    // Cell centres (and points near cell edges) across the whole board.
    for (double y : {4.0, 10.0, 33.0, 65.0, 99.0, 160.0, 230.0, 243.0, 250.0}) {
      // The lists mix inner points with edge points: y of 4 and 250 and x of 762 fall outside the
      // area that takes taps, while 757 is still inside it.
      for (double x : {2.0, 42.0, 85.0, 300.0, 500.0, 757.0, 762.0}) {
        posted_.clear();
        touches_->tap(at(x, y));
        advance(0.5);
        // Nine columns by four rows. For (300, 99): 300 * 9 / 768 = 3.5 gives column 3, 99 * 4 /
        // 264 = 1.5 gives row 1, and on page 1 the id is 9 + 3 + 36 = 48.
        const int column = int(x * 9 / w), row = int(y * 4 / h);
        const int id = row * 9 + column + page * 36;
        // A tap counts from 5 points below the top to 20 above the bottom, and not in the last 8
        // points on the right. The left edge has no such margin, so x = 2 counts. Ids end at 104.
        const bool expected = y >= 5 && y <= 244 && x <= w - 8 && id <= 104;
        SCOPED_TRACE(std::to_string(page) + " " + std::to_string(x) + "," + std::to_string(y));
        if (!expected) {
          EXPECT_TRUE(posted_.empty());
          continue;
        }
        ASSERT_EQ(posted_.size(), 1u);
        EXPECT_EQ(posted_[0].name, kFaceChoosedNotification);
        EXPECT_EQ(posted_[0].faceId, id);
        EXPECT_EQ(posted_[0].text, NRFaceTable::replaceText(id));
      }
    }
  }
  // The named faces and the three empty cells of the last page.
  board_->setPageNumber(0);
  posted_.clear();
  touches_->tap(at(40, 30));
  // No time passes between the first tap and this page change, yet the first entry must still be
  // the face of page 0.
  board_->setPageNumber(1);
  touches_->tap(at(40, 30));
  advance(0.5);
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[0].text, "/微笑");
  EXPECT_EQ(posted_[1].faceId, 36);
  EXPECT_EQ(posted_[1].text, "/衰");
  board_->setPageNumber(2);
  posted_.clear();
  // Column 6 gives x = 512 + 20 and y = 198 + 20, which is row 3, so the ids are 27 + 6 + 72 =
  // 105, then 106 and 107, all past the last face.
  for (int column : {6, 7, 8}) touches_->tap(at(column * w / 9 + 20, 3 * h / 4 + 20));
  advance(0.5);
  EXPECT_TRUE(posted_.empty());
}

TEST_F(FaceKeyboardTest, EveryRowOfThePagePicturesDrawsItsFacesAtOneSize) {
  // The faces' vertical extent in the first column of each row: the same for
  // the four rows, inside the row a tap maps to, and clear of the dot strip.
  for (const char* name : {"iPadJolo_Face_Page1.png", "iPadJolo_Face_Page2.png", "iPadJolo_Face_Page1_L.png"}) {
    SCOPED_TRACE(name);
    auto page = pf::gfx::decodeImageFile(pf::core::Bundle::mainBundle()->bundlePath() + "/images/" + name);
    ASSERT_TRUE(page);
    const int w = page->pixelWidth(), h = page->pixelHeight();
    const double cw = w / 9.0, ch = h / 4.0;
    std::vector<int> heights;
    for (int row = 0; row < 4; ++row) {
      int top = -1, bottom = -1;
      // The scan stays a little inside the cell on each side, so that lines on its border are not
      // measured as part of a face.
      for (int y = int(std::ceil(row * ch)) + 2; y < int((row + 1) * ch) - 1; ++y) {
        for (int x = 2; x < int(cw) - 2; ++x) {
          // Away from the keyboard's ground by more than its grid lines are.
          const auto c = page->pixelColor(x, y);
          // The channel that differs most decides: a red of 0.70 is 0.22 away and counts as face,
          // a red of 0.80 is only 0.12 away and does not.
          const double off = std::max({std::abs(c.r - 0.921875), std::abs(c.g - 0.9453125), std::abs(c.b - 0.96484375)});
          if (off < 0.15) continue;
          // Rows are scanned downwards, so the first hit fixes the top and the last one overwrites
          // the bottom. A top still at -1 means the cell showed no face.
          if (top < 0) top = y;
          bottom = y;
        }
      }
      ASSERT_GE(top, 0) << "row " << row;
      heights.push_back(bottom - top + 1);
      EXPECT_GE(top, row * ch);
      // The last row must also leave the bottom 18 pixels free, where the dots are.
      EXPECT_LT(bottom, row == 3 ? h - 18 : (row + 1) * ch);
    }
    for (int row = 1; row < 4; ++row) EXPECT_NEAR(heights[row], heights[0], 1) << "row " << row;
  }
}

TEST_F(FaceKeyboardTest, LiftedFaceDroppedAboveOrInsideOrMovedEarly) {
  makeBoard({0, 740, 768, 264}, 1);
  const pf::gfx::Point face = at(130, 40);  // face 1
  // Held for the press time: the preview shows the face's animation.
  int id = touches_->down(face);
  // Must be at least the press time. The early move further down comes after 0.05, so the press
  // time has to lie between the two values.
  advance(0.15);
  // Already true before the decode is waited for, so it tells that loading was accepted and not
  // that frames are there.
  EXPECT_TRUE(board_->isLoadFlashSucc());
  // The emoticon decodes on its own thread; its animation starts when it ends.
  ASSERT_TRUE(nrtest::spinUntil([] { return JoloGifDecodeManager::waitingCount() == 0; }));
  EXPECT_FALSE(board_->dragedPanel()->isHidden());
  EXPECT_TRUE(board_->scrollView1()->isFace());
  // With scrolling left on, the drag that carries the face could turn the page instead.
  EXPECT_FALSE(board_->scrollView1()->isScrollEnabled());
  EXPECT_GT(board_->dragedFace()->animationImages().size(), 1u);
  // Dragged above the keyboard and dropped.
  touches_->move(id, at(200, -30));
  // The panel's centre keeps 12 points right of the finger and 45 above it: (200 + 12, -30 - 45).
  EXPECT_NEAR(board_->dragedPanel()->center().x, 212, 1e-9);
  EXPECT_NEAR(board_->dragedPanel()->center().y, -75, 1e-9);
  touches_->up(id);
  // Read without advancing the clock, so the drop has to post from within up().
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].name, kFaceDragedNotification);
  EXPECT_EQ(posted_[0].faceId, 1);
  EXPECT_EQ(posted_[0].text, "/撇嘴");
  advance(0.31);
  EXPECT_TRUE(board_->dragedPanel()->isHidden());
  // The hidden panel does not stay at the drop point; it ends at (419, -177), with the same offset
  // of 12 and 45 from (407, -132).
  EXPECT_EQ(board_->dragedPanel()->center(), pf::gfx::Point(407 + 12, -132 - 45));

  // Lifted and dropped inside the keyboard: nothing.
  posted_.clear();
  id = touches_->down(face);
  advance(0.15);
  touches_->move(id, at(300, 100));
  touches_->up(id);
  advance(0.31);
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(board_->dragedPanel()->isHidden());

  // Lifted and released without a move: chosen like a tap.
  id = touches_->down(face);
  advance(0.15);
  touches_->up(id);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].name, kFaceChoosedNotification);
  EXPECT_EQ(posted_[0].faceId, 1);

  // Moved before the press time: neither lifted nor chosen.
  posted_.clear();
  id = touches_->down(face);
  advance(0.05);
  // The new point is still in the cell of face 1 (135 * 9 / 768 = 1.6), so it is the movement that
  // cancels, not a change of cell.
  touches_->move(id, at(135, 42));
  // The finger has now been down for 0.25, well past the press time, which shows that the early
  // move ended the press and did not just delay it.
  advance(0.2);
  EXPECT_TRUE(board_->dragedPanel()->isHidden());
  touches_->up(id);
  advance(0.5);
  EXPECT_TRUE(posted_.empty());
}

TEST_F(FaceKeyboardTest, GridArithmeticAndGifPlayback) {
  makeBoard({0, 397, 1024, 351}, 3);
  EXPECT_EQ(board_->boardWdith(), 1024);
  EXPECT_EQ(board_->scrollView1()->contentSize(), pf::gfx::Size(3 * 1024, 351));
  EXPECT_EQ(board_->faceIdFromTouchPoint({0, 0}), 0);
  // 1023.9 * 9 / 1024 gives column 8 and 350 * 4 / 351 gives row 3, so 27 + 8 = 35. The point lies
  // in the margin where a tap is ignored: this method only does the arithmetic.
  EXPECT_EQ(board_->faceIdFromTouchPoint({1023.9, 350}), 35);
  board_->setPageNumber(2);
  // 35 + 72 = 107, an id without a face, so a caller has to check the range itself.
  EXPECT_EQ(board_->faceIdFromTouchPoint({1023.9, 350}), 107);
  auto view = std::make_shared<pf::ui::ImageView>(pf::gfx::Rect(0, 0, 48, 48));
  window_->addSubview(view);
  board_->loadGifView(view, 104);
  EXPECT_TRUE(board_->isLoadFlashSucc());
  ASSERT_TRUE(nrtest::spinUntil([&] { return view->isAnimating(); }));
  // The flag follows the latest call: the success for 104 is replaced by a failure for the first
  // id past the end, and a null view fails too.
  board_->loadGifView(view, 105);
  EXPECT_FALSE(board_->isLoadFlashSucc());
  board_->loadGifView(nullptr, 3);
  EXPECT_FALSE(board_->isLoadFlashSucc());
  // A finished decode of the same file is reused; a file that is not a GIF is refused.
  JoloGifDecodeManager::clearCache();
  const std::string gif = pf::core::Bundle::mainBundle()->bundlePath() + "/Face_gif/f000.gif";
  auto a = std::make_shared<pf::ui::ImageView>(pf::gfx::Rect(0, 0, 48, 48));
  auto b = std::make_shared<pf::ui::ImageView>(pf::gfx::Rect(0, 0, 48, 48));
  window_->addSubview(a);
  // The first load uses a file URL and the second a bare path; both must lead to the same cache
  // entry.
  EXPECT_TRUE(JoloGifDecodeManager::loadAnimationGifForView(a, "file://" + gif));
  ASSERT_TRUE(nrtest::spinUntil([] { return JoloGifDecodeManager::waitingCount() == 0; }));
  EXPECT_TRUE(JoloGifDecodeManager::loadAnimationGifForView(b, gif));
  EXPECT_EQ(JoloGifDecodeManager::cachedCount(), 1u);
  // Nothing was queued for the second view: it got its frames straight from the finished decode.
  EXPECT_EQ(JoloGifDecodeManager::waitingCount(), 0u);
  EXPECT_EQ(a->animationImages(), b->animationImages());
  EXPECT_FALSE(JoloGifDecodeManager::loadAnimationGifForView(a, "http://example.com/f.gif"));
  EXPECT_FALSE(JoloGifDecodeManager::loadAnimationGifForView(a, pf::core::Bundle::mainBundle()->bundlePath() + "/Info.plist"));
  ASSERT_TRUE(nrtest::spinUntil([] { return JoloGifDecodeManager::waitingCount() == 0; }));
}

TEST_F(FaceKeyboardTest, ControllerFramesNotificationsAndRotation) {
  EXPECT_EQ(NRFaceKeyBoardController::viewFrameAtOrientation(1), pf::gfx::Rect(0, 740, 768, 264));
  EXPECT_EQ(NRFaceKeyBoardController::viewFrameAtOrientation(3), pf::gfx::Rect(0, 397, 1024, 351));
  auto controller = std::make_shared<NRFaceKeyBoardController>();
  window_->addSubview(controller->view());
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].name, kNotificationFaceKeyBoardWillShow);
  EXPECT_EQ(posted_[0].faceId, 264);
  auto board = controller->faceKeyBoard();
  EXPECT_EQ(board->frame(), pf::gfx::Rect(0, 0, 768, 264));
  // The frame holds the final place at once, while the presentation frame starts one board height
  // lower and needs the 0.21 below to catch up.
  EXPECT_EQ(board->presentationFrame().origin.y, 264);  // slides in from below
  advance(0.21);
  EXPECT_EQ(board->presentationFrame().origin.y, 0);
  // Set before the rotation, since the new board and its page control must both take this page
  // over.
  board->setPageNumber(2);
  posted_.clear();
  // Both calls together make one rotation. It posts a hide and then a show with the new height,
  // yet isHidingKeyBoard() stays false because the keyboard is not being dismissed.
  controller->willRotateToInterfaceOrientation(3, 0.3);
  controller->didRotateFromInterfaceOrientation(1);
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[0].name, kNotificationFaceKeyBoardWillHide);
  EXPECT_EQ(posted_[1].name, kNotificationFaceKeyBoardWillShow);
  EXPECT_EQ(posted_[1].faceId, 351);
  // Rotation replaces the board instead of resizing it, so a pointer taken earlier refers to the
  // old one.
  EXPECT_NE(controller->faceKeyBoard(), board);
  EXPECT_EQ(controller->faceKeyBoard()->getPageNumber(), 2);
  EXPECT_EQ(controller->faceKeyBoard()->pageControl()->currentPage(), 2);
  EXPECT_EQ(controller->view()->frame(), pf::gfx::Rect(0, 397, 1024, 351));
  EXPECT_FALSE(controller->isHidingKeyBoard());
  posted_.clear();
  controller->hideFaceKeyBoardAnimation();
  // The flag and the notification come at the start of the slide; only after 0.21 has the view
  // moved down by its own height, to 748.
  EXPECT_TRUE(controller->isHidingKeyBoard());
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].name, kNotificationFaceKeyBoardWillHide);
  advance(0.21);
  EXPECT_EQ(controller->view()->presentationFrame().origin.y, 397 + 351);
  controller->view()->removeFromSuperview();
}

}  // namespace
