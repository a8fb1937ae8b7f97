/*
 * Holds a page type and a weak link to a delegate, maps page types to message type numbers, and
 * asks the delegate whether items can be selected.
 */
#include "app_shell/NRContainerView.h"

NRContainerViewDelegate::~NRContainerViewDelegate() = default;

NRContainerView::NRContainerView(const pf::gfx::Rect& frame, std::int32_t pageType,
                                 const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : pf::ui::View(frame), pageType_(pageType), delegate_(delegate) {}

NRContainerView::~NRContainerView() = default;

std::shared_ptr<NRContainerView> NRContainerView::initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                                const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  return std::make_shared<NRContainerView>(frame, pageType, delegate);
}

std::uint8_t NRContainerView::pageTypeToMsgType(std::int32_t pageType) {
  switch (pageType) {
    case kNRPageTypeHome:
      return 0;
    case kNRPageTypeMentions:
      return 2;
    default:
      return 1;
  }
}

// The delegate is held weakly, so it may be gone by now; selection is then allowed.
bool NRContainerView::itemCanSelect() const {
  auto d = delegate_.lock();
  return d ? d->itemCanSelect() : true;
}
