/*
 * Places the parts of a comment row from the rectangles its layout has computed, and adds a
 * rebroadcast icon with its button. A tap on that button sends a copy of the record through the
 * editor opener that NRCommentCell holds.
 */
#include "timeline_ui/NRCommentContentView.h"

#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/NRCommentCell.h"

using pf::gfx::Rect;

NRCommentContentView::~NRCommentContentView() = default;

void NRCommentContentView::setViewFrame() {
  if (!cellLayout_) return;
  setFaceIconFrame();
  setVipIconFrame();
  setNickNameFrame();
  setMsgContentFrame();
  setPostTimeFrame();
  setPostOriginFrame();
  auto record = cellLayout_->dataMsgRecord();
  // Rows in a type 1 group get no rebroadcast button.
  if (!(record && record->wqId() > 0 && record->wqType() == 1)) setRetweetButton();
}

void NRCommentContentView::setNickNameFrame() {
  addNickNameLabel();
  addKindIcon();
}

void NRCommentContentView::setRetweetButton() {
  const Rect r = cellLayout_->retweetButtonRect();
  if (r.isEmpty()) return;
  auto icon = std::make_shared<pf::ui::ImageView>(r);
  icon->setImage(pf::gfx::imageNamed(kRetweetImageName));
  addSubview(icon);
  // The button doubles the icon's size around the same centre: an icon of 20 by 10 at (100, 50)
  // gets a touch area of 40 by 20 at (90, 45).
  auto button = std::make_shared<pf::ui::Button>(
      Rect(r.origin.x - r.size.width / 2, r.origin.y - r.size.height / 2, 2 * r.size.width, 2 * r.size.height));
  button->setShowsTouchWhenHighlighted(true);
  // The view holds the button, so a strong capture in the button's handler would keep both alive
  // in a cycle.
  std::weak_ptr<NRCommentContentView> weak = std::static_pointer_cast<NRCommentContentView>(shared_from_this());
  button->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto view = weak.lock()) view->retweetBtnClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(button);
}

void NRCommentContentView::retweetBtnClicked() {
  auto record = cellLayout_ ? cellLayout_->dataMsgRecord() : nullptr;
  if (!record) return;
  // The root message is set as the reference on a copy, leaving the row's record unchanged.
  auto copy = record->copy();
  auto delegate = delegate_.lock();
  if (delegate && delegate->answers(NRMsgItemViewProtocol::kRootMsgRecord)) copy->setRefMsgRecord(delegate->rootMsgRecord());
  std::shared_ptr<NRDataWQSmpInf> group;
  if (cellLayout_->isInMicroGroup() && copy->wqId() > 0) {
    group = std::make_shared<NRDataWQSmpInf>();
    group->setWqId(copy->wqId());
    group->setWqType(copy->wqType());
  }
  NRCommentCell::openEditor(NRCommentCell::EditorKind::Rebroadcast, copy, group);
}
