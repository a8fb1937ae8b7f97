// The editor's toolbar answers, inserts and location.
#include "ComposeSupport.h"
#include "compose/NRDraftOpenList.h"
#include "compose/NRDraftViewController.h"
#include "compose/NRFaceKeyBoard.h"
#include "compose/NRLocationButton.h"
#include "compose/NRLocationControlView.h"
#include "compose/NRLocationListViewController.h"
#include "compose/NREditViewController.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"

namespace {

// UTF-16 units of a UTF-8 text.
std::size_t units16(const std::string& s) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx), one per character, and counts a
  // four-byte lead twice because UTF-16 stores such a character as a surrogate pair. "a" followed
  // by an emoji is five bytes but gives 1 + 2 = 3.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) n += (c & 0xF8) == 0xF0 ? 2 : 1;
  return n;
}

// The byte offset of a UTF-16 position; a position inside a character (a
// saved position that no longer falls on a boundary) moves to the next
// boundary; positions past the end give the end.
std::size_t byteOffsetOf(const std::string& s, std::size_t units) {
  std::size_t seen = 0;
  std::size_t i = 0;
  while (i < s.size() && seen < units) {
    const unsigned char c = s[i];
    // The lead byte gives the length of the character. A byte that cannot start one counts as a
    // single-byte character, so the loop moves forward even on malformed text.
    const int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // Must count the way units16 does, or saved cursor positions and text lengths would no longer
    // agree. For "a", an emoji and "b", position 2 lies inside the surrogate pair: the count goes
    // from 1 to 3 and the result is byte 5, just after the emoji.
    seen += n == 4 ? 2 : 1;
    i += std::size_t(n);
  }
  // A sequence cut off at the end of the text can push i past the last byte. The clamp keeps the
  // result usable as an insert position.
  return std::min(i, s.size());
}

}  // namespace

std::shared_ptr<NRDataGpsInfo> NREditViewController::poiInfoToGpsInfo(const std::shared_ptr<NRDataPoiInfo>& poi) {
  auto gps = std::make_shared<NRDataGpsInfo>();
  // Callers get a record even for a null place; it just has none of the fields below filled in.
  if (!poi) return gps;
  gps->setPoiId(poi->poiId());
  gps->setMchtName(poi->name());
  gps->setAddress(poi->address());
  gps->setLatitude(poi->lat());
  gps->setLongitude(poi->lon());
  return gps;
}

void NREditViewController::editViewToolbarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) {
  if (!button) return;
  // The cursor is saved before any chooser or face keyboard takes the focus, because insertText
  // and userDidSelectedWithAccountArray later insert at textLocation_ rather than asking the view
  // again.
  textLocation_ = editView_->getTextViewOfEditContent()->selectedRange();
  switch (button->tag()) {
    case 10:
      if (!isLockLBS_) locationSwitchClicked();
      break;
    case 11:
      openPlaceChooser();
      break;
    case 12: {
      auto topics = NRTopicForEditViewController::init();
      topics->setDelegate(std::static_pointer_cast<NRTopicForEditViewControllerDelegate>(self()));
      presentChooser(topics, {320, 480}, editView_->toolBarView()->sharpButton(), pf::ui::kPopoverArrowDirectionRight);
      break;
    }
    case 13: {
      auto chooser = NRAtSelectedViewController::atSelectedViewController();
      chooser->setSelectorDelegate(std::static_pointer_cast<AccountSelectorDelegate>(self()));
      presentChooser(chooser, {320, 480}, editView_->toolBarView()->atButton(), pf::ui::kPopoverArrowDirectionRight);
      break;
    }
    // Toggles between the two keyboards. With the system keyboard up, the face keyboard replaces
    // it; with only a face keyboard present, the system one comes back; with neither, the face
    // keyboard opens.
    case 14:
      if (editView_->isKeyboardAvailable()) {
        editView_->hideKeyboard();
        showFaceboardWithAnimation();
      } else if (faceBorad_) {
        editView_->showKeyboard();
        hideFaceboard();
      } else {
        showFaceboardWithAnimation();
      }
      break;
    case 17:
      openSheet(kSheetClear, true);
      break;
    case 15:
    case 16:
      // Both picture buttons share one picker and differ only in the flag: tag 15 passes true, tag
      // 16 false. An editor of type 9 ignores both.
      if (type_ != 9) openImagePicker(button->tag() == 15);
      break;
    case 18:
      openDraftList();
      break;
    default:
      // The topic, account, picture and draft choosers join later.
      break;
  }
}

namespace {
// One maker is shared by all editors. As a function-local static it is built on first use, so it
// can be set from another file's static initialisation without depending on initialisation order.
NREditViewController::ReceiverPickerMaker& receiverPickerMaker() {
  static NREditViewController::ReceiverPickerMaker maker;
  return maker;
}
}  // namespace

