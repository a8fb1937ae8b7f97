/*
 * Shows a single message with its comments as a page: a header strip with face, names and buttons
 * over a table whose first row is the message itself. The page starts from a record, or from an id
 * whose record is fetched and which joins the same path once it arrives. Most handlers depend on
 * msgRecord_, which is null before that arrival and again after clearDelegate. The logic service
 * reports comment loads to the page, which passes the outcome to the table, while the adapter
 * supplies the rows. Row taps come back here and become pushes on the navigation stack or calls to
 * its action delegate.
 */
#include "timeline_ui/NRMsgDetailView.h"

#include "app_shell/NRCombineButton.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "compose/NREditViewController.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRContextNumber.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRClickItem.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRCommentCell.h"
#include "timeline_ui/NRDetailPageAdapter.h"
#include "timeline_ui/NRMsgDetailCell.h"

using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

using pf::core::localized;

// Gives null for a missing root, an unknown tag or a view of another type. Header code can
// therefore run before the header is built or after it was unloaded, and simply finds nothing to
// update.
template <class T>
std::shared_ptr<T> taggedView(const std::shared_ptr<pf::ui::View>& root, long tag) {
  return root ? std::dynamic_pointer_cast<T>(root->viewWithTag(tag)) : nullptr;
}

}  // namespace

// Installs two hooks: the factory's maker for message detail pages, and the function by which
// comment rows open their editors. The maker finishes the page's setup itself, because the init
// methods reset the kept flag and know nothing of the request.
void NRMsgDetailView::registerWithPageFactory() {
  NRPageFactory::registerDetailPage(static_cast<int>(NRDetailKind::MsgDetail),
                                    [](const NRDetailRequest& request, const Rect& frame) -> std::shared_ptr<YLView> {
                                      std::shared_ptr<NRMsgDetailView> page;
                                      // A record in the request wins over an id, as it spares the
                                      // fetch. With neither, the id falls back to 0.
                                      if (request.msgRecord) {
                                        page = msgViewWithMsgRecord(request.msgRecord, frame);
                                      } else {
                                        page = msgViewWithMsgId(request.msgId.value_or(0), frame);
                                      }
                                      // Must follow creation, since both init methods set isKept_
                                      // to false. takeKnownKeptState comes after it, so what that
                                      // call finds has the last word over the request's value.
                                      page->setIsKept(request.isKept);
                                      NRLogicService::shareService()->collectManagerAddDelegate(page);
                                      page->takeKnownKeptState();
                                      // buildViews reads the group flag when it sets up the
                                      // adapter, so the flag has to be in place before the page is
                                      // handed out and loaded.
                                      page->setInvokedByMicrogroup(request.invokedByMicrogroup);
                                      page->setIsFromAtMe(request.isFromAtMe);
                                      return page;
                                    });
  // The comment rows' editors.
  NRCommentCell::setEditorOpener([](NRCommentCell::EditorKind kind, const std::shared_ptr<NRDataMsgRecord>& record,
                                    const std::shared_ptr<NRDataWQSmpInf>& group) {
    // Each kind has two forms: with a group the editor receives the group as well as the record,
    // without one only the record.
    switch (kind) {
      case NRCommentCell::EditorKind::Comment:
        if (group) {
          NREditViewController::shareShowCommentEditViewControllerWithMicroGroupInf(group, record);
        } else {
          NREditViewController::shareShowCommentEditViewController(record);
        }
        break;
      case NRCommentCell::EditorKind::Rebroadcast:
        if (group) {
          NREditViewController::shareShowRebroadcaseEditViewControllerWithMicroGroupInf(group, record);
        } else {
          NREditViewController::shareShowRebroadcastEditViewController(record);
        }
        break;
      case NRCommentCell::EditorKind::TalkForContent:
        if (group) {
          NREditViewController::shareShowTalkForContentEditViewController(group, record);
        } else {
          NREditViewController::shareShowTalkForContentEditViewController(record);
        }
        break;
    }
  });
}

// Passes on the frame and nothing more. Registration needs shared_from_this, which does not work
// inside a constructor, so it waits for the init methods.
NRMsgDetailView::NRMsgDetailView(const Rect& frame) : YLView(frame) {}

// Creation and init are separate steps because init calls shared_from_this, which requires that a
// shared_ptr already owns the page.
std::shared_ptr<NRMsgDetailView> NRMsgDetailView::msgViewWithMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record,
                                                                       const Rect& frame) {
  auto page = YLView::create<NRMsgDetailView>(frame);
  page->initWithMsgRecord(record);
  return page;
}

// The page returned here has no record yet. Until the answer comes it shows the header with empty
// labels and the default face, and no table.
std::shared_ptr<NRMsgDetailView> NRMsgDetailView::msgViewWithMsgId(std::int64_t msgId, const Rect& frame) {
  auto page = YLView::create<NRMsgDetailView>(frame);
  page->initWithMsgId(msgId);
  return page;
}

