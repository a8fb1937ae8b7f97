/*
 * Builds the inside of a contact row from the rectangles and record of a cell layout: partner
 * name, badge, time, message body and two status marks. setViewFrame runs the whole build and
 * leaves both marks hidden; the show and hide methods switch them later. The marks share the space
 * left of the time, so a change to the unread mark may also move the failure mark. A mark whose
 * picture could not be had stays null, which is why those methods test the pointers first.
 */
#include "private_messages_ui/NRPrivateMsgContactsContent.h"

#include "PmUiSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/MsgBodyView.h"

using pf::gfx::Rect;

namespace {

// Null when the record or its user is missing; callers then leave the name empty, skip the badge
// or ignore the tap.
std::shared_ptr<NRDataSimpleAccount> partnerOf(const NRMsgDetailedCellLayout& layout) {
  auto record = layout.dataPrivateMsg();
  if (!record || !record->privateUser()) return nullptr;
  return record->privateUser()->simpleAccount();
}

}  // namespace

NRPrivateMsgContactsContent::~NRPrivateMsgContactsContent() = default;

void NRPrivateMsgContactsContent::setViewFrame() {
  // The frame helpers called below read cellLayout_ without a test of their own and rely on this
  // one.
  if (!cellLayout_) return;
  const Rect cell = cellLayout_->cellRect();
  // Origin and height follow the layout, while the width is always kWidth.
  setFrame(Rect(cell.origin.x, cell.origin.y, kWidth, cell.size.height));
  setBackgroundColor(pf::gfx::Color::clear());
  setFaceIconFrame();
  setVipIconFrame();
  setNickNameFrame();
  // The time.
  timeLabel_ = std::make_shared<pf::ui::Label>(cellLayout_->postTimeRect());
  timeLabel_->setFont(pf::gfx::Font::systemFont(cellLayout_->postTimeFontSize()));
  timeLabel_->setTextColor(pmui::rgb255(177, 177, 177));
  timeLabel_->setBackgroundColor(pf::gfx::Color::clear());
  auto message = cellLayout_->dataMsgRecord();
  timeLabel_->setText(message ? message->showTime().value_or("") : "");
  addSubview(timeLabel_);
  setMsgContentFrame();
  placeMarks();
}

void NRPrivateMsgContactsContent::setVipIconFrame() {
  auto partner = partnerOf(*cellLayout_);
  const Rect face = cellLayout_->faceIconRect();
  // The badge hangs on the corner of the face, so an empty face rectangle leaves it nowhere to go.
  if (!partner || !partner->isVIP() || face.isEmpty()) return;
  // Overlaps the lower right corner: a face ending at 50, 50 puts the 16-point badge at 39, 39, so
  // it reaches 5 points past the face on both axes.
  auto icon = std::make_shared<pf::ui::ImageView>(Rect(face.maxX() - 11, face.maxY() - 11, 16, 16));
  icon->setImage(pmui::image(kVipIconName));
  addSubview(icon);
}

void NRPrivateMsgContactsContent::setNickNameFrame() {
  auto partner = partnerOf(*cellLayout_);
  nickNameLabel_ = std::make_shared<pf::ui::Label>(cellLayout_->nicknameRect());
  nickNameLabel_->setFont(pf::gfx::Font::boldSystemFont(cellLayout_->nicknameFontSize()));
  nickNameLabel_->setTextColor(pf::gfx::Color::black());
  nickNameLabel_->setBackgroundColor(pf::gfx::Color::clear());
  nickNameLabel_->setText(partner ? partner->nickName().value_or("") : "");
  addSubview(nickNameLabel_);
}

void NRPrivateMsgContactsContent::setMsgContentFrame() {
  // The body view gets the delegate as it is now; if the weak reference has expired, it is built
  // with a null one.
  msgBodyView_ = MsgBodyView::initWithFrame(cellLayout_->msgContentRect(), cellLayout_, delegate_.lock());
  msgBodyView_->setSubView();
  addSubview(msgBodyView_);
}

// The unread mark stands left of the time; the failure mark in its place,
// or left of it when both show.
void NRPrivateMsgContactsContent::placeMarks() {
  const Rect time = cellLayout_->postTimeRect();
  if (auto picture = pmui::image(kNewMarkName)) {
    const auto s = picture->size();
    // The gap to the time is 12 points: with the time at x 250 and a picture 10 wide, the mark
    // starts at 228 and ends at 238.
    newMsgMark_ = std::make_shared<pf::ui::ImageView>(Rect(time.minX() - 12 - s.width, time.minY(), s.width, s.height));
    newMsgMark_->setImage(picture);
    newMsgMark_->setHidden(true);
    addSubview(newMsgMark_);
  }
  if (auto picture = pmui::image(kErrorMarkName)) {
    const auto s = picture->size();
    const double top = newMsgMark_ ? newMsgMark_->frame().minY() : time.minY();
    // This is the place for a failure mark standing alone, 10 points from the time: with the time
    // at 250 and a picture 12 wide it starts at 228, over the unread mark's spot. Showing both
    // therefore needs the shift in showWarningIcon.
    warningMark_ = std::make_shared<pf::ui::ImageView>(Rect(time.minX() - 10 - s.width, top, s.width, s.height));
    warningMark_->setImage(picture);
    warningMark_->setHidden(true);
    addSubview(warningMark_);
  }
}

void NRPrivateMsgContactsContent::showWarningIcon() {
  if (!warningMark_) return;
  warningMark_->setHidden(false);
  // Both marks: the failure mark moves left of the unread mark.
  if (newMsgMark_ && !newMsgMark_->isHidden()) {
    Rect f = warningMark_->frame();
    // Counted from the unread mark, not from the failure mark's own position, so repeated calls do
    // not make it drift. An unread mark at 228 and a failure mark 12 wide give 210.
    f.origin.x = newMsgMark_->frame().minX() - 6 - f.size.width;
    warningMark_->setFrame(f);
  }
}

void NRPrivateMsgContactsContent::hideWarningIcon() {
  if (warningMark_) warningMark_->setHidden(true);
}

void NRPrivateMsgContactsContent::showNewMsgLabel() {
  if (!newMsgMark_) return;
  newMsgMark_->setHidden(false);
  // Goes through showWarningIcon again for its shift, so the two marks may be switched on in
  // either order.
  if (warningMark_ && !warningMark_->isHidden()) showWarningIcon();
}

void NRPrivateMsgContactsContent::hideNewMsgLabel() {
  if (newMsgMark_) newMsgMark_->setHidden(true);
  // Moves the failure mark back beside the time even while it is hidden, because showWarningIcon
  // leaves the position alone when no unread mark is visible.
  if (warningMark_) {
    const Rect time = cellLayout_->postTimeRect();
    Rect f = warningMark_->frame();
    f.origin.x = time.minX() - 10 - f.size.width;
    warningMark_->setFrame(f);
  }
}

void NRPrivateMsgContactsContent::nickNameAction() {
  auto d = delegate_.lock();
  auto partner = partnerOf(*cellLayout_);
  // The callback is optional for a delegate, so it is asked whether it answers before the record
  // is built.
  if (!d || !partner || !d->answers(NRMsgItemViewProtocol::kAccountClicked)) return;
  // The payload carries the partner's account as a message record's author.
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setAccount(partner);
  d->accountClicked(record, partner->accountId(), partner->nickName());
}
