// The conversation page's keyboard, emoticon board and picker handlers.
#include "private_messages_ui/NRPrivateMessageDetailView.h"

#include <algorithm>
#include <utility>


#include "PmUiSupport.h"
#include "app_shell/NRPicPreviewView.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "compose/NRFaceKeyBoardController.h"
#include "compose/NRPreviewView.h"
#include "foundation/NRConfig.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImagePickerController.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/PhotoAlbum.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "storage/StoreResult.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Rect;

// ---- Moving the list and the input bar -------------------------------------------------------------

// The list makes room for what rises under it (the keyboard, the emoticon
// board) by growing shorter from its bottom, and gives it back the same way:
// its top stays below the page's title (a list slid up under the title hid
// its first rows and their times there, out of reach), and the rows at its
// bottom stay in sight.
void NRPrivateMessageDetailView::offsetTableView(double x) {
  Rect f = tableView_->frame();
  const double was = f.size.height;
  f.size.height = std::max(0.0, was - x);
  auto rows = tableView_->timelineView();
  const double content = rows->contentSize().height;
  const double offset =
      std::clamp(rows->contentOffset().y + (was - f.size.height), 0.0, std::max(0.0, content - f.size.height));
  auto list = tableView_;
  pf::ui::View::animateWithDuration(kRaiseDuration, [list, rows, f, offset] {
    list->setFrame(f);
    list->layoutIfNeeded();
    rows->setContentOffset({rows->contentOffset().x, offset}, false);
  });
}

void NRPrivateMessageDetailView::raiseInputBar(double h) {
  auto bar = inputView_;
  Rect f = bar->frame();
  f.origin.y -= h;
  pf::ui::View::animateWithDuration(kRaiseDuration, [bar, f] { bar->setFrame(f); });
  offsetTableView(h);
}

// Back to rest: the list's frame and the input bar at fullInputRect_.
static void restAt(NRPrivateMessageDetailView& page) {
  page.restoreTableView();
  auto bar = page.inputView();
  const Rect f = page.fullInputRect();
  pf::ui::View::animateWithDuration(NRPrivateMessageDetailView::kRaiseDuration, [bar, f] { bar->setFrame(f); });
}

void NRPrivateMessageDetailView::closeFaceBoard() {
  if (auto d = actionDelegate()) d->closeFaceBoard();
}

void NRPrivateMessageDetailView::closeKeyboardAndBoard() {
  inputView_->closeKeyboard();
  if (isFaceKeyBoardShowing_) {
    closeFaceBoard();
    isFaceKeyBoardShowing_ = false;
  }
}

// ---- System keyboard ---------------------------------------------------------------------------------

void NRPrivateMessageDetailView::keyBoardWillShow(const pf::core::Notification& n) {
  if (!isEditingNewMsg_ && !popover_) return;
  if (isFaceKeyBoardShowing_) {
    closeFaceBoard();
    isFaceKeyBoardShowing_ = false;
  }
  const auto* info = n.userInfo.dictionary();
  Rect end;
  if (!info) return;
  auto frame = info->find(pf::ui::kKeyboardFrameEndUserInfoKey);
  if (frame == info->end() || !frame->second.string() || !pf::ui::rectFromString(*frame->second.string(), &end)) return;
  // The keyboard's frame is given in the orientation's coordinates: its
  // height covers the page in both orientations.
  const double height = end.size.height;
  double c = height - keyboardHeight_;
  if (keyboardHeight_ == 0) c += 40;
  raiseInputBar(c);
  keyboardHeight_ = height;
  isToShowKeyboard_ = false;
}

void NRPrivateMessageDetailView::keyBoardDidShow(const pf::core::Notification&) {
  if (isEditingNewMsg_) scrollViewToButtom();
}

void NRPrivateMessageDetailView::keyBoardWillHide(const pf::core::Notification&) {
  if (isSearchBarEndEditing_ || isToShowFaceboard_) return;
  restAt(*this);
  keyboardHeight_ = 0;
}

void NRPrivateMessageDetailView::keyBoardDidHide(const pf::core::Notification&) { scrollViewToButtom(); }

// ---- Emoticon board ------------------------------------------------------------------------------------

void NRPrivateMessageDetailView::faceKeyBoardWillShow(const pf::core::Notification& n) {
  const double h = n.userInfo[kUserInfoFaceKeyBoardHeight].toDouble();
  double a = h - keyboardHeight_;
  if (keyboardHeight_ == 0) a += 40;
  raiseInputBar(a);
  scrollViewToButtom();
  keyboardHeight_ = h;
  inputView_->updateFaceButton(true);
  isToShowFaceboard_ = false;
  isFaceKeyBoardShowing_ = true;
}