// Works with the raw this pointer throughout, because shared_from_this throws once the last owner
// is gone; clearDelegate cannot be called from here for the same reason. The raw pointer serves as
// the key under which observers and image requests were registered. It repeats some of
// clearDelegate's work for pages that go away without the close button.
NRMsgDetailView::~NRMsgDetailView() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The managers hold their delegates weakly, so this page is already gone
  // for them; pending requests and the face download are cancelled here.
  if (faceIconRequest_) {
    if (auto images = NRImagesManagerV2::sharedInstance())
      images->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  }
  if (keepRequestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(keepRequestContext_);
  if (deleteRequestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(deleteRequestContext_);
  // The favourites hold their delegates weakly; a removal drops the expired entries.
  NRLogicService::shareService()->collectManagerRemoveDelegate(
      NRCollectionDelegateRef(NRCollectionDelegateRef(), static_cast<NRCollectionManagerReportDelegate*>(this)));
  // The delegate is detached before the sheet is dismissed, so the dismissal cannot report back to
  // a page in the middle of its destruction. Index -1 matches no button.
  if (moreActionSheet_) {
    moreActionSheet_->setDelegate(std::weak_ptr<pf::ui::ActionSheetDelegate>());
    if (moreActionSheet_->isVisible()) moreActionSheet_->dismissWithClickedButtonIndex(-1, false);
  }
  if (informAlert_) informAlert_->setDelegate(std::weak_ptr<pf::ui::AlertViewDelegate>());
  // The table may outlive the page if something else still holds it, so it is cut off from its
  // delegate and taken out of the view tree.
  if (nrTabelView_) {
    nrTabelView_->setNrDelegate(nullptr);
    nrTabelView_->removeFromSuperview();
  }
}

// Removes each observer before adding it, so a second call, as when a record arrives after the
// page was set up, still leaves one observer per notification. The callbacks hold the page weakly:
// this is only the key for removal, and the lock decides whether the page still exists.
void NRMsgDetailView::observeRelayout() {
  std::weak_ptr<NRMsgDetailView> weak = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  auto& centre = pf::core::NotificationCenter::defaultCenter();
  centre.removeObserver(static_cast<const void*>(this), NRMsgDetailCell::kRelayoutNotification);
  centre.addObserver(static_cast<const void*>(this), NRMsgDetailCell::kRelayoutNotification,
                     [weak](const pf::core::Notification&) {
                       if (auto page = weak.lock()) page->OnRelayout();
                     });
  // The user's new face (saved in the profile editor): the message's record
  // takes it, and the header shows it when the message is the user's.
  centre.removeObserver(static_cast<const void*>(this), kNotificationForAccountFaceSaved);
  centre.addObserver(static_cast<const void*>(this), kNotificationForAccountFaceSaved,
                     [weak](const pf::core::Notification& n) {
                       if (auto page = weak.lock()) page->accountFaceSaved(n);
                     });
}

// Handles a saved face in two steps: the record takes the new address if it belongs to that
// account, then the header reloads the picture if the message's author is that account.
void NRMsgDetailView::accountFaceSaved(const pf::core::Notification& n) {
  const auto face = NRAccountFaceOf(n);
  if (!face || !msgRecord_) return;
  // A list holding the same record may have given it the face already.
  NRTakeFaceOfAccount(*msgRecord_, face->accountId, face->faceUrl);
  const auto account = msgRecord_->account();
  if (!account || !account->accountId() || !NRAccountIdEquals(*account->accountId(), face->accountId)) return;
  // Without a header there is nothing to repaint now; viewShouldLoad requests the face from the
  // updated record when it builds one.
  if (tableViewHeadView_) requestFaceIcon();
}

// Starts a page whose message is already at hand. Views are not built here but in viewShouldLoad.
// A null record is accepted: the page then registers for no comment list and shows only its
// header.
void NRMsgDetailView::initWithMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record) {
  msgRecord_ = record;
  observeRelayout();
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  if (record) NRLogicService::shareService()->msgCmtListManagerAddDelegate(self, record);
  keepRequestContext_.reset();
  deleteRequestContext_.reset();
  isKept_ = false;
}

// Starts a page that knows only the id. The delegate is registered before the request goes out, so
// that even an immediate answer finds the page listening.
void NRMsgDetailView::initWithMsgId(std::int64_t msgId) {
  msgId_ = msgId;
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  NRLogicService::shareService()->messageDetailManagerAddDelegate(self, msgId);
  // Remembers that the page is registered under msgId_. clearDelegate uses it to undo the
  // registration, and reloadMissingRecord refuses to ask again without it.
  observingRecordList_ = true;
  NRLogicService::shareService()->messageDetailManagerGetMsgInfo(msgId);
  keepRequestContext_.reset();
  deleteRequestContext_.reset();
  isKept_ = false;
}

