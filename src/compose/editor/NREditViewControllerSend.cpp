// The editor's sending, closing, question sheets and drafts.
#include <cmath>

#include "ComposeSupport.h"
#include "app_shell/NRTipsView.h"
#include "compose/NRDraftOpenList.h"
#include "compose/NREditUtilities.h"
#include "compose/NRFaceKeyBoard.h"
#include "compose/NREditViewController.h"
#include "compose/NRLocationControlView.h"
#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/NRUtils.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Clock.h"
#include "pf/core/Timer.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Renderer.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "settings_diagnostics/NRLogManager.h"

using pf::gfx::Rect;

// ---- title bar ---------------------------------------------------------------------

void NREditViewController::editViewTitlebarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) {
  if (!button) return;
  if (button->tag() == NREditTitleView::kSendTag) sendClicked();
  if (button->tag() == NREditTitleView::kCloseTag) closeClicked();
}

// A negative leftCount() means the text is too long, and the user is asked what to do instead of
// sending. Otherwise the message is stored and handed over first, and the panel closes after that,
// because buildDraft reads the text, title and check box from the panel's views.
void NREditViewController::sendClicked() {
  if (editView_->leftCount() >= 0) {
    if (type_ == 6 && !editView_->hasUserInUserList()) {
      NRTipsView::shareInstance()->showFailedTips(compose::localized("edit_error_pleaseInputUser"), 2.0, true);
      return;
    }
    NRLogManager::shareManager()->checkLogNeedToUpdate();
    saveToDraftWithSend(true);
    doCloseAnimation();
  } else {
    openSheet(kSheetOverLimit, true);
  }
}

// For type 6 isEditTextChanged() returns false, so that editor closes without the question.
void NREditViewController::closeClicked() {
  if (!isEditTextChanged())
    doCloseAnimation();
  else
    openSheet(kSheetClose, true);
}

// ---- question sheets ---------------------------------------------------------------

void NREditViewController::openSheet(long tag, bool animated) {
  // Builds the question that belongs to the tag and shows it from the button or label it concerns.
  // An unknown tag returns before the sheet on show is touched.
  std::optional<std::string> cancel;
  std::optional<std::string> destructive;
  std::vector<std::string> others;
  std::shared_ptr<pf::ui::View> anchor;
  switch (tag) {
    case kSheetOverLimit:
      destructive = compose::localized("str_clear_over_words_send");
      others = {compose::localized("str_clear_over_words")};
      anchor = editView_->titleView()->sendButton();
      break;
    case kSheetClose:
      destructive = compose::localized("edit_close_dialog_abjuration");
      others = {compose::localized("edit_close_diglog_save_draft")};
      cancel = compose::localized("edit_close_dialog_cancel");
      anchor = editView_->titleView()->closeButton();
      break;
    case kSheetClear:
      destructive = compose::localized("edit_clearTextButton_clear");
      others = {compose::localized("edit_clearTextButton_cancel")};
      anchor = editView_->toolBarView()->editControlView()->numberLable();
      break;
    default:
      return;
  }
  if (actionSheet_) {
    // The old sheet loses its delegate before it is dismissed, so its dismissal cannot come back
    // here as an answer to a question or clear the tag.
    actionSheet_->setDelegate({});
    actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), false);
  }
  actionSheet_ = std::make_shared<pf::ui::ActionSheet>("", std::static_pointer_cast<pf::ui::ActionSheetDelegate>(self()),
                                                       std::nullopt, destructive, others);
  // The cancel button comes last (index 2 of the close question).
  if (cancel) actionSheet_->setCancelButtonIndex(actionSheet_->addButtonWithTitle(*cancel));
  actionSheet_->setTag(tag);
  // Kept beside the sheet so that didRotateFromInterfaceOrientation can ask the same question
  // again.
  actionSheetTag_ = tag;
  actionSheet_->showFromRect(anchor->bounds(), anchor, animated);
}