void NRPrivateMessageDetailView::faceKeyBoardWillHide(const pf::core::Notification&) {
  if (!isToShowKeyboard_) {
    restAt(*this);
    keyboardHeight_ = 0;
  }
  inputView_->updateFaceButton(false);
  isFaceKeyBoardShowing_ = false;
}

void NRPrivateMessageDetailView::faceSelectButtonAction() {
  if (isFaceKeyBoardShowing_) {
    isToShowKeyboard_ = true;
    closeFaceBoard();
    isFaceKeyBoardShowing_ = false;
    inputView_->openKeyboard();
  } else {
    isToShowFaceboard_ = true;
    inputView_->closeKeyboard();
    if (auto d = actionDelegate()) d->openFaceBoard();
    isFaceKeyBoardShowing_ = true;
  }
}

void NRPrivateMessageDetailView::faceSelectedInKeyBoard(const pf::core::Notification& n) {
  if (!isFaceKeyBoardShowing_) return;
  if (auto text = n.userInfo["replaceText"].string()) inputView_->insertText(*text);
}

void NRPrivateMessageDetailView::OnReceiveNotificationCloseKeyboard() {
  inputView_->closeKeyboard();
  isToShowKeyboard_ = false;
  if (isFaceKeyBoardShowing_) {
    closeFaceBoard();
    isFaceKeyBoardShowing_ = false;
  }
}

bool NRPrivateMessageDetailView::shouldReceiveTouch(pf::ui::GestureRecognizer&, const pf::ui::Touch&) {
  return isEditingNewMsg_ || isFaceKeyBoardShowing_;
}

// ---- Input bar ------------------------------------------------------------------------------------------

bool NRPrivateMessageDetailView::inputViewShouldBeginEditing(YLPrivateMessageInputView&) {
  isEditingNewMsg_ = true;
  return true;
}

void NRPrivateMessageDetailView::inputViewDidEndEditing(YLPrivateMessageInputView&) { isEditingNewMsg_ = false; }

void NRPrivateMessageDetailView::sendButtonAction(const std::string& text) {
  if (text.empty()) return;
  if (auto s = session()) s->sendPrivateMessage(text);
  inputView_->clearText();
}

// What is typed is kept as it changes: closing the conversation, a switch
// of account or the program's end leaves it for the next opening. A write
// the store refuses (a full disk) is said once, not at every key, until a
// write succeeds; the conversation holds the words for this run meanwhile,
// and the next change written with room stores them.
void NRPrivateMessageDetailView::inputTextDidChange(YLPrivateMessageInputView& bar) {
  if (!keptInputText_) return;  // not read yet: nothing typed is lost by waiting
  closeHandled_ = false;  // still open
  const std::string text = bar.textView() ? bar.textView()->text() : std::string();
  if (text == *keptInputText_) return;
  auto s = session();
  if (!s) return;
  // Kept meanwhile (a retry with room): a new refusal is said again.
  if (!s->isInputTextHeld()) inputNotKeptTold_ = false;
  const int result = s->saveInputText(text);
  if (result == kNRStoreOk) {
    keptInputText_ = text;
    inputNotKeptTold_ = false;
    return;
  }
  if (inputNotKeptTold_) return;
  inputNotKeptTold_ = true;
  tellInputNotKept(result);
}

void NRPrivateMessageDetailView::tellInputNotKept(int storeResult) {
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(
      pmui::localized(NRConfig::notKeptKeyWithNoRoom("str_pm_input_not_kept", storeResult == kNRStoreErrorFull)), 2.0,
      false);
}

// Words a refused save holds are written again at each refresh tick; when
// the conversation closes with them still refused, that is said then.
void NRPrivateMessageDetailView::retryHeldInput(bool closing) {
  if (closing) closeHandled_ = true;
  auto s = session();
  if (!s || !s->isInputTextHeld()) return;
  const std::string held = s->loadInputText();
  const int result = s->retryInputText();
  if (result == kNRStoreOk) {
    keptInputText_ = held;
    inputNotKeptTold_ = false;
    return;
  }
  if (closing) tellInputNotKept(result);
}

// A close by × or by the right panel closing has said what it had to; a
// page replaced in the right panel (another conversation or page opened in
// its place) leaves without either, and is closed here.
void NRPrivateMessageDetailView::willMoveToWindow(const std::shared_ptr<pf::ui::Window>& newWindow) {
  YLView::willMoveToWindow(newWindow);
  const bool leaving = !newWindow && window();
  if (leaving && !closeHandled_) retryHeldInput(true);
  closeHandled_ = false;
}

