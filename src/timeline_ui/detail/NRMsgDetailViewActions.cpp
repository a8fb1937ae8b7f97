// The actions on the detail page's message: the head strip's editor and keep
// buttons, the "more" sheet (delete, dialog, mail, copy, shield, report) and
// the answers of the managers they call.
#include <climits>
#include <cstdio>

#include "app_shell/NRCombineButton.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "compose/NREditViewController.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Pasteboard.h"
#include "protocol/NRBaseResponse.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRMsgDetailView.h"
#include "IgnoringCase.h"

namespace {

using pf::core::localized;

using nrtimeline::equalIgnoringCase;

// A value of a mailto field: every byte but the unreserved ones as %XX (UTF-8).
std::string percentEncoded(const std::string& value) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned, so a byte above 127 is a valid argument for isalnum and its
  // high half stays within the table. A space (0x20) becomes %20, and a two-byte character C3 A9
  // becomes %C3%A9.
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Labels and clicks both go through the list of these values that sheetActions returns, so no
// index is tied to a fixed meaning. None is never put into that list.
enum class SheetAction { None, Delete, Dialog, Mail, Copy, Shield, Inform };

}  // namespace

// A missing message, account, account ID or current user counts as not own, so the delete entry is
// offered only on a positive match.
bool NRMsgDetailView::isOwnMessage() const {
  auto account = msgRecord_ ? msgRecord_->account() : nullptr;
  const auto current = NRConfig::unOfCurrentUser();
  if (!account || !account->accountId() || !current) return false;
  return equalIgnoringCase(*account->accountId(), *current);
}

// ---- Editor buttons ----

namespace {

// Only the group's ID and type are filled in, since the message carries nothing more here; the
// other fields keep their defaults.
std::shared_ptr<NRDataWQSmpInf> groupOf(const NRDataMsgRecord& record) {
  auto info = std::make_shared<NRDataWQSmpInf>();
  info->setWqId(record.wqId());
  info->setWqType(record.wqType());
  return info;
}

}  // namespace

// The group editor needs both the page's microgroup flag and a positive group ID on the message.
// If either is missing, the plain editor opens with the message alone.
void NRMsgDetailView::onReplyButtonCallBack() {
  if (!msgRecord_) return;
  if (invokedByMicrogroup_ && msgRecord_->wqId() > 0) {
    NREditViewController::shareShowRebroadcaseEditViewControllerWithMicroGroupInf(groupOf(*msgRecord_), msgRecord_);
  } else {
    NREditViewController::shareShowRebroadcastEditViewController(msgRecord_);
  }
}

// Makes the same choice between group and plain editor as the reply button; the two conditions
// have to stay alike.
void NRMsgDetailView::onCommentButtonCallBack() {
  if (!msgRecord_) return;
  if (invokedByMicrogroup_ && msgRecord_->wqId() > 0) {
    NREditViewController::shareShowCommentEditViewControllerWithMicroGroupInf(groupOf(*msgRecord_), msgRecord_);
  } else {
    NREditViewController::shareShowCommentEditViewController(msgRecord_);
  }
}

// Both branches call overloads of one name: the group argument alone decides which editor opens.
void NRMsgDetailView::dialogButtonTouched() {
  if (!msgRecord_) return;
  if (invokedByMicrogroup_ && msgRecord_->wqId() > 0) {
    NREditViewController::shareShowTalkForContentEditViewController(groupOf(*msgRecord_), msgRecord_);
  } else {
    NREditViewController::shareShowTalkForContentEditViewController(msgRecord_);
  }
}

// ---- Keep ----