// Index 0 is the destructive button and index 1 the other one. Over the limit, both cut the text,
// but only 0 goes on to send it; 1 leaves the shortened text in the editor. On closing, 0 throws
// the text away and 1 keeps it as a draft. On clearing, 1 changes nothing.
void NREditViewController::clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) {
  const long tag = sheet.tag();
  if (tag == kSheetOverLimit) {
    if (index == sheet.cancelButtonIndex()) return;
    auto text = editView_->getTextViewOfEditContent();
    std::int32_t words = editView_->indexOfCutOff();
    // For type 9 the cut-off counts the share label too, while the text view holds only the typed
    // words. With a cut-off of 140 and a label of 30, the first 110 of the typed text are kept.
    if (type_ == 9) words -= NREditUtilities::stringLengthWithUTF8(editView_->contentView()->shareContentLable()->text());
    editView_->setTextToEditContent(NREditUtilities::substringToIndexWithUTF8(text->text(), words));
    if (index == 0) {
      saveToDraftWithSend(true);
      doCloseAnimation();
    }
  } else if (tag == kSheetClose) {
    if (index == 0) {
      doCloseAnimation();
    } else if (index == 1) {
      saveToDraftWithSend(false);
      // The button has to be in the tool bar before the animation starts, because the text flies
      // to its frame and the button is then shaken.
      editView_->toolBarView()->addDraftButton(true);
      doSaveDraftAnmiation();
    }
  } else if (tag == kSheetClear) {
    if (index == 0) {
      editView_->setTextToEditContent(std::string());
      updateDraftButtonDisplayStatus();
    }
  }
}

// Only the current sheet clears the pointer and the tag, so a sheet that has been replaced cannot
// wipe out its successor. With the tag at 0, a rotation asks nothing.
void NREditViewController::willDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long) {
  if (actionSheet_.get() == &sheet) {
    actionSheet_.reset();
    actionSheetTag_ = 0;
  }
}

// ---- the draft ---------------------------------------------------------------------

void NREditViewController::saveToDraftWithSend(bool send) {
  // Stops the location request and locks the editor before the draft is built, so the content
  // cannot be edited while it is read. The lock stays on afterwards, and keepAtProgramEnd takes it
  // as the sign that this content has already been dealt with. When no draft can be built, nothing
  // is handed over and a reopened draft stays marked as open.
  auto service = NRLogicService::shareService();
  service->LBSCancel();
  setEditEvent(false);
  if (editView_->isKeyboardAvailable()) editView_->hideKeyboard();
  auto draft = buildDraft(send);
  if (!draft) return;
  handOver(draft, send);
}

// What the editor holds is now a draft of its own (kept or on its way): the
// draft it was reopened from is replaced, once the new one is stored. One
// the store refused leaves the reopened draft in the store as it was.
void NREditViewController::handOver(const std::shared_ptr<NRDraftType>& draft, bool send) {
  const bool taken = NRLogicService::shareService()->draftmanagerSaveDraft(draft, send);
  if (openDraftIdx_) {
    if (taken)
      NRDraftOpenList::finish(*openDraftIdx_);
    else
      NRDraftOpenList::release(*openDraftIdx_);
  }
  // Cleared whether or not the store took the draft, so the same index is not finished or released
  // a second time.
  openDraftIdx_.reset();
}

// The program ends (the window closed, a signal, the display gone) while
// the editor is open: what it holds is kept as a draft, as the close
// question's 保存草稿 keeps it, so that nothing typed is lost. Nothing is
// sent. An editor that holds nothing new, or that already sent or kept what
// it holds, keeps nothing. The private-message writer builds no drafts: its
// words go where the conversation keeps its unsent words, into the input of
// the conversation with its receiver (after words already waiting there);
// without a receiver there is no conversation, and they are kept as a draft.
void NREditViewController::keepAtProgramEnd() {
  // isLock_ is what tells that the content was already sent or kept: saveToDraftWithSend sets it
  // through setEditEvent(false). Both ways of keeping the words below set it too, so a second call
  // adds nothing.
  if (closed_ || isLock_ || !editView_) return;
  if (type_ == 6) {
    const std::string words = editView_->getContentViewText();
    // Words made up of spaces, tabs and line ends alone count as nothing typed.
    if (words.find_first_not_of(" \t\r\n") == std::string::npos) return;
    if (toAccount_ && toAccount_->accountId() && !toAccount_->accountId()->empty()) {
      if (auto session = NRPrivateMessageIndexManage::shareManager()->getSessionManageWithSimpleAcct(toAccount_)) {
        setEditEvent(false);
        const std::string waiting = session->loadInputText();
        // Waiting words "a" and new words "b" are saved as "a", a line break, then "b". Without
        // waiting words there is no leading line break.
        session->saveInputText(waiting.empty() ? words : waiting + "\n" + words);
        return;
      }
    }
  } else if (!isEditTextChanged()) {
    return;
  }
  setEditEvent(false);
  auto draft = buildDraft(false);
  if (!draft) return;
  handOver(draft, false);
}

