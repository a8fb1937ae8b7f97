/*
 * Sizes itself to its text with a margin and slides a translucent rounded background under the
 * content.
 */
#include "pictures_ui/NRRawOriginalContentView.h"

#include "foundation/NRUtils.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

NRRawOriginalContentView::NRRawOriginalContentView() = default;
NRRawOriginalContentView::~NRRawOriginalContentView() = default;

void NRRawOriginalContentView::finishUI() {
  // Text of 200 by 40 gives a view of 224 by 59. msgContentTextRc_ must be set before this runs.
  const Rect own(0, 0, msgContentTextRc_.width() + 24, msgContentTextRc_.height() + 19);
  setFrame(own);
  originalBkgView_ = std::make_shared<pf::ui::View>(own);
  originalBkgView_->setBackgroundColor(NRUtils::colorWithRGB(0));
  originalBkgView_->setAlpha(0.3);
  originalBkgView_->setClipsToBounds(true);
  originalBkgView_->layer()->setCornerRadius(4);
  originalBkgView_->setUserInteractionEnabled(false);
  insertSubviewAt(originalBkgView_, 0);
}