// True only for a message with a positive group id and group type 1; before the record arrives it
// is false. The header uses it to choose its buttons.
bool NRMsgDetailView::isTypeOneMicroGroupMessage() const {
  return msgRecord_ && msgRecord_->wqId() > 0 && msgRecord_->wqType() == 1;
}

// ---- Record by id ----

void NRMsgDetailView::messageDetailManagerDidGetMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record) {
  // The fetched record arrives here and the page catches up with what the record path does in init
  // and viewShouldLoad. The record is stored first because the labels, the face request and the
  // table all read msgRecord_.
  NRTipsView::shareInstance()->hide();
  if (recordReloadButton_) {
    recordReloadButton_->removeFromSuperview();
    recordReloadButton_.reset();
  }
  msgRecord_.reset();
  msgRecord_ = record;
  observeRelayout();
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  if (record) NRLogicService::shareService()->msgCmtListManagerAddDelegate(self, record);
  keepRequestContext_.reset();
  deleteRequestContext_.reset();
  isKept_ = false;
  // The reset just above clears the flag for the new record, so the known state has to be taken
  // again; the factory's earlier call ran while there was no record.
  takeKnownKeptState();
  // The header may have been built while the record was missing, so its labels are filled in place
  // and the face is requested now.
  fillHeadLabels();
  requestFaceIcon();
  buildViews();
  if (tableViewHeadView_) bringSubviewToFront(tableViewHeadView_);
}

void NRMsgDetailView::messageDetailManagerFailedToGetMsgRecord(std::int32_t code) {
  // Codes 1 and 3 mean the message is gone. With code 3 the page shows the deleted text and no
  // button; with code 7, say, it shows the general text and offers a reload.
  const bool deleted = code == 1 || code == 3;
  NRTipsView::shareInstance()->showFailedTips(
      localized(deleted ? "msg_detail_get_msg_info_failed_delete" : "msg_detail_get_msg_info_failed"), 1.0, false);
  // A message gone stays gone; one that could not be had is offered again.
  if (deleted || msgRecord_ || recordReloadButton_) return;
  // The extra point below kHeadHeight leaves room for the header's separator line.
  Rect frame = nrContentBounds();
  frame.origin.y += kHeadHeight + 1;
  frame.size.height = 60;
  recordReloadButton_ = std::make_shared<pf::ui::Button>(frame);
  recordReloadButton_->setTitle(localized("str_rawImage_ReRefresh"), pf::ui::kControlStateNormal);
  recordReloadButton_->setTitleColor(NRUtils::colorWithRGB(0x606870), pf::ui::kControlStateNormal);
  recordReloadButton_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  // The page owns the button and the button owns this callback, so a strong pointer in the capture
  // would keep the page alive through a cycle.
  std::weak_ptr<NRMsgDetailView> weak = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  recordReloadButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->reloadMissingRecord();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(recordReloadButton_);
}

// Called by the button and after each rotation. The button's presence is the sign that a fetch
// failed in a way worth repeating, so a rotation during a running fetch sends nothing. The button
// goes away before the request, which stops a second tap; another failure brings it back.
void NRMsgDetailView::reloadMissingRecord() {
  if (!recordReloadButton_ || msgRecord_ || !observingRecordList_) return;
  recordReloadButton_->removeFromSuperview();
  recordReloadButton_.reset();
  NRLogicService::shareService()->messageDetailManagerGetMsgInfo(msgId_);
}

// ---- Loading ----

void NRMsgDetailView::viewShouldLoad() {
  // With a record the whole page is built at once. Without one only the header appears, and
  // messageDetailManagerDidGetMsgRecord adds the table later.
  nrContentView()->setBackgroundColor(NRUtils::colorWithRGB(kBackgroundColour));
  if (!tableViewHeadView_) setUpTableViewHeadView();
  addSubview(tableViewHeadView_);
  if (msgRecord_) {
    requestFaceIcon();
    buildViews();
  }
  bringSubviewToFront(tableViewHeadView_);
}

// Drops the views but keeps the record and the registrations, so viewShouldLoad can build
// everything again from msgRecord_.
void NRMsgDetailView::viewShouldUnLoad() {
  if (nrTabelView_) {
    nrTabelView_->setNrDelegate(nullptr);
    nrTabelView_->removeFromSuperview();
    nrTabelView_.reset();
  }
  // As in the destructor, the delegate goes first so that dismissing the sheet triggers no action
  // on the page.
  if (moreActionSheet_) {
    moreActionSheet_->setDelegate(std::weak_ptr<pf::ui::ActionSheetDelegate>());
    if (moreActionSheet_->isVisible()) moreActionSheet_->dismissWithClickedButtonIndex(-1, false);
    moreActionSheet_->removeFromSuperview();
    moreActionSheet_.reset();
  }
  if (tableViewHeadView_) {
    tableViewHeadView_->removeFromSuperview();
    tableViewHeadView_.reset();
  }
  // The button belongs to the header just released; viewShouldLoad makes a new one with the
  // header.
  keepButton_.reset();
}