// Gathers the editor's state into a new draft: first the fields common to all types, then what the
// message type adds or overrides. Returns null when getMsgType() gives -1, and both callers then
// hand nothing over. Storing and sending are left to handOver.
std::shared_ptr<NRDraftType> NREditViewController::buildDraft(bool send) {
  // Every send, a share included, is stored as a draft before it leaves and
  // stays there until the service has it: a program that ends during the
  // send finds it again (or finds it sent) at the next start.
  auto draft = std::make_shared<NRDraftType>();
  if (picImage_) {
    // Full JPEG quality is used on Wi-Fi, for type 10, or when the setting equals 1; otherwise
    // 0.6. If encoding fails, the draft is built without its picture.
    const bool best = NRUtils::isCurrentNetWorkWiFi() || type_ == 10 ||
                      NRConfig::valueForSettingKey("KeyForPictureQualityOfSetting", true).toInt64() == 1;
    if (auto jpeg = pf::gfx::encodeJPEG(*picImage_, best ? 1.0 : 0.6)) draft->setImage(*jpeg);
  }
  const std::int32_t msgType = getMsgType();
  if (msgType == -1) return nullptr;

  // Only the low byte fits here: 1004 would be stored as 236 and 1005 as 237. The switch at the
  // end sets the post type to 0 for both, so those cases must stay.
  draft->setPostType(static_cast<std::uint8_t>(msgType & 0xFF));
  draft->setContent(editView_->getContentViewText());
  // A place the user picked goes before the plain position. With neither, the draft carries no
  // location.
  if (selectedPoiInfo_)
    draft->setGpsInfo(poiInfoToGpsInfo(selectedPoiInfo_));
  else if (gpsInfo_)
    draft->setGpsInfo(gpsInfo_);
  if (shareInfo_) draft->setShareInfo(shareInfo_);
  draft->setIsTriggerSend(true);
  draft->setTitle(editView_->titleView()->titleLable()->text());
  draft->setSaveDate(pf::core::now());
  // The editor's own type is kept next to the post type because didSelectedDraft needs it to
  // recognise a type 10 draft, which it does not look for in the post type.
  draft->setRealType(static_cast<std::uint8_t>(type_));
  if (microGroupInf_) {
    draft->setWqType(microGroupInf_->wqType());
    draft->setWqName(microGroupInf_->wqName());
    draft->setWqId(microGroupInf_->wqId());
  }
  // The same check box is stored in two ways: as the sync choice for type 8 with a group, and
  // otherwise as hasChecked, which case 4 below reads.
  if (type_ == 8 && microGroupInf_)
    draft->setIsSyncToPelTo(editView_->checked());
  else
    draft->setHasChecked(editView_->checked());
  // The draft gets a serial number of its own and not the reopened draft's index. That is why
  // handOver has to finish the old one separately.
  draft->setIdx(NRConfig::sharedInstance()->serialNumber());

  // Copies the quoted message into flat fields, so the draft can show it later without the message
  // itself. Of its picture only a yes or no is kept. draftTypeToDataMsgRecord is the way back.
  // Without a quoted message the fields are left alone.
  auto copyRel = [&] {
    auto quoted = quotedMessage();
    if (!quoted) return;
    draft->setRelMessageId(quoted->msgId());
    if (auto author = quoted->account()) {
      draft->setRelAccountId(author->accountId());
      draft->setRelAccountNickName(author->nickName());
      draft->setRelFaceUrl(author->faceUrl());
    }
    draft->setRelMessageDate(quoted->time());
    draft->setRelContent(quoted->content());
    draft->setRelMsgHasImage(quoted->imageUrl().has_value() && !quoted->imageUrl()->empty());
  };
  switch (msgType) {
    case 1:
    case 2:
      copyRel();
      break;
    case 4:
      copyRel();
      // With the box ticked, type 4 is stored as post type 2. This relies on hasChecked having
      // been set above.
      if (draft->hasChecked()) draft->setPostType(2);
      break;
    case 1004:
      draft->setTitle(std::string("广播"));
      draft->setPostType(0);
      break;
    case 1005:
      draft->setPostType(0);
      break;
    default:
      break;
  }
  return draft;
}

