/*
 * Runs the command sheet of a comment row. popUpCommandList() picks the buttons from who wrote the
 * comment and which group it belongs to, and clickedButtonAtIndex() asks the same two questions
 * again to turn an index back into an action. The actions read the record from the row's layout.
 * Comment and dialog go out through one editor opener shared by all comment cells, delete goes to
 * the delegate and copy goes to the pasteboard.
 */
#include "timeline_ui/NRCommentCell.h"

#include <climits>

#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/ui/Pasteboard.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/NRCommentContentView.h"
#include "IgnoringCase.h"

namespace {

// A function-local static is constructed on first use, so setting the opener doesn't depend on the
// order of static initialisation.
NRCommentCell::EditorOpener& opener() {
  static NRCommentCell::EditorOpener o;
  return o;
}

using pf::core::localized;

using nrtimeline::equalIgnoringCase;

}  // namespace

void NRCommentCell::setEditorOpener(EditorOpener o) { opener() = std::move(o); }

void NRCommentCell::openEditor(EditorKind kind, const std::shared_ptr<NRDataMsgRecord>& record,
                               const std::shared_ptr<NRDataWQSmpInf>& microGroup) {
  // Until setEditorOpener() has been given a callable, the request is dropped silently.
  if (opener()) opener()(kind, record, microGroup);
}

NRCommentCell::~NRCommentCell() {
  // Something else may still hold the sheet; with an empty delegate it makes no further calls to
  // this row.
  if (commentActionSheet_) commentActionSheet_->setDelegate(std::weak_ptr<pf::ui::ActionSheetDelegate>());
}

void NRCommentCell::buildSubView() {
  // contentView_ is the previous message view; contentView() below is the table cell's own host
  // view, which receives the new one.
  if (contentView_) contentView_->removeFromSuperview();
  auto content = std::make_shared<NRCommentContentView>();
  content->setDelegate(delegate());
  content->initWithLayout(contentLayout_);
  contentView()->addSubview(content);
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setMessageContentView(content);
  setBgView();
}

std::shared_ptr<NRCommentContentView> NRCommentCell::content() const {
  return std::static_pointer_cast<NRCommentContentView>(contentView_);
}

// A missing layout, record, account, id or current user counts as "not own", so such a row offers
// no delete button. Ids that differ only in letter case match.
bool NRCommentCell::isOwnComment() const {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  const auto current = NRConfig::unOfCurrentUser();
  if (!record || !record->account() || !record->account()->accountId() || !current) return false;
  return equalIgnoringCase(*record->account()->accountId(), *current);
}

bool NRCommentCell::isInTypeOneMicroGroup() const {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  return record && record->wqId() > 0 && record->wqType() == 1;
}

// The button order is a contract with clickedButtonAtIndex(). Index 0 is comment in all three
// sets; index 1 is delete on one's own comment, dialog on another's, and copy in a type 1 group,
// where there is no index 2.
void NRCommentCell::popUpCommandList() {
  if (commentActionSheet_) {
    // INT_MAX is no button's index, so closing the old sheet cannot be read as a choice.
    commentActionSheet_->dismissWithClickedButtonIndex(INT_MAX, false);
    commentActionSheet_.reset();
  }
  std::vector<std::string> buttons;
  if (isOwnComment()) {
    buttons = {localized("msg_detail_comment_comment"), localized("msg_detail_delete"),
               localized("msg_detail_comment_copy")};
  } else if (!isInTypeOneMicroGroup()) {
    buttons = {localized("msg_detail_comment_comment"), localized("msg_detail_comment_dialog"),
               localized("msg_detail_comment_copy")};
  } else {
    buttons = {localized("msg_detail_comment_comment"), localized("msg_detail_comment_copy")};
  }
  auto self = std::static_pointer_cast<NRCommentCell>(shared_from_this());
  commentActionSheet_ = std::make_shared<pf::ui::ActionSheet>(
      std::string(), std::weak_ptr<pf::ui::ActionSheetDelegate>(self), std::nullopt, std::nullopt, std::move(buttons));
  commentActionSheet_->showFromRect(sheetAnchor(), self, true);
}

bool NRCommentCell::shouldActionSheetDisplayed() const {
  return commentActionSheet_ && commentActionSheet_->isVisible();
}

void NRCommentCell::clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) {
  sheet.dismissWithClickedButtonIndex(index, true);
  switch (index) {
    case 0:
      commentButtonTouched();
      break;
    case 1:
      // These tests must stay in the same order as in popUpCommandList(), or the tapped label and
      // the action would differ.
      if (isOwnComment()) {
        deleteButtonTouched();
      } else if (!isInTypeOneMicroGroup()) {
        dialogButtonTouched();
      } else {
        copyFulltextButtonTouched();
      }
      break;
    case 2:
      copyFulltextButtonTouched();
      break;
    default:
      break;
  }
}

// Dropping the sheet also makes shouldActionSheetDisplayed() return false.
void NRCommentCell::didDismissWithButtonIndex(pf::ui::ActionSheet&, long) { commentActionSheet_.reset(); }

void NRCommentCell::commentButtonTouched() {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  if (!record) return;
  // The editor gets a copy because the referenced record is replaced below; the record behind the
  // row must keep its own.
  auto copy = record->copy();
  auto d = delegate();
  if (d && d->answers(NRMsgItemViewProtocol::kRootMsgRecord)) copy->setRefMsgRecord(d->rootMsgRecord());
  std::shared_ptr<NRDataWQSmpInf> group;
  // The group stays null unless the layout is in a micro group and the id is positive.
  if (contentLayout_->isInMicroGroup() && copy->wqId() > 0) {
    group = std::make_shared<NRDataWQSmpInf>();
    group->setWqId(copy->wqId());
    group->setWqType(copy->wqType());
  }
  openEditor(EditorKind::Comment, copy, group);
}

void NRCommentCell::dialogButtonTouched() {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  if (!record) return;
  std::shared_ptr<NRDataWQSmpInf> group;
  if (contentLayout_->isInMicroGroup() && record->wqId() > 0) {
    group = std::make_shared<NRDataWQSmpInf>();
    group->setWqId(record->wqId());
    group->setWqType(record->wqType());
  }
  // The record goes out uncopied, since nothing in it is changed here.
  openEditor(EditorKind::TalkForContent, record, group);
}

void NRCommentCell::deleteButtonTouched() {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  if (auto d = delegate()) d->deleteMsgRecord(record);
}

void NRCommentCell::copyFulltextButtonTouched() {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  if (!record) return;
  std::string text = MessageRecordTool::createContentShareText(*record);
  // A comment sharing as "A" that refers to a message sharing as "B" is copied as "A || B".
  if (record->refMsgRecord()) text += " || " + MessageRecordTool::createContentShareText(*record->refMsgRecord());
  pf::ui::Pasteboard::generalPasteboard()->setString(text);
}