// Builds the table afresh each time, since it runs both on load and when a fetched record arrives.
// An earlier table is detached and removed first, or two lists would lie on top of each other.
void NRMsgDetailView::buildViews() {
  if (!msgRecord_) return;
  if (nrTabelView_) {
    nrTabelView_->setNrDelegate(nullptr);
    nrTabelView_->removeFromSuperview();
  }
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  detailAdapter_ = NRDetailPageAdapter::initWithMsgDataRecord(msgRecord_, self);
  Rect frame = nrContentBounds();
  // The list starts where the header strip ends and loses the same height, so its bottom edge
  // stays at the bottom of the content area.
  frame.origin.y += kHeadHeight;
  frame.size.height -= kHeadHeight;
  nrTabelView_ = NRBasePageView::initWithFrame(frame, 0, 255, 4);
  nrTabelView_->setContentMode(pf::ui::ContentMode::Redraw);
  nrTabelView_->setNrDelegate(detailAdapter_);
  nrTabelView_->setTableViewDataSource(detailAdapter_);
  // The message's own row leads the comments.
  nrTabelView_->setLeadingRowCount(1);
  // The adapter learns of the group only if the page was opened from one and the message carries a
  // group id. This comes before initLocalData, so the group is known by the time the table first
  // asks for its data.
  if (invokedByMicrogroup_ && msgRecord_->wqId() > 0) {
    auto info = std::make_shared<NRDataWQSmpInf>();
    info->setWqId(msgRecord_->wqId());
    info->setWqType(msgRecord_->wqType());
    detailAdapter_->setWqSmpInf(info);
  }
  nrTabelView_->initLocalData();
  // The count includes the message's own row, so 1 means that no comments are held locally and a
  // refresh is started. With five comments at hand the count is 6 and the page shows them without
  // asking the service.
  if (detailAdapter_->getDataCountWithTableView(*nrTabelView_) == 1) nrTabelView_->startRefresh();
  nrTabelView_->setBackgroundColor(pf::gfx::Color::clear());
  nrTabelView_->setTableViewBackgroundColor(pf::gfx::Color::clear());
  addSubview(nrTabelView_);
  // The table was added last and would otherwise lie above the header.
  if (tableViewHeadView_) bringSubviewToFront(tableViewHeadView_);
}

// ---- Comment list ----

void NRMsgDetailView::messageDetailManagerDidRefreshReplyList(bool hasMore) {
  // Ends the table's refresh with code 0 for success. The notification is posted after a success
  // and a failure alike, and even without a table, so whoever waits for the end of the refresh
  // hears of it.
  if (nrTabelView_) nrTabelView_->refreshDataFinish(hasMore, 0, 0, nullptr);
  pf::core::NotificationCenter::defaultCenter().post(NRMsgDetailCell::kCommentRefreshFinishNotification);
}

// The service refused the comments as the message no longer exists (deleted
// by its author, perhaps from another client; the lists have dropped it):
// the page says so, in a tip and in the list's failure row, in place of a
// failure to load. A repost's comments are its original's: then it is the
// original that is gone.
void NRMsgDetailView::tellIfMessageGone(std::int32_t code) {
  // Other failure codes are left to the table's usual failure row, so the callers can pass in
  // whatever code they receive.
  if (!NRBaseResponse::isMessageGoneRet(code)) return;
  const bool original = msgRecord_ && msgRecord_->refMsgRecord();
  const std::string text =
      localized(original ? "str_original_message_deleted" : "msg_detail_get_msg_info_failed_delete");
  if (detailAdapter_) detailAdapter_->setRefreshFailText(text);
  NRTipsView::shareInstance()->showFailedTips(text, 1.0, false);
}

void NRMsgDetailView::messageDetailManagerDidFailedRefreshReplyList(std::int32_t code) {
  // Runs before refreshDataFinish so that the adapter already holds the special text when the
  // table turns to its failure row. Passing true for more data keeps the list from being marked as
  // complete after a failure.
  tellIfMessageGone(code);
  if (nrTabelView_) nrTabelView_->refreshDataFinish(true, code, 0, nullptr);
  pf::core::NotificationCenter::defaultCenter().post(NRMsgDetailCell::kCommentRefreshFinishNotification);
}

void NRMsgDetailView::messageDetailManagerDidLoadReplyList(bool hasMore) {
  if (nrTabelView_) nrTabelView_->getMoreDataFinish(hasMore, 0, 0, nullptr);
  if (!msgRecord_ || !hasMore) return;
  auto service = NRLogicService::shareService();
  // A short list asks for the next page by itself. The answer comes back to this method, so
  // loading goes on until the list holds more than kFewEntries, the service has no more, or a
  // request fails; the failure handler does not ask again.
  if (service->msgCmtListManagerGetListWithMsgRecord(msgRecord_).size() <= kFewEntries) {
    service->msgCmtListManagerLoadData(kMorePageSize, msgRecord_);
  }
}