// Locks or unlocks all input parts of the panel together and records the result in isLock_. The
// picture view and the face board may be absent. A face board created later is not covered, which
// is why the rotation code calls this again.
void NREditViewController::setEditEvent(bool enabled) {
  auto text = editView_->getTextViewOfEditContent();
  text->setEditable(enabled);
  editView_->toolBarView()->setUserInteractionEnabled(enabled);
  editView_->titleView()->setUserInteractionEnabled(enabled);
  editView_->userList()->setUserInteractionEnabled(enabled);
  if (editView_->picView()) editView_->picView()->setUserInteractionEnabled(enabled);
  if (faceBorad_) faceBorad_->setUserInteractionEnabled(enabled);
  isLock_ = !enabled;
}

// Tells whether there is something worth asking about or keeping. The answer decides the close
// question, the drafts button and whether keepAtProgramEnd stores a draft. tempSavedEditText_ is
// the text to compare with; without it, whatever text is there counts as changed.
bool NREditViewController::isEditTextChanged() const {
  if (type_ == 6) return false;
  if (type_ == 9) {
    // Only the words typed after the share label count: the label and the
    // shared picture come with the editor.
    const std::string& typed = editView_->getTextViewOfEditContent()->text();
    return !typed.empty() && (!tempSavedEditText_ || typed != *tempSavedEditText_);
  }
  // More than 139 left is taken as no text: 140 left is unchanged, while 139 left goes on to the
  // comparison.
  const bool textDiffers = editView_->leftCount() <= 139 &&
                           (!tempSavedEditText_ || editView_->getContentViewText() != *tempSavedEditText_);
  // For type 10 a picture alone is not a change; for the types below it is.
  if (type_ == 10) return textDiffers;
  return textDiffers || editView_->hasPicImage();
}

// The drafts button is there only while the editor holds nothing new, since choosing a draft
// replaces the content. Type 9 and an empty draft list do without it, and for type 10 it is not
// added here. Removal because of new text is animated; the other removals are not.
void NREditViewController::updateDraftButtonDisplayStatus() {
  auto bar = editView_->toolBarView();
  if (type_ == 9) {
    if (bar->isAvailableForDraftButton()) bar->removeDraftButton(false);
    return;
  }
  if (!isAvailableForDraft_) {
    if (bar->isAvailableForDraftButton()) bar->removeDraftButton(false);
    return;
  }
  if (isEditTextChanged()) {
    if (bar->isAvailableForDraftButton()) bar->removeDraftButton(true);
  } else if (type_ != 10) {
    bar->addDraftButton(true);
  }
}

void NREditViewController::textViewDidChangeForContent(pf::ui::TextView&) { updateDraftButtonDisplayStatus(); }