void NRMsgDetailView::onKeepButtonCallBack() {
  // A set context means a request is under way. Further taps are dropped until an answer resets
  // it, so a keep and an un-keep can't overlap.
  if (!msgRecord_ || keepRequestContext_) return;
  NRTipsView::shareInstance()->showTips(localized("msg_detail_waiting"), kTipDuration, false);
  auto service = NRLogicService::shareService();
  // The delegate is set before the request goes out, so that the answer finds this page. The
  // success and fail answers set it back to null.
  service->messageDetailManagerSetDelegate(std::static_pointer_cast<NRMsgDetailView>(shared_from_this()));
  // isKept_ still holds the state before the tap and selects the opposite request. It is not
  // changed here but only once the manager reports success.
  keepRequestContext_ = isKept_ ? service->messageDetailManagerUnKeepMsg(msgRecord_->msgId())
                                : service->messageDetailManagerKeepMsg(msgRecord_->msgId());
}

// The flag is stored even when there is no button yet, so later requests and tips still go by the
// right state.
void NRMsgDetailView::showKept(bool kept) {
  isKept_ = kept;
  if (!keepButton_) return;
  keepButton_->setImage(pf::gfx::imageNamed(isKept_ ? "img_detail_kept.png" : "img_detail_unkeep.png"),
                        pf::ui::kControlStateNormal);
  keepButton_->setBackgroundImage(pf::gfx::imageNamed("img_otherinfo_bg_pressed.png"),
                                  pf::ui::kControlStateHighlighted);
}

// Brings the button in line with what the collect manager knows about this message, without a
// request of its own to keep or un-keep.
void NRMsgDetailView::takeKnownKeptState() {
  // A keep or un-keep under way: its answer decides.
  if (keepRequestContext_) return;
  // Until the record is there, msgId_ identifies the message; 0 means that there is nothing to ask
  // about.
  const std::int64_t id = msgRecord_ ? msgRecord_->msgId() : msgId_;
  if (id == 0) return;
  auto service = NRLogicService::shareService();
  const std::int32_t state = service->collectManagerKeptState(id);
  if (state == kNRKeptStateUnknown) {
    // The count is asked for: never loaded (or a keep made it stale), it
    // brings the first page, and the button follows it.
    service->collectManagerGetNumberOfCollectMsgCount();
    return;
  }
  if ((state == kNRKeptStateKept) != isKept_) showKept(state == kNRKeptStateKept);
}

// Runs when a page of the kept messages has come in. A state that is still unknown is left at
// that: asking for the count again from here could turn each answer into a new request.
void NRMsgDetailView::collectManagerDidLoadHomePageData(bool) {
  const std::int64_t id = msgRecord_ ? msgRecord_->msgId() : msgId_;
  if (keepRequestContext_ || id == 0) return;
  const std::int32_t state = NRLogicService::shareService()->collectManagerKeptState(id);
  if (state != kNRKeptStateUnknown && (state == kNRKeptStateKept) != isKept_) showKept(state == kNRKeptStateKept);
}

// The message may be found on a later page than the first, so each further page gets the same
// check; the flag passed on is not used.
void NRMsgDetailView::collectManagerDidLoadNextPageData(bool hasMore) { collectManagerDidLoadHomePageData(hasMore); }

// One answer serves both keep and un-keep. Which of them ended is read from isKept_, which still
// has its old value: false means that the message has just been kept.
void NRMsgDetailView::messageDetailManagerKeepMsgSuccess(std::int64_t msgId) {
  keepRequestContext_.reset();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  // The text has to be chosen before showKept flips the flag, or the tip would name the opposite
  // action.
  tips->showFinishTips(localized(isKept_ ? "msg_detail_success_to_unkeep" : "msg_detail_success_to_kept"), kTipDuration,
                       false);
  showKept(!isKept_);
  // Tells the rest of the app which message changed; the ID is the notification's object.
  pf::core::NotificationCenter::defaultCenter().post(kFavoriteChangedNotification, pf::core::Value(msgId));
  NRLogicService::shareService()->messageDetailManagerSetDelegate(nullptr);
}