void NRMsgDetailView::messageDetailManagerDidFailedLoadReplyList(std::int32_t code) {
  // The same order as for a failed refresh: the text first, then the table's failure state.
  tellIfMessageGone(code);
  if (nrTabelView_) nrTabelView_->getMoreDataFinish(true, code, 0, nullptr);
}

// ---- Head strip ----

std::shared_ptr<NRCombineButton> NRMsgDetailView::functionButtonWithTitle(const std::string& title,
                                                                          const std::string& image,
                                                                          const std::string& highlightImage,
                                                                          Point position,
                                                                          void (NRMsgDetailView::*action)()) {
  auto icon = pf::gfx::imageNamed(image);
  const pf::gfx::Size s = icon ? icon->size() : pf::gfx::Size{44, 32};
  auto button = NRCombineButton::initWithFrame(Rect(position.x, position.y, s.width, s.height + 30),
                                               Rect(0, 0, s.width, s.height), Rect(1, s.height - 6, s.width, 30),
                                               Rect(0, 0, s.width, s.height));
  button->setShowsTouchWhenHighlighted(false);
  button->setTag(0);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(14));
  button->titleLabel()->setTextAlignment(pf::gfx::TextAlignment::Center);
  button->setTitle(title, pf::ui::kControlStateNormal);
  button->setTitleColor(pf::gfx::Color::rgba(0.569, 0.6, 0.635, 1), pf::ui::kControlStateNormal);
  button->setImage(icon, pf::ui::kControlStateNormal);
  button->setBackgroundImage(pf::gfx::imageNamed(highlightImage), pf::ui::kControlStateHighlighted);
  // The action is a member function pointer, called only if the page can still be locked; the
  // button itself never keeps the page alive.
  std::weak_ptr<NRMsgDetailView> weak = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  button->addTarget(
      weak,
      [weak, action](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) ((*page).*action)();
      },
      pf::ui::kControlEventTouchUpInside);
  return button;
}

std::shared_ptr<NRCombineButton> NRMsgDetailView::functionButtonWithoutTitle(const std::string& image,
                                                                             const std::string& highlightImage,
                                                                             Point position,
                                                                             void (NRMsgDetailView::*action)()) {
  // The variant for a button that is only an icon: its frame equals the icon's, the title box is
  // empty, and the pressed state swaps the image itself instead of laying a background behind it.
  auto icon = pf::gfx::imageNamed(image);
  const pf::gfx::Size s = icon ? icon->size() : pf::gfx::Size{55, 80};
  auto button = NRCombineButton::initWithFrame(Rect(position.x, position.y, s.width, s.height),
                                               Rect(0, 0, s.width, s.height), Rect());
  button->setShowsTouchWhenHighlighted(true);
  button->setTag(0);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(12));
  button->setTitleColor(pf::gfx::Color::rgba(0.569, 0.6, 0.635, 1), pf::ui::kControlStateNormal);
  button->setImage(icon, pf::ui::kControlStateNormal);
  button->setImage(pf::gfx::imageNamed(highlightImage), pf::ui::kControlStateHighlighted);
  std::weak_ptr<NRMsgDetailView> weak = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  button->addTarget(
      weak,
      [weak, action](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) ((*page).*action)();
      },
      pf::ui::kControlEventTouchUpInside);
  return button;
}