// Hands back the previous maker so that the caller can put it back later. An empty maker is
// allowed: the add-user button then opens no picker.
NREditViewController::ReceiverPickerMaker NREditViewController::setReceiverPickerMaker(ReceiverPickerMaker maker) {
  auto old = std::move(receiverPickerMaker());
  receiverPickerMaker() = std::move(maker);
  return old;
}

void NREditViewController::editViewUserListAddUserButtonClicked(const std::shared_ptr<pf::ui::Button>& button) {
  takeKeyboardForChooser();
  dismissPopover(false);
  const auto& maker = receiverPickerMaker();
  auto picker = maker ? maker(self()) : nullptr;
  if (!picker || !button) return;
  auto nav = pf::ui::NavigationController::create(picker);
  popover_ = std::make_shared<pf::ui::PopoverController>(nav);
  popover_->setDelegate(std::static_pointer_cast<pf::ui::PopoverControllerDelegate>(self()));
  popover_->setPopoverContentSize({320, 480});
  popoverAnchor_ = button;
  popoverArrow_ = pf::ui::kPopoverArrowDirectionRight;
  // A frame is expressed in the parent's coordinates, so the rectangle is passed together with the
  // superview; the button itself stands in when it has no parent.
  auto holder = button->superview();
  popover_->presentPopoverFromRect(button->frame(), holder ? holder : button, pf::ui::kPopoverArrowDirectionRight, true);
}

void NREditViewController::atSelectedViewControllerRelayut(pf::gfx::Size size) {
  if (!popover_ || !popover_->isPopoverVisible()) return;
  auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(popover_->contentViewController());
  // The popover is shared by all choosers, so the resize applies only while the account chooser is
  // the page on show.
  if (!nav || !std::dynamic_pointer_cast<NRAtSelectedViewController>(nav->visibleViewController())) return;
  // Only the width follows the request. A 320 by 480 popover asked for width 600 becomes 600 by
  // 480.
  popover_->setPopoverContentSize({size.width, popover_->popoverContentSize().height}, true);
}

void NREditViewController::picViewImageButtonClicked() {
  if (picImage_) {
    // picImage_ stays set here, so only the small picture view goes away;
    // picViewCancelButtonClicked is the one that drops the image as well.
    showPreview(picImage_);
    editView_->removePicView();
  }
  if (editView_->isKeyboardAvailable()) editView_->hideKeyboard();
}

void NREditViewController::picViewCancelButtonClicked() {
  editView_->removePicView();
  picImage_.reset();
  if (!editView_->isKeyboardAvailable()) editView_->showKeyboard();
  updateDraftButtonDisplayStatus();
}

// Inserts at the saved cursor, not the view's current one, then moves the saved cursor past the
// insert, so several faces chosen in a row land one after another. Positions are in UTF-16 units,
// while the string is edited in bytes.
void NREditViewController::insertText(const std::string& inserted, bool fromChooser) {
  auto text = editView_->getTextViewOfEditContent();
  std::string now = text->text();
  const std::size_t length = units16(now);
  // The text may have become shorter since the cursor was saved; a position past the end means
  // appending.
  const std::size_t point = textLocation_.location < length ? textLocation_.location : length;
  const std::size_t byte = byteOffsetOf(now, point);
  // Counted again from the byte offset, because byteOffsetOf may have moved the position forward
  // to a character boundary. With "a" and an emoji, a saved position of 2 becomes byte 5 and 3
  // units, so inserting "#x#" leaves the cursor at 6.
  const std::size_t pointUnits = units16(now.substr(0, byte));
  now.insert(byte, inserted);
  text->setText(now);
  textLocation_.location = pointUnits + units16(inserted);
  // Set after the text, since the new cursor position may lie beyond the end of the old text.
  text->setSelectedRange(textLocation_);
  editView_->updateCharacterCounter(*text, *editView_->contentView()->shareContentLable());
  updateDraftButtonDisplayStatus();
  // Faces arrive with false: they come from the face keyboard, so there is no popover to close and
  // no keyboard to give back.
  if (fromChooser) {
    dismissPopover(true);
    giveKeyboardBackAfterChooser();
    text->setSelectedRange(textLocation_);  // taking the focus again keeps the cursor after the insert
  }
}