// isKept_ stays as it was, so the button remains right and another tap repeats the same request.
// The old value also tells whether keep or un-keep failed.
void NRMsgDetailView::messageDetailManagerKeepMsgFail(std::int64_t, std::int32_t) {
  keepRequestContext_.reset();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized(isKept_ ? "msg_detail_fail_to_unkeep" : "msg_detail_fail_to_kept"), kTipDuration,
                       false);
  NRLogicService::shareService()->messageDetailManagerSetDelegate(nullptr);
}

// The handler does not work out which request failed, so it resets both contexts. A keep context
// left behind would make the keep button ignore every later tap.
void NRMsgDetailView::messageDetailManagerNetWorkError(std::int64_t, std::int32_t) {
  keepRequestContext_.reset();
  deleteRequestContext_.reset();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized("str_net_error_retry"), kTipDuration, false);
}

// ---- Delete ----

void NRMsgDetailView::deleteButtonTouched() { deleteMsgRecord(msgRecord_); }

// The record is a parameter because it need not be the page's own message; the answers tell the
// two cases apart by comparing IDs.
void NRMsgDetailView::deleteMsgRecord(const Record& record) {
  if (!record) return;
  NRTipsView::shareInstance()->showTips(localized("msg_detail_waiting"), kTipDuration, false);
  auto service = NRLogicService::shareService();
  service->messageDetailManagerSetDelegate(std::static_pointer_cast<NRMsgDetailView>(shared_from_this()));
  // The manager gets the message's type and the current user besides its ID; the returned context
  // is held until one of the answers arrives.
  deleteRequestContext_ = service->messageDetailManagerDelete(record->msgId(), record->type(), NRConfig::unOfCurrentUser());
}

void NRMsgDetailView::messageDetailManagerDeleteSuccess(std::int64_t msgId) {
  deleteRequestContext_.reset();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFinishTips(localized("msg_detail_success_to_delete"), kTipDuration, false);
  // Popping the page can drop the last outside reference to it. This one keeps the object alive
  // until the method has returned.
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  NRLogicService::shareService()->messageDetailManagerSetDelegate(nullptr);
  // If the page's own message is gone, the page has nothing left to show: it announces the
  // deletion, lets go of its delegate and leaves the stack. With any other ID the page stays and
  // its list is loaded again.
  if (msgRecord_ && msgId == msgRecord_->msgId()) {
    pf::core::NotificationCenter::defaultCenter().post(kMessageDeletedNotification, pf::core::Value(msgId));
    clearDelegate();
    if (auto stack = navigationCtr()) stack->popViewWithAnimation(true);
  } else if (nrTabelView_) {
    nrTabelView_->startRefresh();
  }
}

// Splits failures in two: a message that no longer exists is handled like a successful deletion,
// while any other code only shows a tip.
void NRMsgDetailView::messageDetailManagerDeleteFail(std::int64_t msgId, std::int32_t code) {
  deleteRequestContext_.reset();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  NRLogicService::shareService()->messageDetailManagerSetDelegate(nullptr);
  // Deleted already (from another client): the user is told so, and the
  // page of the message goes as after a deletion; the lists drop it.
  const bool gone = NRBaseResponse::isMessageGoneRet(code);
  tips->showFailedTips(localized(gone ? "msg_detail_get_msg_info_failed_delete" : "msg_detail_fail_to_delete"),
                       kTipDuration, false);
  // After an ordinary failure the message still exists, so page and list stay untouched.
  if (!gone) return;
  if (msgRecord_ && msgId == msgRecord_->msgId()) {
    // Holds the page through the pop, as in the success answer.
    auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
    pf::core::NotificationCenter::defaultCenter().post(kMessageDeletedNotification, pf::core::Value(msgId));
    clearDelegate();
    if (auto stack = navigationCtr()) stack->popViewWithAnimation(true);
  } else if (nrTabelView_) {
    nrTabelView_->startRefresh();
  }
}

// ---- The "more" sheet ----