// Builds the header with or without a record. Views that change later carry tags, by which
// fillHeadLabels and updateImageIcon find them again; the keep button is held in a member instead.
void NRMsgDetailView::setUpTableViewHeadView() {
  const double w = nrContentBounds().size.width;
  // One point taller than the strip itself, to hold the separator drawn at kHeadHeight.
  tableViewHeadView_ = std::make_shared<pf::ui::View>(Rect(0, 0, w, kHeadHeight + 1));
  tableViewHeadView_->setBackgroundColor(pf::gfx::Color::clear());
  tableViewHeadView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  auto separator = std::make_shared<pf::ui::ImageView>(Rect(0, kHeadHeight, w, 1));
  separator->setBackgroundColor(pf::gfx::Color::black().withAlpha(0.08));
  separator->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  tableViewHeadView_->addSubview(separator);
  auto inner = std::make_shared<pf::ui::View>(Rect(0, 0, w, kHeadHeight));
  inner->setBackgroundColor(pf::gfx::Color::rgba(0.933, 0.933, 0.933, 0.5));
  inner->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  tableViewHeadView_->addSubview(inner);

  auto face = std::make_shared<pf::ui::ImageView>(Rect(15, 15, 50, 50));
  face->setClipsToBounds(true);
  face->layer()->setCornerRadius(4);
  face->setTag(kFaceTag);
  face->setImage(pf::gfx::imageNamed("defaultface.png"));
  inner->addSubview(face);
  // An image view takes the picture, and this button without image or title covers the same
  // rectangle to receive the tap.
  auto faceButton = std::make_shared<pf::ui::Button>(Rect(15, 15, 50, 50));
  faceButton->setShowsTouchWhenHighlighted(true);
  std::weak_ptr<NRMsgDetailView> weak = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  faceButton->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->onHeadIconClick();
      },
      pf::ui::kControlEventTouchUpInside);
  inner->addSubview(faceButton);

  auto account = msgRecord_ ? msgRecord_->account() : nullptr;
  auto idLabel = std::make_shared<pf::ui::Label>(Rect(77, 40, 150, 30));
  idLabel->setBackgroundColor(pf::gfx::Color::clear());
  idLabel->setTextColor(pf::gfx::Color::rgba(0.765, 0.765, 0.765, 1));
  idLabel->setFont(pf::gfx::Font::systemFont(16));
  idLabel->setTag(kAccountIdTag);
  inner->addSubview(idLabel);
  auto nickLabel = std::make_shared<pf::ui::Label>(Rect(77, 15, 134, 30));
  nickLabel->setBackgroundColor(pf::gfx::Color::clear());
  nickLabel->setTextColor(pf::gfx::Color::black());
  nickLabel->setFont(pf::gfx::Font::boldSystemFont(18));
  nickLabel->setTag(kNickNameTag);
  inner->addSubview(nickLabel);
  // Has to come after both labels are in the tree, as it finds them by tag from the header view.
  fillHeadLabels();
  // The face covers 15 to 65 in both directions, so a badge placed at 54 overlaps its lower right
  // corner by 11 points.
  if (account && account->isVIP()) {
    auto badge = pf::gfx::imageNamed("icon_authen_user.png");
    auto vip = std::make_shared<pf::ui::ImageView>(
        Rect(54, 54, badge ? badge->size().width : 16, badge ? badge->size().height : 16));
    vip->setImage(badge);
    inner->addSubview(vip);
  }

  auto repost = functionButtonWithTitle(localized("msg_detail_reBroadcast"), "img_detail_repay.png",
                                        "img_otherinfo_bg_pressed.png", {221, 18},
                                        &NRMsgDetailView::onReplyButtonCallBack);
  auto comment = functionButtonWithTitle(localized("msg_detail_comment"), "img_detail_comment_btn.png",
                                         "img_otherinfo_bg_pressed.png", {276, 18},
                                         &NRMsgDetailView::onCommentButtonCallBack);
  // The image follows isKept_ at building time, so a header rebuilt after an unload shows the
  // current state.
  keepButton_ = functionButtonWithTitle(localized("msg_detail_keep_message"),
                                        isKept_ ? "img_detail_kept.png" : "img_detail_unkeep.png",
                                        "img_otherinfo_bg_pressed.png", {331, 18}, &NRMsgDetailView::onKeepButtonCallBack);
  // Messages of type 1 groups offer neither repost nor keep. The comment button moves from 276 to
  // the keep button's place at 331, which closes the gap to the more button at 386. The keep
  // button is still created, as its frame is needed here, but it is not added to the strip.
  if (isTypeOneMicroGroupMessage()) {
    comment->setFrame(keepButton_->frame());
    inner->addSubview(comment);
  } else {
    inner->addSubview(repost);
    inner->addSubview(comment);
    inner->addSubview(keepButton_);
  }
  inner->addSubview(functionButtonWithTitle(localized("msg_detail_more"), "img_detail_more.png",
                                            "img_otherinfo_bg_pressed.png", {386, 18},
                                            &NRMsgDetailView::onMoreButtonCallBack));
  inner->addSubview(functionButtonWithoutTitle("img_detail_close.png", "img_detail_close_highlight.png", {425, 0},
                                               &NRMsgDetailView::onCloseButtonCallBack));
}

// Writes empty text when the account or a name is missing, so nothing of an earlier state stays in
// the labels. The id is shown with a leading @, which is not part of the stored value.
void NRMsgDetailView::fillHeadLabels() {
  auto account = msgRecord_ ? msgRecord_->account() : nullptr;
  if (auto nick = taggedView<pf::ui::Label>(tableViewHeadView_, kNickNameTag)) {
    nick->setText(account ? account->nickName().value_or("") : "");
  }
  if (auto id = taggedView<pf::ui::Label>(tableViewHeadView_, kAccountIdTag)) {
    id->setText(account && account->accountId() ? "@" + *account->accountId() : "");
  }
}

void NRMsgDetailView::updateImageIcon(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (auto face = taggedView<pf::ui::ImageView>(tableViewHeadView_, kFaceTag)) face->setImage(image);
}

