/*
 * Sets up the screen from a background, the left column and a close button, and serves the column
 * as both of its delegates. Tab changes in the column come back here and close what the right side
 * shows. Rotation calls are passed on to the column, and the close button is placed anew. Closing
 * drops the column first and then pops the controller, so later calls have to expect a null
 * column.
 */
#include "microgroups_ui/NRMicroGroupRootViewController.h"

#include "app_shell/UINavigationControllerCustomAnimation.h"
#include "app_shell_ui/NRRightSideView.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

NRMicroGroupRootViewController::NRMicroGroupRootViewController() = default;
NRMicroGroupRootViewController::~NRMicroGroupRootViewController() = default;

void NRMicroGroupRootViewController::viewDidLoad() {
  NRBaseUIViewController::viewDidLoad();
  auto root = view();
  root->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  auto background = std::make_shared<pf::ui::ImageView>(root->bounds());
  background->setImage(pf::gfx::imageNamed("rawWholeImageBkg.png"));
  background->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  // Index 0 keeps the picture behind whatever else the root view holds.
  root->insertSubviewAt(background, 0);

  const auto b = root->bounds();
  // The column stores both delegates as weak pointers, so the controller can own the column
  // without a cycle.
  leftSideView_ = NRMicroGroupLeftSideView::initWithFrame(
      Rect(b.origin.x, b.origin.y, NRMicroGroupLeftSideView::kWidth, b.size.height),
      std::dynamic_pointer_cast<NRContainerViewDelegate>(shared_from_this()));
  leftSideView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  leftSideView_->setLeftSideViewDelegate(std::dynamic_pointer_cast<NRMgLeftSideViewDelegate>(shared_from_this()));
  root->addSubview(leftSideView_);

  closeBtn_ = std::make_shared<pf::ui::Button>(Rect(b.size.width - kCloseSize, 0, kCloseSize, kCloseSize));
  closeBtn_->setTag(kCloseTag);
  // The view takes its new size after the turn is announced: the button keeps
  // to the right edge through that resize too.
  closeBtn_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin);
  closeBtn_->setBackgroundImage(pf::gfx::imageNamed("pelto_pickd_close_default.png"), pf::ui::kControlStateNormal);
  closeBtn_->setBackgroundImage(pf::gfx::imageNamed("pelto_pickd_close_pressed.png"), pf::ui::kControlStateHighlighted);
  // The controller owns the button, so the callback may hold the controller only weakly.
  std::weak_ptr<NRMicroGroupRootViewController> weak =
      std::static_pointer_cast<NRMicroGroupRootViewController>(shared_from_this());
  closeBtn_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        // The locked pointer keeps the controller alive until the handler returns, even if the pop
        // releases the last other owner.
        if (auto c = weak.lock()) c->onBtnCloseClick();
      },
      pf::ui::kControlEventTouchUpInside);
  // Added after the column, so it stays on top wherever the two overlap.
  root->addSubview(closeBtn_);
  rightSideProtocol();
}

// Works from the view's present width and does nothing until viewDidLoad has made the button.
void NRMicroGroupRootViewController::placeCloseButton() {
  if (closeBtn_) closeBtn_->setFrame(Rect(view()->bounds().size.width - kCloseSize, 0, kCloseSize, kCloseSize));
}

void NRMicroGroupRootViewController::viewWillAppear(bool animated) {
  NRBaseUIViewController::viewWillAppear(animated);
  // The view can have another width now than when it was loaded, so the position is worked out
  // again.
  placeCloseButton();
}

void NRMicroGroupRootViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
  NRBaseUIViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  if (leftSideView_) leftSideView_->willAnimateRotationToInterfaceOrientation(orientation);
  // Uses the width known at this moment; the button's flexible left margin covers a resize that
  // comes later.
  placeCloseButton();
}

void NRMicroGroupRootViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
  NRBaseUIViewController::didRotateFromInterfaceOrientation(fromOrientation);
  if (leftSideView_) leftSideView_->didRotateFromInterfaceOrientation(fromOrientation);
}

void NRMicroGroupRootViewController::onBtnCloseClick() {
  // Two references have to go: the superview's here and the controller's own in the reset below.
  // Once no owner is left, the column's destructor removes its notification observers.
  if (leftSideView_) leftSideView_->removeFromSuperview();
  leftSideView_.reset();
  if (auto nav = navigationController()) UINavigationControllerCustomAnimation::popViewControllerCustomAnimated(*nav);
}

void NRMicroGroupRootViewController::closeWebViewIfExist() { iPadWebViewDidClose(); }

// The column calls this after it has swapped the page, despite the tense of the name. What the
// right side shows was opened from the tab just left, so it is closed.
void NRMicroGroupRootViewController::tabPageWillChange() {
  hideMidImageView();
  rightSideProtocol()->rightSideViewClose();
}

void NRMicroGroupRootViewController::OnDisappearSecondPageWhenPortrait() {
  // Goes through rightSideViewShouldClose, unlike a tab change, and leaves the mid image view
  // alone.
  rightSideProtocol()->rightSideViewShouldClose();
}