namespace {

// What each entry of the sheet does, by the page's case.
std::vector<SheetAction> sheetActions(bool own, bool typeOneGroup, bool fromAtMe) {
  // The order here is the order on screen, and the index of a click refers to it. An own message
  // opened from the @-me list gives Delete, Mail, Copy, Shield, Inform, so index 3 is Shield.
  std::vector<SheetAction> actions;
  if (own) {
    actions = {SheetAction::Delete, SheetAction::Mail, SheetAction::Copy};
  } else if (!typeOneGroup) {
    actions = {SheetAction::Dialog, SheetAction::Mail, SheetAction::Copy};
  } else {
    // Returns at once: this case has neither Dialog nor Shield, even when the page was opened from
    // the @-me list.
    return {SheetAction::Mail, SheetAction::Copy, SheetAction::Inform};
  }
  // Shield goes in before Inform, which keeps the report entry last in every case.
  if (fromAtMe) actions.push_back(SheetAction::Shield);
  actions.push_back(SheetAction::Inform);
  return actions;
}

}  // namespace

// Adds one label for each action in the same order, so a label's index equals its action's index.
// A new action needs a case here as well, or the indexes after it would shift.
std::vector<std::string> NRMsgDetailView::moreSheetEntries() const {
  std::vector<std::string> entries;
  for (SheetAction a : sheetActions(isOwnMessage(), isTypeOneMicroGroupMessage(), isFromAtMe_)) {
    switch (a) {
      case SheetAction::Delete: entries.push_back(localized("msg_detail_delete")); break;
      case SheetAction::Dialog: entries.push_back(localized("msg_detail_dialog")); break;
      case SheetAction::Mail: entries.push_back(localized("msg_detail_shared_by_email")); break;
      case SheetAction::Copy: entries.push_back(localized("msg_detail_copy_all_text")); break;
      case SheetAction::Shield:
        // The label names what a tap will do, so a message already shielded offers to lift the
        // shield.
        entries.push_back(localized(isShieldRemind_ ? "msg_detail_unshield_msg" : "msg_detail_shield_msg"));
        break;
      case SheetAction::Inform: entries.push_back(localized("str_inform")); break;
      case SheetAction::None: break;
    }
  }
  return entries;
}

void NRMsgDetailView::onMoreButtonCallBack() {
  if (!msgRecord_) return;
  if (moreActionSheet_) {
    // The old sheet loses its delegate before it is dismissed, so its closing is not reported to
    // this page as a choice. INT_MAX matches no entry.
    moreActionSheet_->setDelegate(std::weak_ptr<pf::ui::ActionSheetDelegate>());
    if (moreActionSheet_->isVisible()) moreActionSheet_->dismissWithClickedButtonIndex(INT_MAX, false);
    moreActionSheet_.reset();
  }
  // The shield state has to be read before the entries are built, because their shield label
  // depends on it.
  isShieldRemind_ =
      NRLogicService::shareService()->messageDetailManagerGetShieldState(msgRecord_->msgId(), msgRecord_->msgType());
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  moreActionSheet_ = std::make_shared<pf::ui::ActionSheet>(
      std::string(), std::weak_ptr<pf::ui::ActionSheetDelegate>(self), std::nullopt, std::nullopt, moreSheetEntries());
  // The rectangle is relative to the head view, or to the page itself if there is no head view.
  moreActionSheet_->showFromRect({378, 18, 30, 60}, tableViewHeadView_ ? tableViewHeadView_ : self, true);
}

// The action list is built anew rather than stored with the sheet. The index is right as long as
// ownership, group type and the @-me flag are the same as when the sheet was opened.
void NRMsgDetailView::clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) {
  sheet.dismissWithClickedButtonIndex(index, true);
  const auto actions = sheetActions(isOwnMessage(), isTypeOneMicroGroupMessage(), isFromAtMe_);
  // An index without an entry, such as a negative one, closes the sheet and does nothing else.
  if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) return;
  switch (actions[static_cast<std::size_t>(index)]) {
    case SheetAction::Delete: deleteButtonTouched(); break;
    case SheetAction::Dialog: dialogButtonTouched(); break;
    case SheetAction::Mail: shareViaMailButtonTouched(); break;
    case SheetAction::Copy: copyFulltextButtonTouched(); break;
    case SheetAction::Shield: shieldAtMsg(); break;
    case SheetAction::Inform: informMessage(); break;
    case SheetAction::None: break;
  }
}