// Keeps at most one face request open: an earlier one is cancelled before anything else, even if
// the account turns out to have no face address. In that case the picture already in the header
// stays.
void NRMsgDetailView::requestFaceIcon() {
  auto images = NRImagesManagerV2::sharedInstance();
  if (faceIconRequest_) images->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  faceIconRequest_.reset();
  auto account = msgRecord_ ? msgRecord_->account() : nullptr;
  if (!account || !account->faceUrl() || account->faceUrl()->empty()) return;
  std::weak_ptr<NRMsgDetailView> weak = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  // Filled during the call if the picture is at hand, and then shown at once; otherwise it stays
  // null and faceIconLoadFinish delivers it. The message id travels along as context, so that the
  // answer can be matched to the record.
  std::shared_ptr<pf::gfx::Image> image;
  faceIconRequest_ = images->getImage(
      &image, account->faceUrl(), 50, false, 0, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->faceIconLoadFinish(n);
      },
      {}, NRContextNumber::make(msgRecord_->msgId()));
  if (image) updateImageIcon(image);
}

void NRMsgDetailView::faceIconLoadFinish(const pf::core::Notification& n) {
  // The handle is given up whatever the result was, so that neither a later request nor the
  // destructor tries to cancel a finished download.
  if (faceIconRequest_) {
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  }
  faceIconRequest_.reset();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  // For a GIF the decoded image is used with an empty frame list, so the header gets no frames to
  // animate. If decoding gives nothing, the response's own image is kept.
  if (response->isGif() && response->gifPath()) {
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif->withFrames({});
  }
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  auto context = request ? std::dynamic_pointer_cast<NRContextNumber>(request->context()) : nullptr;
  // Drops an answer whose message id differs from the current record's, or that comes without one.
  // A request made for message 10 therefore cannot put its face on the page once msgRecord_ is
  // message 11 or has been cleared.
  if (!context || !image || !msgRecord_ || context->value() != msgRecord_->msgId()) return;
  updateImageIcon(image);
}

// The sender is not checked, so a relayout posted by a row of another page reloads this list too.
void NRMsgDetailView::OnRelayout() {
  if (nrTabelView_) nrTabelView_->reloadData();
}

// ---- Rotation ----

void NRMsgDetailView::layoutToInterfaceOrientation(int orientation) {
  // The base class lays out first, then only the list's height is set; its position and width are
  // left as they are. Orientations 1 and 2 take the portrait height and all others the landscape
  // one.
  YLView::layoutToInterfaceOrientation(orientation);
  if (!nrTabelView_) return;
  Rect f = nrTabelView_->frame();
  f.size.height = orientation == 1 || orientation == 2 ? kPortraitListHeight : kLandscapeListHeight;
  nrTabelView_->setFrame(f);
}

void NRMsgDetailView::layoutFromInterfaceOrientation(int fromOrientation) {
  // An open sheet was laid out for the old orientation, so it is closed without animation and
  // opened again for the new one.
  if (moreActionSheet_ && moreActionSheet_->isVisible()) {
    moreActionSheet_->dismissWithClickedButtonIndex(-1, false);
    onMoreButtonCallBack();
  }
  if (nrTabelView_) nrTabelView_->didRotateFromInterfaceOrientation(fromOrientation);
  // Does nothing unless the reload button is showing, so a rotation doubles as a retry for a
  // message that could not be fetched.
  reloadMissingRecord();
}

// ---- Head taps and closing ----

void NRMsgDetailView::pushGuestProfile(const OptText& accountId, const OptText& nickName) {
  // Shared by the header's face and by the user and nickname taps of the rows. A page that is not
  // on a navigation stack ignores the tap.
  auto stack = navigationCtr();
  if (!stack) return;
  NRDetailRequest request;
  request.kind = NRDetailKind::GuestProfile;
  request.accountId = accountId;
  request.nickName = nickName;
  stack->pushView(NRPageFactory::makeDetailPage(request, YLView::viewBoundsOfInterfaceOrientation(1)), true);
}

void NRMsgDetailView::onHeadIconClick() {
  auto account = msgRecord_ ? msgRecord_->account() : nullptr;
  // Also covers taps before the record arrives, when there is no account to open. Both the id and
  // the nickname must be present.
  if (!account || !account->accountId() || !account->nickName()) return;
  pushGuestProfile(account->accountId(), account->nickName());
}

// The callbacks are cut off before the pop, so no answer changes the page while it slides away.
void NRMsgDetailView::onCloseButtonCallBack() {
  clearDelegate();
  if (auto stack = navigationCtr()) stack->popViewWithAnimation(true);
}

