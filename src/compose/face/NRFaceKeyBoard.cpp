/*
 * Shows pages of faces in a paged scroll view with a page control, and announces the user's choice
 * through the notification centre, so it needs no knowledge of the editor. A touch starts a timer
 * and loads the animated face in advance. Lifting the finger early is a tap that chooses the face,
 * while a long press raises a floating panel that can be dragged. Touch handling depends on state
 * kept by the scroll view (whether a face is held, whether the finger has dragged, where the touch
 * began), which is read here at each step. Faces are numbered through all pages, and an id is
 * checked against the face table before it is used.
 */
#include "compose/NRFaceKeyBoard.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "ComposeSupport.h"
#include "app_shell/JoloPageControl.h"
#include "app_shell/YLScrollView.h"
#include "compose/NRFaceTable.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Touch.h"
#include "pictures/JoloGifDecodeManager.h"

using pf::gfx::Point;
using pf::gfx::Rect;

// Construction takes two steps because build() calls shared_from_this(), which works only once a
// shared_ptr owns the board.
std::shared_ptr<NRFaceKeyBoard> NRFaceKeyBoard::initWithFrame(const Rect& frame, int interfaceOrientation) {
  auto board = std::make_shared<NRFaceKeyBoard>(frame);
  board->build(interfaceOrientation);
  return board;
}

NRFaceKeyBoard::NRFaceKeyBoard(const Rect& frame) : pf::ui::View(frame) {}

NRFaceKeyBoard::~NRFaceKeyBoard() {
  if (timer_) timer_->invalidate();
}

// The width is stored first, since the page layout depends on it. The drag panel is added last so
// that it is drawn above the pages and the page control, and it stays hidden until a long press.
void NRFaceKeyBoard::build(int interfaceOrientation) {
  boardWdith_ = frame().size.width;
  const double h = bounds().size.height;
  scrollView_ = YLScrollView::initWithFrame(bounds());
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setCanCancelContentTouches(false);
  scrollView_->setUserInteractionEnabled(true);
  scrollView_->setMultipleTouchEnabled(false);
  scrollView_->setDelegate(std::static_pointer_cast<NRFaceKeyBoard>(shared_from_this()));
  addSubview(scrollView_);
  resetFaceboardImage(interfaceOrientation);

  pageControl_ = JoloPageControl::initWithFrame(Rect(0, h - 18, boardWdith_, 18));
  pageControl_->setNumberOfPages(kPages);
  pageControl_->setCurrentPage(0);
  pageControl_->setNormalImage(compose::image("chat_smile_page_nor.png"));
  pageControl_->setHighLightImage(compose::image("chat_smile_page_sel.png"));
  pageControl_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleTopMargin);
  std::weak_ptr<NRFaceKeyBoard> weak = std::static_pointer_cast<NRFaceKeyBoard>(shared_from_this());
  pageControl_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto s = weak.lock()) s->pageControlDidChange();
      },
      pf::ui::kControlEventValueChanged);
  addSubview(pageControl_);

  dragedPanel_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, kPanelSide, kPanelSide));
  dragedPanel_->setImage(compose::image("Jolo_Sentface_Back.png"));
  dragedFace_ = std::make_shared<pf::ui::ImageView>(Rect(56, 48, 48, 48));
  dragedPanel_->addSubview(dragedFace_);
  dragedPanel_->setHidden(true);
  addSubview(dragedPanel_);
  dragedFaceId_ = -1;

  setBackgroundColor(pf::gfx::Color::rgba(0.921875, 0.9453125, 0.96484375, 1));
  layoutScrollImages();
}

// Adds one picture per page, all at the same place, for layoutScrollImages to spread out. The tags
// start at 1 so that the pages can be told from views with the default tag 0. An orientation
// outside 1 to 4 adds no pictures.
void NRFaceKeyBoard::resetFaceboardImage(int orientation) {
  const char* form = nullptr;
  if (orientation == 1 || orientation == 2)
    form = "iPadJolo_Face_Page%d.png";
  else if (orientation == 3 || orientation == 4)
    form = "iPadJolo_Face_Page%d_L.png";
  if (!form) return;
  for (int page = 1; page <= kPages; ++page) {
    char name[64];
    std::snprintf(name, sizeof name, form, page);
    auto view = std::make_shared<pf::ui::ImageView>(Rect(0, 0, scrollView_->frame().size.width, scrollView_->frame().size.height));
    view->setImage(compose::image(name));
    view->setTag(page);
    scrollView_->addSubview(view);
  }
}

