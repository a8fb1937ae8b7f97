#include "private_messages_ui/NRPrivateMessageViewController.h"

#include "PmUiSupport.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRShellHooks.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PrivateMessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/UiTypes.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "private_messages_ui/NRPrivateMessageAdapter.h"
#include "richtext/NRClickItem.h"
#include "storage/StoreResult.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Rect;

namespace {

using pmui::manager;

bool statusBarIsPortrait() { return pf::ui::isPortrait(pf::ui::Application::sharedApplication().statusBarOrientation()); }

}  // namespace

std::shared_ptr<NRPrivateMessageViewController> NRPrivateMessageViewController::initWithFrame(
    const Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto page = std::make_shared<NRPrivateMessageViewController>(frame, pageType, delegate);
  page->build();
  return page;
}

NRPrivateMessageViewController::NRPrivateMessageViewController(const Rect& frame, std::int32_t pageType,
                                                               const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, pageType, delegate) {}

NRPrivateMessageViewController::~NRPrivateMessageViewController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (popover_) popover_->dismissPopoverAnimated(false);
  popover_.reset();
  if (privateMessageTableView_) {
    privateMessageTableView_->setNrDelegate(nullptr);
    privateMessageTableView_->setTableViewDataSource(nullptr);
  }
}

void NRPrivateMessageViewController::registerWithPageFactory() {
  NRPageFactory::registerContentPage(kNRPageTypePrivateMessages,
                                     [](const Rect& frame, std::int32_t pageType,
                                        const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                        int) -> std::shared_ptr<NRContainerView> {
                                       return initWithFrame(frame, pageType, delegate);
                                     });
}

void NRPrivateMessageViewController::build() {
  auto self = std::static_pointer_cast<NRPrivateMessageViewController>(shared_from_this());
  // The list manager holds its delegates weakly; the page leaves by going away.
  manager()->setEngineDelegate(std::static_pointer_cast<NRMessageEngineDelegate>(self));
  creatPrivateMessageTitleView();
  setBackgroundColor(pf::gfx::Color::clear());
  const Rect f = frame();
  privateMessageTableView_ =
      NRBasePageView::initWithFrame(Rect(0, 0, f.size.width, f.size.height - kWriteBarHeight), 2,
                                    static_cast<std::uint8_t>(pageType()), 8);
  privateMessageTableView_->setContainerView(self);
  privateMessageTableView_->setCaptureScrollFlag(true);
  privateMessageTableView_->setHeadViewHeight(static_cast<int>(kWriteBarHeight));
  privateMessageTableView_->setTableViewBackgroundColor(pf::gfx::Color::clear());
  privateMessageTableView_->setIsNeedsRefreshHint(false);
  privateMessageAdapter_ = NRPrivateMessageAdapter::initWithMsgType(3, self);
  privateMessageTableView_->setNrDelegate(privateMessageAdapter_);
  privateMessageTableView_->setTableViewDataSource(privateMessageAdapter_);
  privateMessageTableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  addSubview(privateMessageTableView_);
  bringSubviewToFront(privateMessageHeadView_);
  privateMessageTableView_->initLocalData();
}

void NRPrivateMessageViewController::creatPrivateMessageTitleView() {
  if (privateMessageHeadView_) return;
  const Rect f = frame();
  privateMessageHeadView_ = std::make_shared<pf::ui::View>(Rect(0, f.size.height - kWriteBarHeight, f.size.width, kWriteBarHeight));
  imgbkgView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, f.size.width, kWriteBarHeight));
  imgbkgView_->setImage(pmui::stretchable(kWriteBarBackground, 9, 0));
  imgbkgView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  privateMessageHeadView_->addSubview(imgbkgView_);
  sendBtn_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  sendBtn_->setFrame(Rect(17, 15, 446, 39));
  sendBtn_->setTitle(pmui::localized("PrivateMessage_write"), pf::ui::kControlStateNormal);
  sendBtn_->setTitleColor(pf::gfx::Color::black(), pf::ui::kControlStateNormal);
  sendBtn_->setTitleEdgeInsets(pf::gfx::EdgeInsets{15, 40, 12, 5});
  sendBtn_->setBackgroundImage(pmui::image(kWriteButtonDefault), pf::ui::kControlStateNormal);
  sendBtn_->setBackgroundImage(pmui::image(kWriteButtonPressed), pf::ui::kControlStateHighlighted);
  std::weak_ptr<NRPrivateMessageViewController> weak =
      std::static_pointer_cast<NRPrivateMessageViewController>(shared_from_this());
  sendBtn_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->writeBtnPressed();
      },
      pf::ui::kControlEventTouchUpInside);
  privateMessageHeadView_->addSubview(sendBtn_);
  addSubview(privateMessageHeadView_);
}