void NRPrivateMessageDetailView::viewRectChange(float d) {
  offsetTableView(-d);
  scrollViewToButtom();
  fullInputRect_.origin.y += d;
  fullInputRect_.size.height -= d;
}

// ---- Pickers -----------------------------------------------------------------------------------------------

void NRPrivateMessageDetailView::dismissPopover(bool animated) {
  if (!popover_) return;
  popover_->dismissPopoverAnimated(animated);
  popover_.reset();
  popoverAnchor_.reset();
}

void NRPrivateMessageDetailView::openPicker(std::shared_ptr<pf::ui::ViewController> content, pf::gfx::Size size,
                                            const std::shared_ptr<pf::ui::Button>& anchor) {
  faceBoardBeforePicker_ = isFaceKeyBoardShowing_;
  isToShowKeyboard_ = true;
  closeFaceBoard();
  isFaceKeyBoardShowing_ = false;
  inputView_->openKeyboard();
  dismissPopover(false);
  auto self = std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this());
  popover_ = std::make_shared<pf::ui::PopoverController>(std::move(content));
  if (size.width > 0) popover_->setPopoverContentSize(size);
  popover_->setDelegate(std::static_pointer_cast<pf::ui::PopoverControllerDelegate>(self));
  popoverAnchor_ = anchor;
  popover_->presentPopoverFromRect(anchor->frame(), inputView_, pf::ui::kPopoverArrowDirectionRight, true);
}

void NRPrivateMessageDetailView::picButtonAction() {
  auto picker = std::make_shared<pf::ui::ImagePickerController>();
  picker->setDelegate(std::static_pointer_cast<pf::ui::ImagePickerControllerDelegate>(
      std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this())));
  openPicker(picker, {}, inputView_->picButton());
}

void NRPrivateMessageDetailView::cameraButtonAction() {
  auto picker = std::make_shared<pf::ui::ImagePickerController>();
  picker->setSourceType(pf::ui::ImagePickerSourceType::Camera);
  picker->setDelegate(std::static_pointer_cast<pf::ui::ImagePickerControllerDelegate>(
      std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this())));
  openPicker(picker, {}, inputView_->cameraButton());
}

void NRPrivateMessageDetailView::referButtonAction() {
  auto chooser = NRAtSelectedViewController::atSelectedViewController();
  chooser->setSelectorDelegate(std::static_pointer_cast<AccountSelectorDelegate>(
      std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this())));
  openPicker(pf::ui::NavigationController::create(chooser), {320, 480}, inputView_->atBtn());
  isEditingNewMsg_ = true;
}

void NRPrivateMessageDetailView::topicButtonAction() {
  auto chooser = NRTopicForEditViewController::init();
  chooser->setDelegate(std::static_pointer_cast<NRTopicForEditViewControllerDelegate>(
      std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this())));
  openPicker(pf::ui::NavigationController::create(chooser), {320, 480}, inputView_->sharpBtn());
  isEditingNewMsg_ = true;
}

void NRPrivateMessageDetailView::imagePickerControllerDidFinishPickingMediaWithInfo(pf::ui::ImagePickerController& picker,
                                                                                   const pf::ui::ImagePickerInfo& info) {
  auto keep = shared_from_this();
  auto picture = info.editedImage ? info.editedImage : info.originalImage;
  // A camera picture also goes to the album; a save that fails (a full disk
  // says so) is told at once, and the picture can still be sent.
  if (picture && picker.sourceType() == pf::ui::ImagePickerSourceType::Camera) {
    if (const int error = pf::ui::PhotoAlbum::saveImageNow(*picture)) {
      auto tips = NRTipsView::shareInstance();
      tips->hide();
      tips->showFailedTips(pmui::localized(NRConfig::notKeptKeyWithNoRoom(
                               "largerImg_SaveImageFail", error == pf::ui::kPhotoAlbumErrorNoRoom)),
                           2.0, false);
    }
  }
  if (popover_ && popover_->isPopoverVisible()) dismissPopover(true);
  if (picture) showPreview(picture);
}

void NRPrivateMessageDetailView::showPreview(const std::shared_ptr<const pf::gfx::Image>& picture) {
  if (isFaceKeyBoardShowing_) {
    closeFaceBoard();
    isFaceKeyBoardShowing_ = false;
  } else {
    inputView_->closeKeyboard();
  }
  previewImage_ = picture;
  if (auto d = actionDelegate())
    d->openPreview(picture, std::static_pointer_cast<NRPreviewViewDelegate>(
                                std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this())));
}