// Puts the pages side by side in the order they were added: on a board 768 wide they start at 0,
// 768, 1536 and so on. Subviews that are not tagged image views are passed over, as the scroll
// view may have others.
void NRFaceKeyBoard::layoutScrollImages() {
  double x = 0;
  for (const auto& view : scrollView_->subviews()) {
    if (view->tag() <= 0 || !std::dynamic_pointer_cast<pf::ui::ImageView>(view)) continue;
    const auto size = view->frame().size;
    view->setFrame(Rect(x, 0, size.width, size.height));
    x += boardWdith_;
  }
  scrollView_->setContentSize({kPages * boardWdith_, scrollView_->frame().size.height});
}

std::int32_t NRFaceKeyBoard::getPageNumber() const { return static_cast<std::int32_t>(pageControl_->currentPage()); }

// Sets the page control and the scroll offset together, without animation. On a board 768 wide,
// page 2 gives an offset of 1536. The page is not checked against kPages.
void NRFaceKeyBoard::setPageNumber(std::int32_t page) {
  pageControl_->setCurrentPage(page);
  const Point offset = scrollView_->contentOffset();
  scrollView_->setContentOffset({page * scrollView_->frame().size.width, offset.y}, false);
}

// The point is relative to the visible board, not to the scrolled content, because the page is
// added separately. If the grid were 8 by 3 on an 800 by 300 board, (250, 150) on page 1 would be
// column 2, row 1, and so id 8 + 2 + 24 = 34. The result may lie outside the face table, so
// callers check it.
std::int32_t NRFaceKeyBoard::faceIdFromTouchPoint(Point p) const {
  const auto size = bounds().size;
  const auto column = static_cast<std::int32_t>(p.x * kColumns / size.width);
  const auto row = static_cast<std::int32_t>(p.y * kRows / size.height);
  return row * kColumns + column + getPageNumber() * kColumns * kRows;
}

void NRFaceKeyBoard::loadGifView(const std::shared_ptr<pf::ui::ImageView>& view, std::int32_t faceId) {
  // Cleared first, so every early return leaves it false and faceImageSelected then shows no
  // panel. Face 7 is read from f007.gif.
  isLoadFlashSucc_ = false;
  if (!view || faceId < 0 || faceId >= NRFaceTable::kFaceCount) return;
  char name[32];
  std::snprintf(name, sizeof name, "f%03d.gif", faceId);
  const std::filesystem::path file = std::filesystem::path(pf::core::Bundle::mainBundle()->bundlePath()) / "Face_gif" / name;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return;
  isLoadFlashSucc_ = JoloGifDecodeManager::loadAnimationGifForView(view, "file://" + file.string());
}

// The panel's centre is kept 12 points right of and 45 above the given point, as in touchesBegan
// and touchesMoved, so it lies above the finger. It is hidden when the flight ends.
void NRFaceKeyBoard::animateDragedFaceToPosition(Point p) {
  std::weak_ptr<pf::ui::ImageView> panel = dragedPanel_;
  pf::ui::View::animateWithDuration(
      kFly, 0, pf::ui::kAnimationOptionCurveEaseOut,
      [panel, p] {
        if (auto v = panel.lock()) v->setCenter({p.x + 12, p.y - 45});
      },
      [panel](bool) {
        if (auto v = panel.lock()) v->setHidden(true);
      });
}

// The negative y lies above the board's top edge, so the panel flies out of the board before it is
// hidden.
void NRFaceKeyBoard::animateDragedFaceToChatTable() { animateDragedFaceToPosition({407, -132}); }

void NRFaceKeyBoard::moveDragPanelToCGPoint(Point p) { dragedPanel_->setCenter(p); }

void NRFaceKeyBoard::cancelTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

Point NRFaceKeyBoard::originalPoint() const { return scrollView_->faceOriginalPoint(); }

// Runs when the finger has stayed down for kLongPress. Setting isFace lets touchesMoved drag the
// panel, and scrolling is turned off so that the same movement does not turn the page.
void NRFaceKeyBoard::faceImageSelected() {
  timer_.reset();
  if (!isLoadFlashSucc_) return;
  scrollView_->setIsFace(true);
  scrollView_->setScrollEnabled(false);
  dragedPanel_->setHidden(false);
  // The face pops: 8 points larger on every side, then back.
  std::weak_ptr<pf::ui::ImageView> face = dragedFace_;
  // The resting frame is noted before the pop so that the second step returns to exactly that
  // frame. A 48-point face grows to 64 and shrinks back.
  const Rect rest = dragedFace_->frame();
  pf::ui::View::animateWithDuration(
      0.15,
      [face, rest] {
        if (auto f = face.lock()) f->setFrame(rest.insetBy(-8, -8));
      },
      [face, rest](bool) {
        pf::ui::View::animateWithDuration(0.15, [face, rest] {
          if (auto f = face.lock()) f->setFrame(rest);
        });
      });
}

