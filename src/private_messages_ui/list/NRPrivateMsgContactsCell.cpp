/*
 * Drives one contact row: it builds the content view from the cell layout, supplies the picture
 * urls and shows or hides the row's two marks. Record data is reached through the layout, so a
 * cell without one has no record, urls or content view. Edit-mode changes arrive through
 * setEditing or layoutSubviews and meet in editingChanged, with deleteMode_ as the shared memory
 * of the last mode handled. From there the delegate is told, the layout is recomputed for the
 * other width, and face and marks are applied again.
 */
#include "private_messages_ui/NRPrivateMsgContactsCell.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "private_messages_ui/NRPrivateMsgContactsContent.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"

using pf::gfx::Rect;

namespace {

// The partner id a face request was made for.
class PartnerContext : public pf::core::Object {
 public:
  explicit PartnerContext(std::string id) : id(std::move(id)) {}
  std::string id;
};

}  // namespace

NRPrivateMsgContactsCell::NRPrivateMsgContactsCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : BaseTimelineCell(style, std::move(reuseIdentifier)) {}

NRPrivateMsgContactsCell::~NRPrivateMsgContactsCell() = default;

std::shared_ptr<NRPrivateMsgContactsCell> NRPrivateMsgContactsCell::initWithStyle(
    int style, const std::string& reuseIdentifier, const LayoutRef& layout,
    const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  return BaseTimelineCell::initWithStyle<NRPrivateMsgContactsCell>(style, reuseIdentifier, layout, delegate);
}

// Null without a layout, so callers test the result before they use it.
std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMsgContactsCell::privateRecord() const {
  return contentLayout_ ? contentLayout_->dataPrivateMsg() : nullptr;
}

// Null until buildSubView has put a content view in place, and null again after a build without a
// layout.
std::shared_ptr<NRPrivateMsgContactsContent> NRPrivateMsgContactsCell::contactsContent() const {
  return std::dynamic_pointer_cast<NRPrivateMsgContactsContent>(contentView_);
}

// The old content view is taken out first so that a rebuild does not stack two of them; with no
// layout the cell simply ends up empty. The delegate goes in before the layout, because the
// content hands it to the message body view at the moment that view is created.
void NRPrivateMsgContactsCell::buildSubView() {
  if (contentView_) contentView_->removeFromSuperview();
  contentView_.reset();
  if (!contentLayout_) return;
  auto content = std::make_shared<NRPrivateMsgContactsContent>();
  content->setDelegate(delegate());
  content->initWithLayout(contentLayout_);
  setMessageContentView(content);
  contentView()->addSubview(content);
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setBgView();
}

// The user and its account are both optional, and a gap at either step gives no url.
BaseTimelineCell::OptText NRPrivateMsgContactsCell::faceIconUrl() const {
  auto record = privateRecord();
  if (!record || !record->privateUser() || !record->privateUser()->simpleAccount()) return std::nullopt;
  return record->privateUser()->simpleAccount()->faceUrl();
}

BaseTimelineCell::OptText NRPrivateMsgContactsCell::imageThumbnailUrl() const {
  auto record = privateRecord();
  if (!record || !record->messageRecord()) return std::nullopt;
  return record->messageRecord()->imageUrl();
}

BaseTimelineCell::OptText NRPrivateMsgContactsCell::videoThumbnailUrl() const {
  auto record = privateRecord();
  if (!record || !record->messageRecord() || !record->messageRecord()->video()) return std::nullopt;
  return record->messageRecord()->video()->miniPicUrl();
}

pf::core::ObjectRef NRPrivateMsgContactsCell::requestContext() const {
  auto record = privateRecord();
  std::string id;
  // Without an account the id stays an empty string, so the context itself is never null.
  if (record && record->privateUser() && record->privateUser()->simpleAccount())
    id = record->privateUser()->simpleAccount()->accountId().value_or("");
  return std::make_shared<PartnerContext>(id);
}

// Compares partner ids rather than cells: a reply asked for under one partner is refused once the
// cell shows another. A null context, or one of a different type, fails the dynamic cast and is
// refused as well.
bool NRPrivateMsgContactsCell::responceVerification(const pf::core::ObjectRef& context) const {
  auto mine = std::static_pointer_cast<PartnerContext>(requestContext());
  auto theirs = std::dynamic_pointer_cast<PartnerContext>(context);
  return theirs && mine->id == theirs->id;
}

void NRPrivateMsgContactsCell::setFailedMark() {
  auto content = contactsContent();
  auto record = privateRecord();
  if (!content) return;
  // States 2 and 4 show the warning. The else branch is needed too, since it clears a warning left
  // from an earlier state of the same view.
  if (record && (record->msgState() == 2 || record->msgState() == 4))
    content->showWarningIcon();
  else
    content->hideWarningIcon();
}

void NRPrivateMsgContactsCell::setNewMsgMark() {
  auto content = contactsContent();
  auto record = privateRecord();
  if (!content) return;
  if (record && record->privateUser() && record->privateUser()->targetUnreadCount() >= 1)
    content->showNewMsgLabel();
  else
    content->hideNewMsgLabel();
}

void NRPrivateMsgContactsCell::setEditing(bool editing, bool animated) {
  if (editing == isEditing()) return;
  BaseTimelineCell::setEditing(editing, animated);
  // A row already swiped open has deleteMode_ set, so turning editing on for it does not notify
  // the delegate a second time.
  if (editing != deleteMode_) editingChanged(editing, animated);
}

// A swipe shows the delete button without the editing flag; it counts as
// delete mode too.
void NRPrivateMsgContactsCell::layoutSubviews() {
  BaseTimelineCell::layoutSubviews();
  const bool mode = isEditing() || showingDeleteConfirmation();
  if (mode != deleteMode_) editingChanged(mode, true);
}

void NRPrivateMsgContactsCell::editingChanged(bool editing, bool) {
  // Stored before the delegate call and the relayout: a layoutSubviews pass that either of them
  // causes then finds the mode unchanged and does not come back here.
  deleteMode_ = editing;
  if (auto d = delegate(); d && d->answers(NRMsgItemViewProtocol::kEditingStatusSwitched))
    d->editingStatusSwitchedTo(editing);
  setLayoutIfEditing(editing);
}

void NRPrivateMsgContactsCell::setLayoutIfEditing(bool editing) {
  if (!contentLayout_) return;
  // The layout is recomputed for the new width before the view is reset from it. Face and marks
  // follow last, because a newly built content view starts with both marks hidden.
  if (editing)
    contentLayout_->layoutEditablePrivateMsgCellWithWidth(kEditingWidth);
  else
    contentLayout_->layoutPrivateMsgCellWithWidth(kWidth);
  resetByCellLayout(contentLayout_);
  loadFaceIcon();
  setFailedMark();
  setNewMsgMark();
}
