/*
 * Covers the pager with a dark, mostly opaque sheet showing a square guide picture and an
 * invisible close button over it. Positions are worked out by layoutFor() from the current bounds,
 * once on creation and again at each rotation. Closing only tells the delegate; the view does not
 * remove itself.
 */
#include "pictures_ui/NRRawImageGuideView.h"

#include "../common/PictureGeometry.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

NRRawImageGuideView::NRRawImageGuideView(const Rect& frame) : pf::ui::View(frame) {}
NRRawImageGuideView::~NRRawImageGuideView() = default;

std::shared_ptr<NRRawImageGuideView> NRRawImageGuideView::create(const Rect& frame) {
  auto guide = std::make_shared<NRRawImageGuideView>(frame);
  guide->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  guide->setClipsToBounds(true);
  guide->setBackgroundColor(pf::gfx::Color{0, 0, 0, 0.8});
  // The frames given here and to the button are provisional; layoutFor() replaces them before
  // create() returns.
  guide->guideView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 768, 768));
  guide->guideView_->setImage(pf::gfx::imageNamed("rawImgaeGuideBkg.png"));
  guide->addSubview(guide->guideView_);
  guide->closeBtn_ = std::make_shared<pf::ui::Button>(Rect(0, 0, 100, 100));
  guide->closeBtn_->setBackgroundColor(std::nullopt);
  guide->closeBtn_->setShowsTouchWhenHighlighted(true);
  // The guide owns the button, so a strong capture in its handler would form a cycle.
  std::weak_ptr<NRRawImageGuideView> weak = guide;
  guide->closeBtn_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto g = weak.lock()) g->closeButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  guide->addSubview(guide->closeBtn_);
  guide->layoutFor(pictures_ui::isLandscape(pf::ui::Application::sharedApplication().statusBarOrientation()));
  return guide;
}

// Centres the 768-point square along the longer side and keeps the button at its upper right. At
// 1024 by 768 the picture starts at x 128 and the button at 796, ending with the picture at 896.
// At 768 by 1024 the picture starts at y 128 and the button at 671, 169. The bounds must already
// have the size that fits the orientation passed in.
void NRRawImageGuideView::layoutFor(bool landscape) {
  const double w = bounds().width(), h = bounds().height();
  if (landscape) {
    guideView_->setFrame(Rect((w - 768) / 2, 0, 768, 768));
    closeBtn_->setFrame(Rect((w + 768) / 2 - 100, 40, 100, 100));
  } else {
    guideView_->setFrame(Rect(0, (h - 768) / 2, 768, 768));
    closeBtn_->setFrame(Rect(w - 97, (h - 768) / 2 + 41, 100, 100));
  }
}

void NRRawImageGuideView::willAnimateRotationToInterfaceOrientation(int orientation) {
  layoutFor(pictures_ui::isLandscape(orientation));
}

void NRRawImageGuideView::closeButtonClicked() {
  if (auto d = rawImageGuideViewDelegate()) d->rawImageGuideViewClosed();
}
