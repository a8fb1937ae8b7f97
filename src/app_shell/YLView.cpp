#include "app_shell/YLView.h"

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

YLView::YLView(const Rect& frame) : pf::ui::View(frame) { setBackgroundColor(pf::gfx::Color::white()); }

YLView::~YLView() = default;

void YLView::buildPage() {
  if (contentView_) return;
  contentView_ = std::make_shared<pf::ui::View>(nrContentFrame());
  contentView_->setBackgroundColor(pf::gfx::Color::white());
  contentView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  addSubview(contentView_);

  auto image = pf::gfx::imageNamed(kShadowImageName);
  const double width = image ? image->size().width : 0;
  shadowView_ = std::make_shared<pf::ui::ImageView>(Rect(-width, 0, width, contentView_->frame().size.height));
  shadowView_->setImage(image);
  shadowView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  addSubview(shadowView_);
}

Rect YLView::nrContentBounds() {
  contentBounds_ = bounds();
  return contentBounds_;
}

Rect YLView::nrContentFrame() const { return bounds(); }

Rect YLView::viewBoundsOfInterfaceOrientation(int orientation) {
  return pf::ui::isPortrait(orientation) ? Rect(0, 0, kPageWidth, 1004) : Rect(0, 0, kPageWidth, 748);
}

void YLView::layoutToInterfaceOrientation(int orientation) {
  layoutToFitRect(viewBoundsOfInterfaceOrientation(orientation));
}

void YLView::layoutToFitRect(const Rect& rect) {
  setFrame(rect);
  if (contentView_) contentView_->setFrame(nrContentFrame());
}

void YLView::showShadowView(bool clip) { setClipsToBounds(clip); }