void NRPrivateMessageViewController::layoutSubviews() {
  NRContainerView::layoutSubviews();
  const Rect b = bounds();
  if (privateMessageTableView_)
    privateMessageTableView_->setFrame(Rect(0, 0, b.size.width, b.size.height - kWriteBarHeight));
  if (privateMessageHeadView_) {
    // The bar sits at the page's bottom (the root page's fixed 680 / 936
    // for a full-height page).
    privateMessageHeadView_->setFrame(Rect(0, b.size.height - kWriteBarHeight, b.size.width, kWriteBarHeight));
  }
  if (popover_ && popover_->isPopoverVisible()) {
    if (std::dynamic_pointer_cast<pf::ui::NavigationController>(popover_->contentViewController())) {
      popover_->presentPopoverFromRect(sendBtn_->bounds(), sendBtn_, pf::ui::kPopoverArrowDirectionDown, true);
    } else {
      popover_->dismissPopoverAnimated(false);
      popover_.reset();
    }
  }
}

void NRPrivateMessageViewController::startRefresh() {
  if (privateMessageTableView_) privateMessageTableView_->startRefresh();
}

void NRPrivateMessageViewController::startRefresh(int) { startRefresh(); }

void NRPrivateMessageViewController::viewWillLoad() {
  if (NRShellHooks::unreadCounts().unreadDirect > 0) {
    startRefresh();
  } else if (privateMessageTableView_) {
    // Shown again: a list whose last load failed (the service away) asks again.
    privateMessageTableView_->refreshIfLastLoadFailed();
  }
}

void NRPrivateMessageViewController::willRotateToInterfaceOrientation(int orientation) {
  if (privateMessageTableView_) privateMessageTableView_->willRotateToInterfaceOrientation(orientation);
}

void NRPrivateMessageViewController::CloseRight() {
  if (auto d = delegate()) d->CloseRight();
}

// ---- List manager ----------------------------------------------------------------

void NRPrivateMessageViewController::refreshDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                                                       const pf::core::ObjectRef& context) {
  privateMessageTableView_->refreshDataFinish(hasMore, errCode, retCount, context);
  NRLogicService::shareService()->setUnReadHome(-1, -1, 0, -1);
}

void NRPrivateMessageViewController::getMoreDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                                                       const pf::core::ObjectRef& context) {
  privateMessageTableView_->getMoreDataFinish(hasMore, errCode, retCount, context);
}

void NRPrivateMessageViewController::dataSourceNeedReload(std::int32_t) {
  // An open conversation asks for this at each of its refreshes.
  if (privateMessageTableView_->timelineView()->rowShowingDeleteConfirmation()) {
    reloadWaiting_ = true;
    return;
  }
  reloadWaiting_ = false;
  // The rows show the list as it stands (a message just sent or failed is its
  // conversation's row text), also when a list of one asks the service again
  // and no answer comes.
  privateMessageTableView_->reloadData();
  if (manager()->getCount() <= 1) privateMessageAdapter_->refreshDataWithTableView(*privateMessageTableView_);
}

void NRPrivateMessageViewController::systemError(std::int32_t errCode) {
  const std::string text = pmui::localized(errCode == -10001 ? "str_net_error_retry" : "str_data_load_error");
  auto tips = NRTipsView::shareInstance();
  tips->showLoadFailedTips(text);
  privateMessageTableView_->onRefreshFinishWithError();
}

void NRPrivateMessageViewController::deleteMessageFinish(std::int32_t result) {
  if (result == 0) {
    reloadWaiting_ = false;
    NRTipsView::shareInstance()->showFinishTips("删除成功", 1.0, false);
    pf::core::NotificationCenter::defaultCenter().post(kDeleteFinishNotification);
    privateMessageTableView_->reloadData();
  } else {
    NRTipsView::shareInstance()->showFailedTips("删除失败，请重试", 1.0, false);
  }
}

void NRPrivateMessageViewController::conversationStoreResult(std::int32_t storeResult, bool deleted) {
  auto tips = NRTipsView::shareInstance();
  if (storeResult == kNRStoreOk) {
    tips->showFinishTips(pmui::localized("str_pm_session_delete_not_kept_now_kept"), 2.0, false);
    return;
  }
  const bool full = storeResult == kNRStoreErrorFull;
  // Deleted here and still in the store, or kept in view and not stored.
  tips->showFailedTips(
      pmui::localized(NRConfig::notKeptKeyWithNoRoom(deleted ? "str_pm_session_delete_not_kept" : "str_pm_not_saved", full)),
      2.0, false);
}