// Adds all the mentions in one edit, so the text view and the counter are updated once. An empty
// list leaves the text as it was but still closes the chooser.
void NREditViewController::userDidSelectedWithAccountArray(const std::vector<std::string>& accountIds) {
  auto text = editView_->getTextViewOfEditContent();
  std::string now = text->text();
  const std::size_t length = units16(now);
  std::size_t point = textLocation_.location < length ? textLocation_.location : length;
  std::size_t byte = byteOffsetOf(now, point);
  point = units16(now.substr(0, byte));
  for (const auto& id : accountIds) {
    const std::string inserted = "@" + id + " ";
    now.insert(byte, inserted);
    // Two positions advance together: bytes for the next insert and UTF-16 units for the cursor.
    // With "hi ", the cursor at 3 and the ids "ann" and "bob", the text becomes "hi @ann @bob "
    // and the cursor ends at 3 + 5 + 5 = 13.
    byte += inserted.size();
    point += units16(inserted);
  }
  text->setText(now);
  textLocation_.location = point;
  text->setSelectedRange(textLocation_);
  editView_->updateCharacterCounter(*text, *editView_->contentView()->shareContentLable());
  updateDraftButtonDisplayStatus();
  dismissPopover(true);
  giveKeyboardBackAfterChooser();
  text->setSelectedRange(textLocation_);  // taking the focus again keeps the cursor after the insert
}

void NREditViewController::userDidSelectedWithAccount(const std::string& accountId) {
  // The trailing space separates the mention from whatever is typed next.
  insertText("@" + accountId + " ", true);
}

void NREditViewController::userDidSelectedWithTopic(const std::string& topic) { insertText("#" + topic + "#", true); }

void NREditViewController::selectFaceInFaceBoard(const pf::core::Notification& n) {
  if (n.name != kFaceDragedNotification && n.name != kFaceChoosedNotification) return;
  // Only this editor's own keyboard: a face chosen on another page's keyboard
  // goes to that page alone.
  const auto* sender = n.object.object();
  // Compares identity, not content. The cast brings both sides to the same base class pointer, and
  // without a face keyboard of its own the editor accepts nothing.
  if (!faceBorad_ || !sender || sender->get() != static_cast<pf::core::Object*>(faceBorad_.get())) return;
  const auto* info = n.userInfo.dictionary();
  if (!info) return;
  auto it = info->find(kReplaceTextKey);
  if (it == info->end() || !it->second.string()) return;
  if (!editView_) return;
  insertText(*it->second.string(), false);
}

void NREditViewController::privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account) {
  toAccount_.reset();
  if (account) {
    // An account without a nickname shows an empty label but is still kept as the receiver.
    editView_->userList()->setUserLabelText(account->nickName().value_or(""));
    toAccount_ = account;
  }
  dismissPopover(true);
  giveKeyboardBackAfterChooser();
}

// ---- location ----------------------------------------------------------------------

void NREditViewController::forgetPlace() {
  // The located place and the hand-picked one are dropped together. openPlaceChooser prefers the
  // picked one, so leaving it behind would mark an outdated choice after a new fix.
  gpsInfo_.reset();
  selectedPoiInfo_.reset();
}

void NREditViewController::startLocating() {
  auto location = editView_->toolBarView()->locationControlView();
  auto service = NRLogicService::shareService();
  location->setLocationButtonType(1);
  location->setGuageHide(false);
  // Any earlier request is cancelled before the observer and limits are set, so the new run starts
  // from a clean state. Its outcome comes back through LBSGettingPoiSucceed or LBSGettingFailed.
  service->LBSCancel();
  service->LBSSetObserver(std::static_pointer_cast<NRLocationManagerDelegate>(self()));
  service->LBSResetAccuracyAndTimeout(1000, 3);
  service->LBSStartLocateWithPoiInfo(true);
}

void NREditViewController::locationSwitchClicked() {
  auto location = editView_->toolBarView()->locationControlView();
  // Button type 0 is set only once a named place was found, and a visible gauge means a search is
  // running. A click therefore starts locating only when neither holds; otherwise it switches
  // location off. Either way the choice is stored in NRConfig.
  if (location->isGauageHide() && location->locationButtonType() != 0) {
    NRConfig::setLBSOpenningStateWhenBroadcast(true);
    startLocating();
  } else {
    forgetPlace();
    location->setLocationButtonType(1);
    location->setGuageHide(true);
    location->errorInfoLabel()->setHidden(true);
    location->hideLocationName();
    NRLogicService::shareService()->LBSCancel();
    NRConfig::setLBSOpenningStateWhenBroadcast(false);
  }
}

