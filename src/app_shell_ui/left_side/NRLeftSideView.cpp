#include "app_shell_ui/NRLeftSideView.h"

#include "app_shell/NRContainerView.h"
#include "app_shell_ui/NRPageFactory.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"

using pf::gfx::Rect;

NRLeftSideViewDelegate::~NRLeftSideViewDelegate() = default;

namespace {
constexpr const char* kShadeLeft = "timeline_Shade_left.png";
constexpr const char* kShadeRight = "timeline_Shade_right.png";
int statusBarOrientation() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }
double heightFor(int orientation) { return pf::ui::isPortrait(orientation) ? 1004 : 748; }
}  // namespace

NRLeftSideView::NRLeftSideView(const Rect& frame) : pf::ui::View(frame) {}

NRLeftSideView::~NRLeftSideView() = default;

std::shared_ptr<NRLeftSideView> NRLeftSideView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& pagesDelegate) {
  auto side = std::make_shared<NRLeftSideView>(frame);
  side->pagesDelegate_ = pagesDelegate;
  side->build();
  return side;
}

void NRLeftSideView::build() {
  const double h = bounds().size.height;
  nrNavigationBar_ = std::make_shared<pf::ui::View>(Rect(0, 0, 64, h));
  nrNavigationBar_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  nrMainView_ = std::make_shared<pf::ui::View>(Rect(64, 0, 488, h));
  nrMainView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  addSubview(nrMainView_);
  addSubview(nrNavigationBar_);
  shadeLeft_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 4, h));
  shadeRight_ = std::make_shared<pf::ui::ImageView>(Rect(484, 0, 4, h));
  if (auto left = pf::gfx::imageNamed(kShadeLeft)) shadeLeft_->setImage(left->stretchableImage(2, 5));
  if (auto right = pf::gfx::imageNamed(kShadeRight)) shadeRight_->setImage(right->stretchableImage(2, 5));
  nrMainView_->addSubview(shadeLeft_);
  nrMainView_->addSubview(shadeRight_);

  setCurrentMsgView(kNRPageTypeHome, 0, true);

  navigationBar_ = NRNaviBar::initWithFrame(Rect(0, 0, 64, heightFor(statusBarOrientation())));
  navigationBar_->setDelegate(std::static_pointer_cast<NRLeftSideView>(shared_from_this()));
  nrNavigationBar_->addSubview(navigationBar_);
}

std::shared_ptr<NRContainerView> NRLeftSideView::msgView(int pageType) const {
  if (pageType < 1 || pageType > 6) return nullptr;
  return arMsgViews_[pageType - 1];
}

void NRLeftSideView::switchToPage(int pageType, int tabIndex) {
  if (navigationBar_) navigationBar_->switchNavBar(pageType);
  setCurrentMsgView(pageType, tabIndex, true);
}

std::shared_ptr<NRContainerView> NRLeftSideView::buildMsgViewWithType(int pageType, int tabIndex) {
  Rect frame = nrMainView_->bounds();
  frame.origin.x = 4;
  frame.size.width -= 8;
  auto page = NRPageFactory::makeContentPage(frame, pageType, pagesDelegate_.lock(), tabIndex);
  if (!page) return nullptr;
  page->setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 0.95));
  page->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  page->setDelegate(pagesDelegate_.lock());
  return page;
}

void NRLeftSideView::setMsgViewFrame(const std::shared_ptr<NRContainerView>& page) {
  Rect frame = nrMainView_->bounds();
  frame.origin.x = 4;
  frame.size.width -= 8;
  page->setFrame(frame);
}

void NRLeftSideView::setCurrentMsgView(int pageType, int tabIndex, bool animated) {
  if (currentMsgView_ && currentMsgView_->pageType() == pageType) {
    currentMsgView_->switchPageToTabByIndex(tabIndex);
    return;
  }
  if (pageType < 1 || pageType > 6) return;
  auto& slot = arMsgViews_[pageType - 1];
  if (slot) {
    slot->switchPageToTabByIndex(tabIndex);
  } else {
    slot = buildMsgViewWithType(pageType, tabIndex);
    if (!slot) return;
  }
  auto page = slot;
  if (auto d = delegate_.lock()) d->tabPageWillChange();
  page->viewWillLoad();
  setMsgViewFrame(page);
  if (!currentMsgView_) {
    nrMainView_->insertSubviewAt(page, 0);
    currentMsgView_ = page;
    return;
  }
  nrMainView_->insertSubviewBelow(page, currentMsgView_);
  currentMsgView_->viewWillUnload();
  if (animated) {
    auto fade = pf::ui::Transition::animation();
    fade->setDuration(kFadeDuration);
    fade->setType(pf::ui::kTransitionFade);
    fade->setSubtype(pf::ui::kTransitionFromRight);
    layer()->addAnimation(fade);
  }
  nrMainView_->bringSubviewToFront(page);
  currentMsgView_->removeFromSuperview();
  currentMsgView_ = page;
  // The shades stay above the pages.
  nrMainView_->bringSubviewToFront(shadeLeft_);
  nrMainView_->bringSubviewToFront(shadeRight_);
}

void NRLeftSideView::UpdateToInterfaceOrientation(int orientation) {
  const double h = heightFor(orientation);
  Rect f = frame();
  f.size.height = h;
  setFrame(f);
  nrMainView_->setFrame(Rect(64, 0, nrMainView_->frame().size.width, h));
  nrNavigationBar_->setFrame(Rect(0, 0, nrNavigationBar_->frame().size.width, h));
  shadeLeft_->setFrame(Rect(0, 0, 4, h));
  shadeRight_->setFrame(Rect(484, 0, 4, h));
  if (currentMsgView_) currentMsgView_->willRotateToInterfaceOrientation(orientation);
  if (navigationBar_) navigationBar_->respondToRotate(orientation);
}

void NRLeftSideView::destroyMsgViews() {
  for (auto& page : arMsgViews_) {
    if (page) page->removeFromSuperview();
    page.reset();
  }
  currentMsgView_.reset();
}

void NRLeftSideView::btnDidClick(NRNaviBar&, int tag) {
  auto d = delegate_.lock();
  if (tag >= 0 && tag <= 5) {
    if (d) d->closeWebViewIfExist();
    setCurrentMsgView(tag + 1, tag == 5 ? -1 : 0, true);
  } else if (tag == 7) {
    if (currentMsgView_) currentMsgView_->startRefresh();
  } else if (tag == 8 || tag == 9) {
    if (d) d->toolsButtonDidClick(tag);
  }
}

void NRLeftSideView::btnDidClickWhenSelected(NRNaviBar&, int tag) {
  if (!currentMsgView_ || tag < 0 || tag > 5 || currentMsgView_->pageType() != tag + 1) return;
  const NRUnreadCounts counts = NRShellHooks::unreadCounts();
  switch (tag) {
    case 1:
      if (counts.unreadHome > 0) currentMsgView_->startRefresh(0);
      else currentMsgView_->startRefresh();
      break;
    case 2:
      if (counts.unreadAtme > 0) currentMsgView_->startRefresh(0);
      currentMsgView_->startRefresh();
      break;
    case 3:
      if (counts.unreadDirect > 0) currentMsgView_->startRefresh(0);
      else currentMsgView_->startRefresh();
      break;
    default:
      currentMsgView_->startRefresh();
      break;
  }
}