// ---- Row taps --------------------------------------------------------------------

std::uint64_t NRPrivateMessageViewController::answeredOperations() const {
  return kItemSelected | kItemCanSelect | kCloseRight | kImageClicked | kVideoImageClicked | kShareAlbumClicked |
         kAccountClicked | kEditingStatusSwitched;
}

void NRPrivateMessageViewController::send(const std::shared_ptr<NRClickItem>& item) {
  if (auto d = delegate()) d->OnItemClick(item);
}

void NRPrivateMessageViewController::itemSelected(const std::shared_ptr<NRDataPrivateMsgRecord>& record) {
  auto item = std::make_shared<NRClickPrivateMessage>(NRClickItemTypePrivateMessage);
  item->setMsgRecord(record);
  send(item);
}

bool NRPrivateMessageViewController::itemCanSelect() { return NRContainerView::itemCanSelect(); }

void NRPrivateMessageViewController::accountClicked(const Record& record, const OptText& pelToId, const OptText&) {
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  item->setAccountRecord(record ? record->account() : nullptr);
  item->setAccountId(pelToId);
  send(item);
}

void NRPrivateMessageViewController::imageClicked(const Record& record, const OptText& imageUrl,
                                                  const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  auto item = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  item->setMsgRecord(record);
  item->setPicUrl(imageUrl);
  if (defaultImage) item->setDefaultImage(std::make_shared<NRImageObject>(defaultImage));
  item->setPictureType(0);
  send(item);
}

void NRPrivateMessageViewController::videoImageClicked(const Record& record, const OptText& urlString) {
  auto item = std::make_shared<NRClickVideo>(NRClickItemTypeVideo);
  item->setMsgRecord(record);
  item->setVideoUrl(urlString);
  send(item);
}

void NRPrivateMessageViewController::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account,
                                                       const OptText& accountId) {
  auto item = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
  item->setAccount(account);
  item->setAccountId(accountId);
  send(item);
}

void NRPrivateMessageViewController::editingStatusSwitchedTo(bool editing) {
  if (!editing) {
    // The row lays itself out as it leaves delete mode: the waiting reload
    // comes after that.
    if (!reloadWaiting_) return;
    std::weak_ptr<NRPrivateMessageViewController> weak =
        std::static_pointer_cast<NRPrivateMessageViewController>(shared_from_this());
    pf::core::performOnMainThread([weak] {
      if (auto page = weak.lock(); page && page->reloadWaiting_) page->dataSourceNeedReload(0);
    });
    return;
  }
  auto& center = pf::core::NotificationCenter::defaultCenter();
  if (statusBarIsPortrait()) center.post(NRBasePageView::kDisappearSecondPageNotification);
  center.post(NRBasePageView::kBeginDraggingNotification);
}

// ---- Receiver picker ----------------------------------------------------------------

void NRPrivateMessageViewController::writeBtnPressed() {
  if (popover_) popover_->dismissPopoverAnimated(false);
  auto self = std::static_pointer_cast<NRPrivateMessageViewController>(shared_from_this());
  auto picker = NRPrivateMsgSelectedViewController::privateSelectedViewController();
  picker->setDelegate(std::static_pointer_cast<NRPrivateMsgSelectedViewControllerDelegate>(self));
  auto nav = pf::ui::NavigationController::create(picker);
  popover_ = std::make_shared<pf::ui::PopoverController>(nav);
  popover_->setPopoverContentSize({320, 480});
  popover_->setDelegate(std::static_pointer_cast<pf::ui::PopoverControllerDelegate>(self));
  popover_->presentPopoverFromRect(sendBtn_->bounds(), sendBtn_, pf::ui::kPopoverArrowDirectionDown, true);
}

void NRPrivateMessageViewController::privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account) {
  if (!account) return;
  auto keep = shared_from_this();
  std::shared_ptr<NRDataPrivateMsgRecord> record;
  if (auto session = manager()->getSessionManageWithHostId(account->accountId()); session && session->getCount() > 0)
    record = session->getPrivateMessageByIndex(session->getCount() - 1);
  if (!record) {
    record = std::make_shared<NRDataPrivateMsgRecord>();
    auto user = std::make_shared<NRDataPrivateUser>();
    user->setSimpleAccount(account);
    record->setPrivateUser(user);
  }
  privateMessageTableView_->rightViewRemoved();
  itemSelected(record);
  if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(true);
  popover_.reset();
}

void NRPrivateMessageViewController::popoverControllerDidDismissPopover(pf::ui::PopoverController&) { popover_.reset(); }