void NREditViewController::openPlaceChooser() {
  takeKeyboardForChooser();
  dismissPopover(false);
  auto service = NRLogicService::shareService();
  // Stops location callbacks to this editor while the user picks; a late result would otherwise
  // forget the current place and overwrite its name. startLocating registers the editor again.
  service->LBSRemoveObserver(std::static_pointer_cast<NRLocationManagerDelegate>(self()));
  auto chooser = NRLocationListViewController::initWithDataGpsInfo(gpsInfo_);
  popoverAnchor_ = editView_->toolBarView()->locationControlView()->nameButton();
  popoverArrow_ = pf::ui::kPopoverArrowDirectionLeft;
  // The place to mark in the list: a hand-picked one wins over the located one, and 0 stands for
  // neither. With 42 picked and 7 located, 42 is marked.
  const std::int64_t lived = selectedPoiInfo_ ? selectedPoiInfo_->poiId() : gpsInfo_ ? gpsInfo_->poiId() : 0;
  chooser->setLivedCellWithPoiId(lived);
  chooser->setSelectorDelegate(std::static_pointer_cast<NRLocationListSelectorDelegate>(self()));
  auto nav = pf::ui::NavigationController::create(chooser);
  popover_ = std::make_shared<pf::ui::PopoverController>(nav);
  popover_->setDelegate(std::static_pointer_cast<pf::ui::PopoverControllerDelegate>(self()));
  popover_->setPopoverContentSize({360, 360});
  auto control = editView_->toolBarView()->locationControlView();
  popover_->presentPopoverFromRect(control->nameButton()->frame(), control, pf::ui::kPopoverArrowDirectionLeft, true);
}

void NREditViewController::LBSGettingPoiSucceed() {
  auto location = editView_->toolBarView()->locationControlView();
  location->setGuageHide(true);
  // Cleared before the new result is read, so a result without a usable name leaves no older place
  // behind.
  forgetPlace();
  auto gps = NRLogicService::shareService()->LBSGetGpsInfo();
  // A missing record, a missing name and an empty name all count as no location. Button type 1
  // then lets the next click on the switch try again, while type 0 makes it switch off.
  if (gps && gps->mchtName() && !gps->mchtName()->empty()) {
    gpsInfo_ = gps;
    location->setLocationButtonType(0);
    location->setLocationName(*gps->mchtName());
  } else {
    location->setLocationButtonType(1);
    location->setErrorInfo(compose::localized("str_no_location"));
  }
}

void NREditViewController::LBSGettingFailed(std::int32_t) {
  editView_->toolBarView()->locationControlView()->setErrorInfo(compose::localized("str_location_load_failed"));
}

void NREditViewController::didSelectedLocation(const std::shared_ptr<NRDataPoiInfo>& poi) {
  dismissPopover(true);
  // gpsInfo_ is left alone, so the located place stays available beside the pick, which takes
  // precedence when the chooser is opened again.
  selectedPoiInfo_ = poi;
  if (poi) editView_->toolBarView()->locationControlView()->setLocationName(poi->name().value_or(""));
  giveKeyboardBackAfterChooser();
}

// Shared path for the topic, account and draft choosers. The keyboard is taken and the old popover
// closed without animation before popover_ is replaced, so two choosers are not up at once. The
// editor owns the popover and, as its delegate, hears of its dismissal.
void NREditViewController::presentChooser(const std::shared_ptr<pf::ui::ViewController>& chooser, pf::gfx::Size size,
                                          const std::shared_ptr<pf::ui::View>& anchor, unsigned arrow) {
  takeKeyboardForChooser();
  dismissPopover(false);
  auto nav = pf::ui::NavigationController::create(chooser);
  popover_ = std::make_shared<pf::ui::PopoverController>(nav);
  popover_->setDelegate(std::static_pointer_cast<pf::ui::PopoverControllerDelegate>(self()));
  popover_->setPopoverContentSize(size);
  if (!anchor) return;
  popoverAnchor_ = anchor;
  popoverArrow_ = arrow;
  auto holder = anchor->superview();
  popover_->presentPopoverFromRect(anchor->frame(), holder ? holder : anchor, arrow, true);
}

void NREditViewController::openDraftList() {
  auto list = NRDraftViewController::draftViewController();
  list->setSelectorDelegate(std::static_pointer_cast<NRDraftSelectorDelegate>(self()));
  presentChooser(list, {480, 320}, editView_->toolBarView()->draftButton(), pf::ui::kPopoverArrowDirectionLeft);
}

void NREditViewController::dismissPopover(bool animated) {
  if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(animated);
  // Released even when it was no longer visible, so the method can be called at any time, also
  // with no popover at all.
  popover_.reset();
}

void NREditViewController::popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) {
  // The page on show tells which chooser was closed; only the draft list needs the extra step
  // below.
  if (auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(popover.contentViewController()))
    if (std::dynamic_pointer_cast<NRDraftViewController>(nav->visibleViewController())) {
      // The drafts may have changed while the list was open, so availability is read afresh, and
      // the draft button goes once none are left.
      isAvailableForDraft_ = !NRDraftOpenList::listedDrafts().empty();
      if (!isAvailableForDraft_) editView_->toolBarView()->removeDraftButton(true);
    }
  giveKeyboardBackAfterChooser();
  // Comes last because the popover parameter may refer to the very object popover_ owns, and
  // releasing it earlier could destroy it while it is still being read.
  popover_.reset();
}