// The face is loaded now and not when the timer fires, so that isLoadFlashSucc_ is settled by
// then. Each touch gets a new image view in the old one's frame, so a face that fails to load does
// not leave the previous one showing.
void NRFaceKeyBoard::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event&) {
  cancelTimer();
  std::weak_ptr<NRFaceKeyBoard> weak = std::static_pointer_cast<NRFaceKeyBoard>(shared_from_this());
  timer_ = pf::core::Timer::scheduled(kLongPress, false, [weak](pf::core::Timer&) {
    if (auto s = weak.lock()) s->faceImageSelected();
  });
  const Point origin = originalPoint();
  dragedFaceId_ = faceIdFromTouchPoint(origin);
  const Rect faceFrame = dragedFace_->frame();
  dragedFace_->removeFromSuperview();
  dragedFace_ = std::make_shared<pf::ui::ImageView>(faceFrame);
  dragedPanel_->addSubview(dragedFace_);
  loadGifView(dragedFace_, dragedFaceId_);
  dragedPanel_->setCenter({origin.x + 12, origin.y - 45});
}

// Any movement ends the wait for a long press. The panel follows the finger only if the long press
// had already happened.
void NRFaceKeyBoard::touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event&) {
  cancelTimer();
  if (!scrollView_->isFace() || touches.empty()) return;
  const Point p = touches.front()->locationInView(this);
  dragedPanel_->setCenter({p.x + 12, p.y - 45});
}

// The order of the tests decides the outcome. A held and dragged face comes first: released above
// the board it is announced, otherwise it flies back. Next, a finger lifted at or near the top
// edge, or after a drag without a held face, chooses nothing. What remains is a tap, which chooses
// the face under it.
void NRFaceKeyBoard::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  cancelTimer();
  if (touches.empty()) return;
  const Point p = touches.front()->locationInView(this);
  if (scrollView_->isFace() && scrollView_->isDraged()) {
    if (p.y < 0 && dragedFaceId_ >= 0 && dragedFaceId_ < NRFaceTable::kFaceCount) {
      post(kFaceDragedNotification, dragedFaceId_);
      animateDragedFaceToChatTable();
    } else {
      animateDragedFaceToPosition(originalPoint());
    }
    return;
  }
  if (p.y < 5) {
    dragedPanel_->setHidden(true);
    return;
  }
  if (scrollView_->isDraged()) {
    animateDragedFaceToPosition(originalPoint());
    return;
  }
  dragedPanel_->setHidden(true);
  // isOnFace wants the point in the scroll view's coordinates, while the id is worked out from the
  // point on the board.
  if (scrollView_->isOnFace(touches.front()->locationInView(scrollView_.get()))) {
    const std::int32_t id = faceIdFromTouchPoint(p);
    if (id >= 0 && id < NRFaceTable::kFaceCount) post(kFaceChoosedNotification, id);
  }
}

// A touch the system takes away chooses nothing: no notification is posted, and the panel flies
// back and is hidden.
void NRFaceKeyBoard::touchesCancelled(const pf::ui::TouchSet&, const pf::ui::Event&) {
  cancelTimer();
  animateDragedFaceToPosition(originalPoint());
}

// Sends the id together with the text that stands for the face. The id must already be within the
// face table, as both callers make sure, because it is used to look up that text.
void NRFaceKeyBoard::post(const char* name, std::int32_t faceId) {
  pf::core::Dictionary info;
  info[kFaceIdKey] = pf::core::Value(static_cast<std::int64_t>(faceId));
  info[kReplaceTextKey] = pf::core::Value(std::string(NRFaceTable::replaceText(faceId)));
  pf::core::NotificationCenter::defaultCenter().post(name, pf::core::Value(shared_from_this()),
                                                     pf::core::Value(std::move(info)));
}

void NRFaceKeyBoard::scrollViewDidScroll(pf::ui::ScrollView& scrollView) {
  const double width = scrollView.frame().size.width;
  if (width <= 0) return;
  // The page changes when half of the next one is in view. At a width of 768, offset 383 gives
  // floor(-0.001) + 1 = 0 and offset 384 gives 0 + 1 = 1. The check above keeps a zero width out
  // of the division.
  pageControl_->setCurrentPage(static_cast<long>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1);
}

// The other direction of scrollViewDidScroll: a page picked on the control scrolls its whole
// rectangle into view, with animation.
void NRFaceKeyBoard::pageControlDidChange() {
  const auto size = scrollView_->frame().size;
  scrollView_->scrollRectToVisible(Rect(pageControl_->currentPage() * boardWdith_, 0, size.width, size.height), true);
}