void NRPrivateMessageDetailView::previewButtonOkClicked() {
  // The picture goes out as the preview shows it, turned by its 左旋转 / 右旋转.
  std::shared_ptr<pf::gfx::Image> picture;
  if (auto d = actionDelegate())
    if (auto overlay = d->getPicPreview())
      if (const auto& content = overlay->preview())
        if (auto preview = std::dynamic_pointer_cast<NRPreviewView>(content->view())) picture = preview->getImage();
  if (!picture && previewImage_) picture = std::const_pointer_cast<pf::gfx::Image>(previewImage_);
  if (picture)
    if (auto s = session()) s->sendImagePrivateMessage(picture);
  previewImage_.reset();
  if (auto d = actionDelegate()) d->closePreview();
  inputView_->openKeyboard();
}

void NRPrivateMessageDetailView::previewButtonCancelClicked() {
  previewImage_.reset();
  if (auto d = actionDelegate()) d->closePreview();
  inputView_->openKeyboard();
}

// A chooser closed: the emoticon board comes back when it was up as the
// chooser opened, else the keyboard.
static void giveBackAfterPicker(NRPrivateMessageDetailView& page, bool faceBoard) {
  if (!faceBoard) {
    page.inputView()->openKeyboard();
    return;
  }
  if (!page.isFaceKeyBoardShowing()) page.faceSelectButtonAction();
}

void NRPrivateMessageDetailView::userDidSelectedWithAccountArray(const std::vector<std::string>& accountIds) {
  std::string text;
  for (const auto& id : accountIds) text += "@" + id + " ";
  inputView_->insertText(text);
  if (popover_ && popover_->isPopoverVisible()) dismissPopover(true);
  popover_.reset();
  giveBackAfterPicker(*this, std::exchange(faceBoardBeforePicker_, false));
}

void NRPrivateMessageDetailView::userDidSelectedWithTopic(const std::string& topic) {
  inputView_->insertText("#" + topic + "#");
  if (popover_ && popover_->isPopoverVisible()) dismissPopover(true);
  popover_.reset();
  giveBackAfterPicker(*this, std::exchange(faceBoardBeforePicker_, false));
}

void NRPrivateMessageDetailView::atSelectedViewControllerRelayut(pf::gfx::Size size) {
  if (!popover_ || !popover_->isPopoverVisible()) return;
  auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(popover_->contentViewController());
  if (!nav || !std::dynamic_pointer_cast<NRAtSelectedViewController>(nav->topViewController())) return;
  popover_->setPopoverContentSize({size.width, popover_->popoverContentSize().height}, true);
}

void NRPrivateMessageDetailView::userSearchBarTextWillEndEditing() { isSearchBarEndEditing_ = true; }
void NRPrivateMessageDetailView::topicSearchBarTextWillEndEditing() { isSearchBarEndEditing_ = true; }

void NRPrivateMessageDetailView::userSearchBarTextDidEndEditing(pf::ui::SearchBar&) {
  inputView_->openKeyboard();
  isSearchBarEndEditing_ = false;
}

void NRPrivateMessageDetailView::topicSearchBarTextDidEndEditing(pf::ui::SearchBar&) {
  inputView_->openKeyboard();
  isSearchBarEndEditing_ = false;
}

void NRPrivateMessageDetailView::popoverControllerDidDismissPopover(pf::ui::PopoverController&) {
  if (std::exchange(faceBoardBeforePicker_, false))
    giveBackAfterPicker(*this, true);
  else if (!inputView_->isKeyboardAvailable())
    inputView_->openKeyboard();
  popover_.reset();
  popoverAnchor_.reset();
}

void NRPrivateMessageDetailView::reLayoutPopover() {
  if (!popover_ || !popover_->isPopoverVisible()) return;
  auto content = popover_->contentViewController();
  std::shared_ptr<pf::ui::Button> anchor;
  if (auto picker = std::dynamic_pointer_cast<pf::ui::ImagePickerController>(content)) {
    anchor = picker->sourceType() == pf::ui::ImagePickerSourceType::Camera ? inputView_->cameraButton()
                                                                          : inputView_->picButton();
  } else if (auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(content)) {
    auto top = nav->topViewController();
    if (std::dynamic_pointer_cast<NRAtSelectedViewController>(top)) anchor = inputView_->atBtn();
    if (std::dynamic_pointer_cast<NRTopicForEditViewController>(top)) anchor = inputView_->sharpBtn();
  }
  if (!anchor) return;
  popoverAnchor_ = anchor;
  popover_->presentPopoverFromRect(anchor->frame(), inputView_, pf::ui::kPopoverArrowDirectionRight, true);
}