// Flies a picture of the text, and of the attached picture if there is one, into the drafts
// button, shakes the button and closes the editor. The draft must already be stored, because the
// text view is emptied on the way, and the drafts button must be in the tool bar.
void NREditViewController::doSaveDraftAnmiation() {
  auto text = editView_->getTextViewOfEditContent();
  auto pane = editView_->contentView();
  // A picture of the text, flown into the drafts button.
  auto copy = std::make_shared<pf::ui::TextView>(pane->frame());
  copy->setText(text->text());
  copy->setFont(text->font());
  copy->setTextColor(text->textColor());
  copy->setBackgroundColor(pf::gfx::Color::clear());
  // Emptied only after the copy has taken its text, font and colour, so the words seem to leave
  // the panel.
  text->setText(std::string());
  auto snapshot = pf::ui::Renderer::renderView(*copy);
  auto textCopy = std::make_shared<pf::ui::ImageView>(pane->frame());
  textCopy->setImage(snapshot);
  editView_->addSubview(textCopy);
  std::shared_ptr<pf::ui::ImageView> picCopy;
  if (auto pic = editView_->picView(); pic && pic->superview() == editView_ && picImage_) {
    picCopy = std::make_shared<pf::ui::ImageView>(pic->frame());
    picCopy->setImage(pic->imageView()->image());
    editView_->addSubview(picCopy);
  }
  auto bar = editView_->toolBarView();
  const auto draftFrame = bar->draftButton()->frame();
  // The button's frame is relative to the tool bar and the tool bar's to the panel, so the origins
  // are added to get the button's centre in the panel, where the copies live. A bar at (0, 200)
  // with a 40 by 30 button at (300, 10) gives (320, 225).
  const pf::gfx::Point target{bar->frame().origin.x + draftFrame.origin.x + draftFrame.size.width / 2,
                              bar->frame().origin.y + draftFrame.origin.y + draftFrame.size.height / 2};
  std::weak_ptr<NREditViewController> weak = self();
  pf::ui::View::animateWithDuration(
      1.0, 0, pf::ui::kAnimationOptionCurveEaseOut,
      [textCopy, picCopy, target] {
        const Rect end(target.x - 1, target.y - 1, 2, 2);
        textCopy->setFrame(end);
        textCopy->setAlpha(0.2);
        if (picCopy) {
          picCopy->setFrame(end);
          picCopy->setAlpha(0.2);
          picCopy->setTransform(pf::gfx::AffineTransform::rotation(360));
        }
      },
      [weak, textCopy](bool) {
        textCopy->removeFromSuperview();
        auto s = weak.lock();
        if (!s || !s->editView_) return;
        // Shake the drafts button three times, then close half a second later.
        auto button = s->editView_->toolBarView()->draftButton();
        const Rect rest = button->frame();
        pf::ui::View::beginAnimations("shake");
        pf::ui::View::setAnimationDuration(0.1);
        pf::ui::View::setAnimationRepeatCount(3);
        button->setFrame(rest.offsetBy(-2, 0));
        button->setFrame(rest.offsetBy(2, 0));
        pf::ui::View::commitAnimations();
        pf::core::Timer::scheduled(0.5, false, [weak](pf::core::Timer&) {
          if (auto s = weak.lock()) s->doCloseAnimation();
        });
      });
}

// Rebuilds the quoted message from the flat fields that buildDraft saved. It also changes the
// editor: microGroupInf_ is set from the draft, or cleared when the draft has no group id above 0.
// The result depends on type_, so that must be settled before the call.
std::shared_ptr<NRDataMsgRecord> NREditViewController::draftTypeToDataMsgRecord(const std::shared_ptr<NRDraftType>& d) {
  if (!d) return nullptr;
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setMsgId(d->relMessageId());
  record->setTime(d->relMessageDate());
  record->setContent(d->relContent());
  // The string only marks that there was a picture. Being non-empty, it makes copyRel store the
  // same yes again when this editor's content is saved.
  if (d->relMsgHasImage()) record->setImageUrl(std::string("hasImage"));
  record->setShareInfo(d->shareInfo());
  if (type_ != 9) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(d->relAccountId());
    account->setNickName(d->relAccountNickName());
    account->setFaceUrl(d->relFaceUrl());
    record->setAccount(account);
  }
  if (d->wqId() > 0) {
    record->setWqId(d->wqId());
    record->setWqType(d->wqType());
    record->setWqName(d->wqName());
    auto group = std::make_shared<NRDataWQSmpInf>();
    group->setWqId(d->wqId());
    group->setWqType(d->wqType());
    group->setWqName(d->wqName());
    microGroupInf_ = group;
  } else {
    microGroupInf_.reset();
  }
  return record;
}

