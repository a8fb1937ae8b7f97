/*
 * Shows a face keyboard at the bottom of the screen, slides it in and out, and tells listeners by
 * notification. Loading the view sets its frame first, then builds the board inside it, so the
 * board's size and the posted height both follow from that frame. A rotation is split over two
 * callbacks: the first resizes, rebuilds the board and posts the hide notice, the second posts the
 * show notice with the new height.
 */
#include "compose/NRFaceKeyBoardController.h"

#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "compose/NRFaceKeyBoard.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"

using pf::gfx::Rect;

void NRFaceKeyBoardController::registerWithPageFactory() {
  // The request is ignored and a new controller is made on each call, so no page or hiding state
  // carries over from an earlier keyboard.
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::FaceKeyBoard), [](const NRScreenRequest&) {
    return std::static_pointer_cast<pf::ui::ViewController>(std::make_shared<NRFaceKeyBoardController>());
  });
}

NRFaceKeyBoardController::NRFaceKeyBoardController() = default;
NRFaceKeyBoardController::~NRFaceKeyBoardController() = default;

Rect NRFaceKeyBoardController::viewFrameAtOrientation(int orientation) {
  // Bounds are asked for in portrait whatever the current orientation, so landscape below swaps
  // the sides: on 768 x 1024 the keyboard is 1024 wide and its top is at 768 - kLandscapeHeight -
  // 20.
  const auto screen = pf::ui::Application::screenBounds(1).size;  // the portrait screen: 768 x 1024
  const double w = screen.width, h = screen.height;
  if (orientation == 1 || orientation == 2) return Rect(0, h - kPortraitHeight - 20, w, kPortraitHeight);
  return Rect(0, w - kLandscapeHeight - 20, h, kLandscapeHeight);
}

void NRFaceKeyBoardController::postShow() {
  pf::core::Dictionary info;
  // The height is read from the live frame, so the frame must be set for the current orientation
  // before this runs.
  info[kUserInfoFaceKeyBoardHeight] = pf::core::Value(view()->frame().size.height);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationFaceKeyBoardWillShow, pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
}

void NRFaceKeyBoardController::viewDidLoad() {
  isHidingKeyBoard_ = false;
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  view()->setFrame(viewFrameAtOrientation(orientation));
  const Rect bounds = view()->bounds();
  // The board starts one full height below its place, just outside the view's bounds, and the
  // animation brings it back to them.
  faceKeyBoard_ = NRFaceKeyBoard::initWithFrame(bounds.offsetBy(0, bounds.size.height), orientation);
  view()->addSubview(faceKeyBoard_);
  // The animation block holds the board weakly, so it neither keeps a replaced board alive nor
  // touches one that is gone.
  std::weak_ptr<NRFaceKeyBoard> board = faceKeyBoard_;
  pf::ui::View::animateWithDuration(kSlide, [board, bounds] {
    if (auto b = board.lock()) b->setFrame(bounds);
  });
  postShow();
}

void NRFaceKeyBoardController::hideFaceKeyBoardAnimation() {
  isHidingKeyBoard_ = true;
  std::weak_ptr<pf::ui::View> v = view();
  pf::ui::View::animateWithDuration(kSlide, [v] {
    // Moves the whole view, not just the board, down by its own height. The view is not removed
    // here.
    if (auto view = v.lock()) view->setFrame(view->frame().offsetBy(0, view->frame().size.height));
  });
  pf::core::NotificationCenter::defaultCenter().post(kNotificationFaceKeyBoardWillHide);
}

void NRFaceKeyBoardController::willRotateToInterfaceOrientation(int orientation, double) {
  view()->setFrame(viewFrameAtOrientation(orientation));
  if (faceKeyBoard_) {
    // The board takes its orientation only when it is built, so it is replaced on rotation. The
    // page number is read from the old board first, or the user would lose their place.
    const std::int32_t page = faceKeyBoard_->getPageNumber();
    faceKeyBoard_->removeFromSuperview();
    faceKeyBoard_ = NRFaceKeyBoard::initWithFrame(view()->bounds(), orientation);
    faceKeyBoard_->setPageNumber(page);
    view()->addSubview(faceKeyBoard_);
  }
  pf::core::NotificationCenter::defaultCenter().post(kNotificationFaceKeyBoardWillHide);
}

void NRFaceKeyBoardController::didRotateFromInterfaceOrientation(int) { postShow(); }