// Compares addresses so that a late dismissal of an earlier sheet does not drop the one now open.
void NRMsgDetailView::didDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long) {
  if (moreActionSheet_.get() == &sheet) moreActionSheet_.reset();
}

// ---- Copy and mail ----

void NRMsgDetailView::copyFulltextButtonTouched() {
  if (!msgRecord_) return;
  std::string text = MessageRecordTool::createContentShareText(*msgRecord_);
  // A referenced message is appended to the copied text, giving "text || referenced text".
  if (auto ref = msgRecord_->refMsgRecord()) text += " || " + MessageRecordTool::createContentShareText(*ref);
  pf::ui::Pasteboard::generalPasteboard()->setString(text);
  // The copy changes nothing on screen: a short tip says it was done.
  auto tips = NRTipsView::shareInstance();
  // Takes down a tip that may still be showing before the new one appears.
  tips->hide();
  tips->showFinishTips(localized("msg_detail_success_to_copy"), kTipDuration, false);
}

// Gives "nick(@id):text" and, for a referenced message, a line with two dashes and its text.
// Missing names leave empty places, so without an account the text starts with "(@):".
std::string NRMsgDetailView::createShareText() const {
  if (!msgRecord_) return {};
  auto account = msgRecord_->account();
  std::string text = (account ? account->nickName().value_or("") : "") + "(@" +
                     (account ? account->accountId().value_or("") : "") +
                     "):" + MessageRecordTool::createContentShareText(*msgRecord_);
  if (auto ref = msgRecord_->refMsgRecord()) text += "\r\n--\r\n" + MessageRecordTool::createContentShareText(*ref);
  return text;
}

// Both values are encoded because a raw & in the message would end the body field. The line break
// \r\n becomes %0D%0A.
std::string NRMsgDetailView::mailURL() const {
  return "mailto:?subject=" + percentEncoded(localized("pelto_share_by_email")) +
         "&body=" + percentEncoded(createShareText());
}

// Where the device can send mail the app's own composer is used; otherwise a mailto address is
// handed to the system.
void NRMsgDetailView::shareViaMailButtonTouched() {
  if (pf::ui::Application::sharedApplication().canSendMail()) {
    displayMailComposerSheet();
  } else {
    launchMailAppOnDevice();
  }
}

// The composer is opened by the navigation stack's action delegate. Without a stack or a delegate
// the tap has no effect.
void NRMsgDetailView::displayMailComposerSheet() {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  if (actions) actions->openEmailSharing(createShareText());
}

void NRMsgDetailView::launchMailAppOnDevice() {
  if (!msgRecord_) return;
  pf::ui::Application::sharedApplication().openURL(mailURL());
}

// ---- Shield ----

void NRMsgDetailView::shieldAtMsg() {
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  auto service = NRLogicService::shareService();
  // Registered before the request, so that its answer reaches this page.
  service->shieldRemindManagerAddDelegate(self);
  std::int64_t thread = 0;
  // The shield applies to the referenced message if there is one: a message 20 that refers to 10
  // sends 10, without a reference it sends 20. The request's second argument is 1 to set the
  // shield and 2 to lift it.
  if (msgRecord_) thread = msgRecord_->refMsgRecord() ? msgRecord_->refMsgRecord()->msgId() : msgRecord_->msgId();
  // The answer comes back to this page's own serial number.
  service->shieldRemindManagerShieldRemind(thread, isShieldRemind_ ? 2 : 1, shieldRequestContext());
}