// Ends the page's work while a shared_ptr still owns it, as the service wants the page itself to
// unregister. The record is released only near the end, because the comment list's registration is
// removed by it. Handles and flag are cleared along the way, so the destructor finds no request
// left to cancel. The favourites registration is not touched here; the destructor removes it.
void NRMsgDetailView::clearDelegate() {
  auto service = NRLogicService::shareService();
  auto self = std::static_pointer_cast<NRMsgDetailView>(shared_from_this());
  if (msgRecord_) service->msgCmtListManagerRemoveDelegate(self, msgRecord_);
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (observingRecordList_) service->messageDetailManagerRemoveDelegate(msgId_, self);
  observingRecordList_ = false;
  service->informManagerRemoveDelegate(self);
  service->shieldRemindManagerRemoveDelegate(self);
  if (nrTabelView_) nrTabelView_->setNrDelegate(nullptr);
  if (faceIconRequest_) {
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  }
  faceIconRequest_.reset();
  if (keepRequestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(keepRequestContext_);
  if (deleteRequestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(deleteRequestContext_);
  keepRequestContext_.reset();
  deleteRequestContext_.reset();
  msgRecord_.reset();
  keepButton_.reset();
}

// ---- Taps of the rows ----

std::uint64_t NRMsgDetailView::answeredOperations() const {
  // A bit mask joining the row events this page takes on. A handler added below needs its bit here
  // as well, or the page does not report it as answered.
  return kUserClicked | kTopicClicked | kUrlClicked | kItemSelected | kImageClicked | kAudioImageClicked |
         kVideoImageClicked | kShareAlbumClicked | kNickClicked | kMapClicked | kDeleteMsgRecord | kRootMsgRecord;
}

// Opens the tapped record as a further page of the same kind, with this page's frame. The current
// page stays below it on the stack with its record and registrations.
void NRMsgDetailView::itemSelected(const Record& record) {
  auto stack = navigationCtr();
  if (!stack || !record) return;
  stack->pushView(msgViewWithMsgRecord(record, frame()), true);
}

// For a repost this is the original message, otherwise the message itself; null until a record is
// there. tellIfMessageGone relies on the same distinction, as the comments belong to the original.
NRMsgDetailView::Record NRMsgDetailView::rootMsgRecord() {
  if (!msgRecord_) return nullptr;
  return msgRecord_->refMsgRecord() ? msgRecord_->refMsgRecord() : msgRecord_;
}

void NRMsgDetailView::userClicked(const Record&, const OptText& pelToId, const OptText& nickName) {
  pushGuestProfile(pelToId, nickName);
}

void NRMsgDetailView::nickClicked(const Record&, const OptText& pelToId, const OptText& nickName) {
  pushGuestProfile(pelToId, nickName);
}

void NRMsgDetailView::topicClicked(const Record&, const OptText& topicString) {
  auto stack = navigationCtr();
  if (!stack) return;
  // The tap supplies only the topic's text, so the id is set to 0 and the text has to identify the
  // topic.
  auto topic = std::make_shared<NRDataTopic>();
  topic->setTopicId(0);
  topic->setText(topicString);
  NRDetailRequest request;
  request.kind = NRDetailKind::Topic;
  request.topic = topic;
  stack->pushView(NRPageFactory::makeDetailPage(request, YLView::viewBoundsOfInterfaceOrientation(1)), true);
}

namespace {

// Only web addresses go to the web panel.
bool isWebAddress(const std::optional<std::string>& url) {
  if (!url) return false;
  std::string lower;
  for (char c : url->substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

void NRMsgDetailView::urlClicked(const Record&, const OptText& urlString) {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  // An address with any other scheme is dropped without a message to the user.
  if (actions && isWebAddress(urlString)) actions->openWebView(urlString);
}

void NRMsgDetailView::videoImageClicked(const Record&, const OptText& urlString) {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  // Video addresses open in the same web panel and pass the same check as links.
  if (actions && isWebAddress(urlString)) actions->openWebView(urlString);
}

void NRMsgDetailView::imageClicked(const Record& record, const OptText& imageUrl,
                                   const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  // The large view needs both the record and an address; a tap on a picture without an address
  // does nothing.
  if (!record || !imageUrl || imageUrl->empty()) return;
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  // The picture already shown in the row goes along as a placeholder if there is one, otherwise
  // null is passed.
  if (actions) actions->openLargeImage(imageUrl, record, defaultImage ? std::make_shared<NRImageObject>(defaultImage) : nullptr, 1);
}

void NRMsgDetailView::audioImageClicked(const Record& record, const OptText& urlString, const OptText& name,
                                        const OptText& author, const std::shared_ptr<pf::ui::View>& imageView) {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  if (actions) actions->openAudio(record, urlString, name, author, imageView);
}

// As with the other media taps, the work is done by the action delegate of the navigation stack.
// Without a stack or a delegate the tap has no effect.
void NRMsgDetailView::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  if (actions) actions->openPhotoAlbum(account, accountId);
}

void NRMsgDetailView::mapClickedWithLatitude(double latitude, double longitude) {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  if (actions) actions->openMapWithLatitude(latitude, longitude);
}
