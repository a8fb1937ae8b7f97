/*
 * Builds the views of one comment from rectangles and text frames that its cell layout already
 * holds: the face with a tap button and a VIP badge, then the nickname, then the message body. The
 * layout must therefore be set before setViewFrame() runs. Taps on the face, the nickname and the
 * body are handled through the delegate.
 */
#include "pictures_ui/NRRawImageCommentContentView.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "richtext/CTFrameView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/MsgBodyView.h"

using pf::gfx::Rect;

void NRRawImageCommentContentView::setViewFrame() {
  setBackgroundColor(std::nullopt);
  setFaceIconFrame();
  setNickNameFrame();
  setMsgContentFrame();
}

void NRRawImageCommentContentView::setFaceIconFrame() {
  const Rect face = cellLayout_->faceIconRect();
  faceIconView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kDefaultFaceName));
  faceIconView_->setFrame(face);
  faceIconView_->setClipsToBounds(true);
  faceIconView_->layer()->setCornerRadius(4);
  faceIconView_->layer()->setBorderWidth(1);
  faceIconView_->layer()->setBorderColor(pf::gfx::Color{0, 0, 0, 0});
  addSubview(faceIconView_);
  auto button = std::make_shared<pf::ui::Button>(face);
  button->setShowsTouchWhenHighlighted(true);
  // The button is a subview of this view, so a handler that owned the view would form a cycle.
  // With the weak pointer a tap after the view is gone does nothing.
  std::weak_ptr<NRRawImageCommentContentView> weak =
      std::static_pointer_cast<NRRawImageCommentContentView>(shared_from_this());
  button->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto view = weak.lock()) view->faceIconClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(button);
  vipBadge_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kVipIconName));
  // The badge starts 12 points inside the face's bottom right corner and is 16 wide, so it
  // overhangs by 4: a face ending at x = 40 gets a badge from 28 to 44.
  vipBadge_->setFrame(Rect(face.maxX() - 12, face.maxY() - 12, 16, 16));
  const auto& account = cellLayout_->dataMsgRecord()->account();
  vipBadge_->setHidden(!(account && account->isVIP()));
  addSubview(vipBadge_);
}

void NRRawImageCommentContentView::setNickNameFrame() {
  nicknameView_ = CTFrameView::initWithFrame(cellLayout_->nicknameRect(), cellLayout_->nicknameLayoutFrame());
  addSubview(nicknameView_);
  if (auto d = delegate()) nicknameView_->setAccessaryViewWithDelegate(d);
}

void NRRawImageCommentContentView::setMsgContentFrame() {
  msgBodyView_ = MsgBodyView::initWithFrame(cellLayout_->msgContentRect(), cellLayout_, delegate());
  msgBodyView_->setSubView();
  addSubview(msgBodyView_);
}

void NRRawImageCommentContentView::faceIconClicked() {
  auto d = delegate();
  if (!d || !d->answers(NRMsgItemViewProtocol::kNickClicked)) return;
  const auto& record = cellLayout_->dataMsgRecord();
  const auto& account = record->account();
  // A record without an account still reports the tap, with id and nickname both empty.
  d->nickClicked(record, account ? account->accountId() : std::nullopt, account ? account->nickName() : std::nullopt);
}