// The flag is flipped first, so the stored state and the tip both go by the new value.
void NRMsgDetailView::shieldRemindManagerDidShieldSuccess() {
  isShieldRemind_ = !isShieldRemind_;
  if (msgRecord_) {
    // Stored under the message's own ID and type, not the thread's ID, because the "more" button
    // reads it back with that same pair.
    NRLogicService::shareService()->messageDetailManagerSetShieldState(msgRecord_->msgId(), isShieldRemind_,
                                                                       msgRecord_->msgType());
  }
  NRTipsView::shareInstance()->showFinishTips(localized(isShieldRemind_ ? "屏蔽成功" : "取消屏蔽成功"), kTipDuration,
                                              true);
}

// The flag has not been flipped here, so true means that lifting the shield failed, the reverse of
// how the success answer reads it.
void NRMsgDetailView::shieldRemindManagerDidShieldFailed(std::int32_t) {
  NRTipsView::shareInstance()->showFailedTips(localized(isShieldRemind_ ? "取消屏蔽失败" : "设置屏蔽失败"), kTipDuration,
                                              true);
}

// ---- Report ----

void NRMsgDetailView::informMessage() {
  // Only asks for confirmation. The report is sent from the alert's dismissal, which recognises
  // this alert by its tag.
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  informAlert_ = std::make_shared<pf::ui::AlertView>(std::string(), localized("str_confirm_inform_broadcast"),
                                                     std::weak_ptr<pf::ui::AlertViewDelegate>(self),
                                                     localized("str_cancel"),
                                                     std::vector<std::string>{localized("str_comfirm")});
  informAlert_->setTag(kInformAlertTag);
  informAlert_->show();
}

// Builds the report's text and type. A plain message gives "20|a" with type 1; one that refers to
// message 10 gives "20|a|10|b" with type 2, where b is the root account's ID. A missing account
// leaves its field empty but keeps the separator.
std::pair<std::string, std::uint8_t> NRMsgDetailView::informText() const {
  if (!msgRecord_) return {};
  auto account = msgRecord_->account();
  const std::string author = account ? account->accountId().value_or("") : "";
  const std::string id = std::to_string(msgRecord_->msgId());
  if (auto ref = msgRecord_->refMsgRecord()) {
    auto root = msgRecord_->rootAccount();
    return {id + "|" + author + "|" + std::to_string(ref->msgId()) + "|" + (root ? root->accountId().value_or("") : ""),
            2};
  }
  return {id + "|" + author, 1};
}

// Sends the report only if the inform alert was closed with a button other than cancel and the
// message is still there.
void NRMsgDetailView::didDismissWithButtonIndex(pf::ui::AlertView& alert, long index) {
  if (&alert == informAlert_.get()) informAlert_.reset();
  if (alert.tag() != kInformAlertTag || index == alert.cancelButtonIndex() || !msgRecord_) return;
  const auto [text, type] = informText();
  auto service = NRLogicService::shareService();
  // As with the other managers, the delegate has to be in place before the request; both answers
  // remove it again.
  service->informManagerSetDelegate(std::static_pointer_cast<NRMsgDetailView>(shared_from_this()));
  service->informManagerInformSomething(text, type);
}

void NRMsgDetailView::informManagerDidInformSuccess() {
  NRLogicService::shareService()->informManagerRemoveDelegate(std::static_pointer_cast<NRMsgDetailView>(shared_from_this()));
  NRTipsView::shareInstance()->showFinishTips(localized("str_inform_success"), kTipDuration, false);
}

void NRMsgDetailView::informManagerDidInformFailed(std::int32_t) {
  NRLogicService::shareService()->informManagerRemoveDelegate(std::static_pointer_cast<NRMsgDetailView>(shared_from_this()));
  NRTipsView::shareInstance()->showFailedTips(localized("str_inform_failed"), kTipDuration, false);
}
