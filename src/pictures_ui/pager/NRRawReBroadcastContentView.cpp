/*
 * Lays out a rebroadcast message body from cellLayout_: the text view is built first, then the
 * frame is fitted to it.
 */
#include "pictures_ui/NRRawReBroadcastContentView.h"

#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/MsgBodyView.h"

using pf::gfx::Rect;

NRRawReBroadcastContentView::NRRawReBroadcastContentView() = default;
NRRawReBroadcastContentView::~NRRawReBroadcastContentView() = default;

void NRRawReBroadcastContentView::setViewFrame() {
  // Without a layout nothing is built, since the steps below read it unchecked.
  if (!cellLayout_) return;
  setBackgroundColor(std::nullopt);
  setAlpha(1);
  setContentView();
  finishUI();
}

void NRRawReBroadcastContentView::setContentView() {
  msgContentTextRc_ = Rect(bodyOrigin(), cellLayout_->msgContentRect().size);
  contentTextBodyView_ = MsgBodyView::initWithFrame(msgContentTextRc_, cellLayout_, itemDelegate());
  contentTextBodyView_->setSubView();
  addSubview(contentTextBodyView_);
}

// Adds no margin and no background, unlike the original message's view.
void NRRawReBroadcastContentView::finishUI() { setFrame(Rect(0, 0, msgContentTextRc_.width(), msgContentTextRc_.height())); }