// Replaces the editor's whole content with the chosen draft. The order counts: the old state is
// cleared first, then the type is settled, and the title, layout, check box and text are set up
// from that type.
void NREditViewController::didSelectedDraft(const std::shared_ptr<NRDraftType>& d) {
  if (!d) return;
  // A draft opened before goes back to the lists as it was stored: only
  // sending or keeping what the editor holds replaces it.
  if (openDraftIdx_ && *openDraftIdx_ != d->idx()) NRDraftOpenList::release(*openDraftIdx_);
  openDraftIdx_.reset();
  // Remembered only when the open list knows the draft. handOver later uses the index to finish or
  // release it.
  if (NRDraftOpenList::isOpen(d->idx())) openDraftIdx_ = d->idx();
  dismissPopover(true);
  msgData_.reset();
  toAccount_.reset();
  picImage_.reset();
  // With no saved text to compare with, the reopened words count as changed, so closing the editor
  // asks before they are given up.
  tempSavedEditText_.reset();
  contentLabelText_.reset();
  draftType_.reset();
  NRLogicService::shareService()->LBSCancel();
  forgetPlace();
  auto location = editView_->toolBarView()->locationControlView();
  if (auto gps = d->gpsInfo()) {
    location->setLocationButtonType(0);
    location->setLocationName(gps->mchtName().value_or(""));
    gpsInfo_ = gps;
  } else {
    location->setLocationButtonType(1);
    location->setGuageHide(true);
    location->errorInfoLabel()->setHidden(true);
    location->hideLocationName();
  }
  if (d->wqId() > 0) {
    auto group = std::make_shared<NRDataWQSmpInf>();
    group->setWqName(d->wqName());
    group->setWqId(d->wqId());
    group->setWqType(d->wqType());
    microGroupInf_ = group;
  } else {
    microGroupInf_.reset();
  }
  // Type 10 is recognised by the stored editor type alone. The other types are worked out from the
  // post type.
  type_ = d->realType() == 10 ? 10 : toEditType(d->postType());
  if (type_ == 9) {
    shareInfo_ = d->shareInfo();
    toAccount_.reset();
    // Without its share record the kept share goes out as a post.
    if (shareInfo_)
      contentLabelText_ = shareLabelText(shareInfo_);
    else
      type_ = 1;
  }
  if (editView_->picView()) editView_->removePicView();
  // Types 2, 4 and 5 are built around a quoted message and take their receiver from its author.
  // Only the other types bring a picture back from the draft.
  if (type_ == 2 || type_ == 4 || type_ == 5) {
    msgData_ = draftTypeToDataMsgRecord(d);
    toAccount_ = msgData_->account();
    editView_->setTitleView(type_, msgData_, toAccount_);
    isAvailableForOriginal_ = true;
    setUpQuotedMessage();
  } else {
    if (d->image())
      if (auto picture = pf::gfx::decodeImage(*d->image())) {
        picImage_ = picture;
        editView_->addPicView(picture);
      }
    editView_->setTitleView(microGroupInf_ && type_ == 8 ? 8 : 1, nullptr, nullptr);
    isAvailableForOriginal_ = false;
  }
  editView_->relayoutViewsWithType(type_, isAvailableForOriginal_);
  // Group type 0 shows the sync box in the state it was saved in, while group type 1 hides it.
  if (type_ == 8 && d->wqId() > 0 && d->wqType() == 0) {
    editView_->toolBarView()->showCheckBox(true, d->isSyncToPelTo());
    editView_->setChecked(d->isSyncToPelTo());
  } else if (microGroupInf_ && microGroupInf_->wqType() == 1) {
    editView_->toolBarView()->showCheckBox(false, false);
  }
  auto text = editView_->getTextViewOfEditContent();
  // For type 9 the share label has a view of its own, so the text view is given only the words
  // typed after it.
  editView_->setTextToShareContentLable(contentLabelText_.value_or(""));
  text->setText(type_ == 9 ? typedAfterShareLabel(d->content().value_or(""), contentLabelText_.value_or(""))
                           : d->content().value_or(""));
  editView_->updateCharacterCounter(*text, *editView_->contentView()->shareContentLable());
  updateDraftButtonDisplayStatus();
  updateEditViewSize();
  giveKeyboardBackAfterChooser();
  // Asked again now that this draft has been chosen. If none is left to list, the button goes,
  // even if updateDraftButtonDisplayStatus has just added it.
  isAvailableForDraft_ = !NRDraftOpenList::listedDrafts().empty();
  if (!isAvailableForDraft_) editView_->toolBarView()->removeDraftButton(true);
}
