/*
 * Runs the page of one conversation: title strip, message list, input bar and delete bar. The
 * adapter feeds the list, while the conversation's session reports refreshes, sends, deletions and
 * errors back to the page, which then sets the list header, the empty text and the edit button. A
 * repeating timer asks for new messages except in edit mode. The frame in fullInputRect_ is shared
 * by the input bar, the list's height, edit mode and rotation, so they must agree on it. The views
 * have to be built before local data is loaded.
 */
#include "private_messages_ui/NRPrivateMessageDetailView.h"

#include <algorithm>

#include "PmUiSupport.h"
#include "app_shell/NRTipsView.h"
#include "private_messages/NRPrivateMessageNames.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "compose/NRFaceKeyBoard.h"
#include "compose/NRFaceKeyBoardController.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "logic/NRContextNumber.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"
#include "storage/StoreResult.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Font.h"
#include "app_shell/NRNullContentView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/PhotoAlbum.h"
#include "pf/ui/TableView.h"
#include "pf/ui/UiTypes.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "private_messages_ui/NRPrivateMessageDeleteBtnView.h"
#include "private_messages_ui/NRPrivateMessageDetailHeadView.h"
#include "private_messages_ui/NRPrivateMessageViewController.h"
#include "richtext/NRClickItem.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Rect;

namespace {

using pmui::manager;

constexpr const char* kEditButtonDefault = "t_pelto_letter_content_bt_default.png";
constexpr const char* kEditButtonPressed = "t_pelto_letter_content_bt_pressed.png";
constexpr const char* kCloseImage = "img_detail_close.png";

}  // namespace

// ---- Making ------------------------------------------------------------------------------------

std::shared_ptr<NRPrivateMessageDetailView> NRPrivateMessageDetailView::msgViewWithMsgRecord(
    const std::shared_ptr<NRDataPrivateMsgRecord>& record) {
  auto page = YLView::create<NRPrivateMessageDetailView>(Rect(), record);
  page->setBackgroundColor(pf::gfx::Color::white());
  return page;
}

NRPrivateMessageDetailView::NRPrivateMessageDetailView(const Rect& frame, std::shared_ptr<NRDataPrivateMsgRecord> record)
    : YLView(frame), msgRecord_(std::move(record)) {}

// The address of this page is the key for its observers and its face request, so both are
// withdrawn before the address can be reused. The list's delegate and data source are cleared so
// that a list outliving the page no longer calls the adapter.
NRPrivateMessageDetailView::~NRPrivateMessageDetailView() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (faceIconRequest_) NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  if (popover_) popover_->dismissPopoverAnimated(false);
  popover_.reset();
  stopTimer();
  if (tableView_) {
    tableView_->setNrDelegate(nullptr);
    tableView_->setTableViewDataSource(nullptr);
  }
}

void NRPrivateMessageDetailView::registerWithPageFactory() {
  // The factory offers a rectangle, but it is not used: the page starts with an empty frame.
  NRPageFactory::registerDetailPage(static_cast<int>(NRDetailKind::PrivateMessage),
                                    [](const NRDetailRequest& request, const Rect&) -> std::shared_ptr<YLView> {
                                      return msgViewWithMsgRecord(request.privateMsg);
                                    });
}

// Gives no value when any link from the record to the account is missing, so callers need not
// check the chain themselves.
std::optional<std::string> NRPrivateMessageDetailView::partnerId() const {
  if (!msgRecord_ || !msgRecord_->privateUser() || !msgRecord_->privateUser()->simpleAccount()) return std::nullopt;
  return msgRecord_->privateUser()->simpleAccount()->accountId();
}

// Looked up anew on each call instead of being stored; the result can be null, and the callers
// here test it before use.
std::shared_ptr<NRPrivateMessageSessionManage> NRPrivateMessageDetailView::session() const {
  return manager()->getSessionManageWithHostId(partnerId());
}

std::shared_ptr<NRRightSideActionDelegate> NRPrivateMessageDetailView::actionDelegate() const {
  auto stack = navigationCtr();
  return stack ? stack->actionDelegate() : nullptr;
}

// ---- Building ----------------------------------------------------------------------------------

void NRPrivateMessageDetailView::viewShouldLoad() {
  auto self = std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this());
  std::weak_ptr<NRPrivateMessageDetailView> weak = self;
  // 1. The conversation manager.
  std::shared_ptr<NRDataSimpleAccount> partner =
      msgRecord_ && msgRecord_->privateUser() ? msgRecord_->privateUser()->simpleAccount() : nullptr;
  // Done outside the loaded_ check, so each load makes this page the receiver of the session's
  // answers again, and before any data is asked for below.
  if (auto s = manager()->getSessionManageWithSimpleAcct(partner))
    s->setEngineDelegate(std::static_pointer_cast<NRPrivateMsgEngineDelegate>(self));
  if (!loaded_) {
    // 2. Notifications.
    auto& center = pf::core::NotificationCenter::defaultCenter();
    const void* me = static_cast<const void*>(this);
    // The helper captures by reference and is used just within this block. The observer it
    // registers copies weak and handler instead, because it runs long after this scope has ended.
    auto on = [&](const char* name, void (NRPrivateMessageDetailView::*handler)(const pf::core::Notification&)) {
      center.addObserver(me, name, [weak, handler](const pf::core::Notification& n) {
        if (auto page = weak.lock()) ((*page).*handler)(n);
      });
    };
    center.addObserver(me, NRBasePageView::kRightRemovedNotification, [weak](const pf::core::Notification&) {
      if (auto page = weak.lock()) page->rightViewRemoved();
    });
    center.addObserver(me, NRBasePageView::kBeginDraggingNotification, [weak](const pf::core::Notification&) {
      if (auto page = weak.lock()) page->OnReceiveNotificationCloseKeyboard();
    });
    center.addObserver(me, NRPrivateMessageViewController::kDeleteFinishNotification,
                       [weak](const pf::core::Notification&) {
                         if (auto page = weak.lock()) page->synchronousDetailViewAfterDelete();
                       });
    // The texts of refused sends and of pictures that cannot be sent again.
    on(kNotificationForPrivateMsgSendErrNotify, &NRPrivateMessageDetailView::sendErrorText);
    on(pf::ui::kKeyboardWillShowNotification, &NRPrivateMessageDetailView::keyBoardWillShow);
    on(pf::ui::kKeyboardDidShowNotification, &NRPrivateMessageDetailView::keyBoardDidShow);
    on(pf::ui::kKeyboardWillHideNotification, &NRPrivateMessageDetailView::keyBoardWillHide);
    on(pf::ui::kKeyboardDidHideNotification, &NRPrivateMessageDetailView::keyBoardDidHide);
    on(kNotificationFaceKeyBoardWillShow, &NRPrivateMessageDetailView::faceKeyBoardWillShow);
    on(kNotificationFaceKeyBoardWillHide, &NRPrivateMessageDetailView::faceKeyBoardWillHide);
    // A face that is dragged and one that is tapped end in the same handler.
    on(kFaceDragedNotification, &NRPrivateMessageDetailView::faceSelectedInKeyBoard);
    on(kFaceChoosedNotification, &NRPrivateMessageDetailView::faceSelectedInKeyBoard);
  }
  // 3. The refresh timer holds the page weakly.
  stopTimer();
  // The previous timer was stopped just above, so loading the page again leaves one timer running,
  // not two.
  refTimer_ = pf::core::Timer::scheduled(kRefreshInterval, true, [weak](pf::core::Timer& timer) {
    if (auto page = weak.lock())
      page->handleTimer();
    else
      timer.invalidate();
  });
  // 4. Keyboard state.
  isEditingNewMsg_ = isFaceKeyBoardShowing_ = isToShowKeyboard_ = isToShowFaceboard_ = isSearchBarEndEditing_ = false;
  keyboardHeight_ = 0;
  isSystemError_ = false;
  // 5, 6. The views, once.
  nrContentView()->setBackgroundColor(pmui::rgb255(245, 245, 245));
  if (!loaded_) {
    buildTitleArea();
    buildInputBar();
    buildList();
    buildDeleteBar();
    // The order sets the stacking: the delete bar is raised last, so it covers the input bar when
    // edit mode slides it up.
    bringSubviewToFront(tableViewHeadView_);
    bringSubviewToFront(inputView_);
    bringSubviewToFront(deleteBtnView_);
    loaded_ = true;
    // The words left in the input when the conversation was last open.
    if (auto s = session()) {
      // This needs inputView_, so it follows the building steps, and being inside the loaded_
      // check it does not insert the words a second time.
      const std::string kept = s->loadInputText();
      if (!kept.empty()) inputView_->insertText(kept);
      keptInputText_ = kept;
    }
  }
  // 7. Local data; 8. the service asked at once: what is held (kept from an
  // earlier run, or since the page was last open) may lack the newest
  // messages, which the conversation list or another device already has. A
  // conversation holding nothing asked in initLocalData.
  initLocalData();
  if (adapter_->rowCount() > 0) {
    // The page opened on its newest messages, and the answer leaves them in
    // sight (the refresh header it showed meanwhile goes again).
    isFirshRefresh_ = true;
    // initLocalData cleared isFirshRefresh_ because rows were held. It is set again before this
    // start, so that refreshDataFinish scrolls to the newest message once.
    tableView_->startRefresh();
  }
  // 9. The partner's face.
  requestFaceIcon();
}

// Replaces any request still under way, so at most one is remembered for the destructor to cancel.
// A partner without a face address keeps the default picture.
void NRPrivateMessageDetailView::requestFaceIcon() {
  auto images = NRImagesManagerV2::sharedInstance();
  if (faceIconRequest_) images->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  faceIconRequest_.reset();
  auto partner = msgRecord_ && msgRecord_->privateUser() ? msgRecord_->privateUser()->simpleAccount() : nullptr;
  if (!partner || !partner->faceUrl() || partner->faceUrl()->empty()) return;
  // The message id travels with the request as its context, and faceIconLoadFinish compares it
  // with the record's id then: asked with 42, an answer is used while the record still has 42 and
  // dropped otherwise. A missing record counts as 0 in both places.
  const std::int64_t id = msgRecord_->messageRecord() ? msgRecord_->messageRecord()->msgId() : 0;
  std::weak_ptr<NRPrivateMessageDetailView> weak = std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  faceIconRequest_ = images->getImage(
      &image, partner->faceUrl(), 50, false, 0, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->faceIconLoadFinish(n);
      },
      {}, NRContextNumber::make(id));
  // getImage can fill in the picture at once, in which case it is shown without waiting for the
  // answer.
  if (image) faceView_->setImage(image);
}

// The finished request is dropped first, before the early returns, so a failed answer also leaves
// no stale request behind.
void NRPrivateMessageDetailView::faceIconLoadFinish(const pf::core::Notification& n) {
  if (faceIconRequest_) NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  faceIconRequest_.reset();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  // An animated picture replaces the still one when its file can be decoded; otherwise the still
  // one stays.
  if (response->isGif() && response->gifPath())
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif;
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  auto context = request ? std::dynamic_pointer_cast<NRContextNumber>(request->context()) : nullptr;
  const std::int64_t id = msgRecord_ && msgRecord_->messageRecord() ? msgRecord_->messageRecord()->msgId() : 0;
  if (!image || !context || context->value() != id) return;
  if (auto face = std::dynamic_pointer_cast<pf::ui::ImageView>(tableViewHeadView_->viewWithTag(kFaceTag)))
    face->setImage(image);
}

void NRPrivateMessageDetailView::buildTitleArea() {
  const Rect content = nrContentBounds();
  const double w = content.size.width;
  // The extra point is for the dividing line, which sits at y = kTitleHeight, just below the
  // panel.
  tableViewHeadView_ = std::make_shared<pf::ui::View>(Rect(0, 0, w, kTitleHeight + 1));
  tableViewHeadView_->setBackgroundColor(pf::gfx::Color::clear());
  tableViewHeadView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  auto line = std::make_shared<pf::ui::View>(Rect(0, kTitleHeight, w, 1));
  line->setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.08));
  line->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  tableViewHeadView_->addSubview(line);
  auto panel = std::make_shared<pf::ui::View>(Rect(0, 0, w, kTitleHeight));
  panel->setBackgroundColor(pmui::rgb255(238, 238, 238));
  panel->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  tableViewHeadView_->addSubview(panel);
  std::weak_ptr<NRPrivateMessageDetailView> weak = std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this());
  auto partner = msgRecord_ && msgRecord_->privateUser() ? msgRecord_->privateUser()->simpleAccount() : nullptr;

  faceView_ = std::make_shared<pf::ui::ImageView>(Rect(15, 15, 50, 50));
  faceView_->setClipsToBounds(true);
  faceView_->layer()->setCornerRadius(4);
  faceView_->setTag(kFaceTag);
  faceView_->setImage(pmui::image("defaultface.png"));
  panel->addSubview(faceView_);
  // A button without picture or title lies over the face and takes its taps.
  auto faceButton = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  faceButton->setFrame(Rect(15, 15, 50, 50));
  faceButton->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->onHeadIconClick();
      },
      pf::ui::kControlEventTouchUpInside);
  panel->addSubview(faceButton);

  auto nick = std::make_shared<pf::ui::Label>(Rect(80, 15, 220, 30));
  nick->setText(partner ? partner->nickName().value_or("") : "");
  nick->setTextColor(pf::gfx::Color::black());
  nick->setFont(pf::gfx::Font::systemFont(18));
  nick->setBackgroundColor(pf::gfx::Color::clear());
  panel->addSubview(nick);
  auto account = std::make_shared<pf::ui::Label>(Rect(80, 40, 150, 30));
  std::string id = partner ? partner->accountId().value_or("") : "";
  // The bytes are taken as unsigned because tolower is undefined for negative values. Only the
  // label is lowercased; onHeadIconClick passes on the id as held. Without a partner the label
  // reads "@".
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  account->setText("@" + id);
  account->setTextColor(pmui::rgb255(195, 195, 195));
  account->setFont(pf::gfx::Font::systemFont(16));
  account->setBackgroundColor(pf::gfx::Color::clear());
  panel->addSubview(account);
  if (partner && partner->isVIP()) {
    auto vip = std::make_shared<pf::ui::ImageView>(pmui::image("icon_authen_user.png"));
    Rect f = vip->frame();
    // The badge keeps its picture's size and overlaps the face's lower right corner: the face ends
    // at 15 + 50 = 65 and the badge starts at 57, 8 points inside.
    vip->setFrame(Rect(57, 57, f.size.width, f.size.height));
    panel->addSubview(vip);
  }
  const auto editSize = pmui::imageSize(kEditButtonDefault);
  switchModeButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  switchModeButton_->setFrame(Rect(336, 16, editSize.width, editSize.height));
  switchModeButton_->setBackgroundImage(pmui::image(kEditButtonDefault), pf::ui::kControlStateNormal);
  switchModeButton_->setBackgroundImage(pmui::image(kEditButtonPressed), pf::ui::kControlStateHighlighted);
  switchModeButton_->setTitle(pmui::localized("PrivateMessage_editMode"), pf::ui::kControlStateNormal);
  switchModeButton_->setTitleColor(pf::gfx::Color::black(), pf::ui::kControlStateNormal);
  switchModeButton_->setTitleColor(pf::gfx::Color::gray(), pf::ui::kControlStateDisabled);
  switchModeButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->onPrivateMessageSwitchModeCallBack();
      },
      pf::ui::kControlEventTouchUpInside);
  panel->addSubview(switchModeButton_);
  const auto closeSize = pmui::imageSize(kCloseImage);
  closeButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  closeButton_->setFrame(Rect(425, 0, closeSize.width, closeSize.height));
  closeButton_->setBackgroundImage(pmui::image(kCloseImage), pf::ui::kControlStateNormal);
  closeButton_->setShowsTouchWhenHighlighted(true);
  closeButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->onCloseButtonCallBack();
      },
      pf::ui::kControlEventTouchUpInside);
  panel->addSubview(closeButton_);
  addSubview(tableViewHeadView_);
}

void NRPrivateMessageDetailView::buildInputBar() {
  const Rect c = nrContentBounds();
  // The top is one row above the bottom of the content, while the height is kFullHeight. This
  // frame is the starting point for the list's height, edit mode and rotation, so a change of the
  // bar's size has to be recorded here.
  fullInputRect_ = Rect(0, c.size.height - YLPrivateMessageInputView::kRowHeight, c.size.width,
                        YLPrivateMessageInputView::kFullHeight);
  inputView_ = YLPrivateMessageInputView::initWithFrame(fullInputRect_);
  inputView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleTopMargin |
                                  pf::ui::kAutoresizingFlexibleBottomMargin);
  inputView_->setDelegate(std::static_pointer_cast<YLPrivateMessageInputViewDelegate>(
      std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this())));
  addSubview(inputView_);
}

// The adapter is both delegate and data source of the list, and it gets the page twice: once for
// taps on messages and once for the number of checked ones.
void NRPrivateMessageDetailView::buildList() {
  auto self = std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this());
  std::weak_ptr<NRPrivateMessageDetailView> weak = self;
  adapter_ = NRPrivateMessageDetailViewAdapter::initWithMsgDataRecord(
      msgRecord_, std::static_pointer_cast<NRMsgItemViewProtocol>(self), std::static_pointer_cast<NRDeleteBtnRecordNum>(self));
  const Rect c = nrContentBounds();
  // The list starts under the title and stops 68 points above the bottom, where the input bar
  // begins: with content 700 high starting at 0, it ends at 632 whatever the title's height.
  tableView_ = NRBasePageView::initWithFrame(
      Rect(c.origin.x, c.origin.y + kTitleHeight, c.size.width, c.size.height - kTitleHeight - 68), 0, 255, 1);
  tableView_->setNrDelegate(adapter_);
  tableView_->setTableViewDataSource(adapter_);
  tableView_->setHeadViewHeight(static_cast<int>(kTitleHeight + 1));
  tableView_->setBackgroundColor(pf::gfx::Color::clear());
  tableView_->setTableViewBackgroundColor(pf::gfx::Color::clear());
  tableView_->timelineView()->setSeparatorColor(pf::gfx::Color::clear());
  tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  // A tap and a drag on the list both close the keyboard; the page is the delegate of both
  // recognizers.
  auto tap = std::make_shared<pf::ui::TapGestureRecognizer>();
  tap->addTarget(std::weak_ptr<const void>(self), [weak](pf::ui::GestureRecognizer&) {
    if (auto page = weak.lock()) page->OnReceiveNotificationCloseKeyboard();
  });
  tap->setDelegate(std::static_pointer_cast<pf::ui::GestureRecognizerDelegate>(self));
  tableView_->addGestureRecognizer(tap);
  auto pan = std::make_shared<pf::ui::PanGestureRecognizer>();
  pan->addTarget(std::weak_ptr<const void>(self), [weak](pf::ui::GestureRecognizer&) {
    if (auto page = weak.lock()) page->OnReceiveNotificationCloseKeyboard();
  });
  pan->setDelegate(std::static_pointer_cast<pf::ui::GestureRecognizerDelegate>(self));
  tableView_->addGestureRecognizer(pan);
  privateMessageDetailView_ = NRPrivateMessageDetailHeadView::initWithFrame(
      Rect(0, 0, c.size.width, kHeaderBarHeight), [weak] {
        if (auto page = weak.lock()) page->getMoreData();
      });
  // A first setting only: initLocalData runs after the building steps and decides again whether
  // the bar is shown. The page keeps the bar in a member, so taking it off the list does not
  // destroy it.
  tableView_->setTableViewHeader(privateMessageDetailView_);
  nrContentView()->addSubview(tableView_);
}

void NRPrivateMessageDetailView::buildDeleteBar() {
  const Rect c = nrContentBounds();
  std::weak_ptr<NRPrivateMessageDetailView> weak = std::static_pointer_cast<NRPrivateMessageDetailView>(shared_from_this());
  // The bar starts just below the visible content and hidden. Switching to edit mode shows it and
  // slides it up by its height of 68.
  deleteBtnView_ = NRPrivateMessageDeleteBtnView::initWithFrame(Rect(0, c.maxY(), c.size.width, 68), [weak] {
    if (auto page = weak.lock()) page->onPrivateMessageDeleteCallBack();
  });
  deleteBtnView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleTopMargin |
                                      pf::ui::kAutoresizingFlexibleBottomMargin);
  deleteBtnView_->setHidden(true);
  addSubview(deleteBtnView_);
}

// There is nothing to choose in an empty list, so the button follows the row count. Both the
// adapter and the button must exist by then.
void NRPrivateMessageDetailView::enableEditButton() { switchModeButton_->setEnabled(adapter_->rowCount() > 0); }

// Loads what is stored, then takes one of two ways. An empty conversation shows the loading text
// and asks the service itself; one with rows is shown at once, and viewShouldLoad asks afterwards.
// The flags are set before the request, because refreshDataFinish reads them.
void NRPrivateMessageDetailView::initLocalData() {
  adapter_->loadCacheDataWithTableView(*tableView_);
  if (adapter_->rowCount() == 0) {
    isFirshRefresh_ = true;
    switchModeButton_->setEnabled(false);
    // Nothing held yet: earlier messages are offered once a loaded page says
    // there are more; meanwhile the list says it is loading.
    awaitingFirstPage_ = true;
    tableView_->setTableViewHeader(nullptr);
    showEmptyListText(EmptyListText::Loading);
    adapter_->refreshDataWithTableView(*tableView_);
  } else {
    isFirshRefresh_ = false;
    switchModeButton_->setEnabled(true);
    // Messages held: earlier ones are offered when more are held than shown
    // or the service said it has more; its next page decides again.
    awaitingFirstPage_ = true;
    const auto conversation = session();
    const bool more = conversation && (conversation->holdsMoreThanShown() || conversation->newestPageSaidMore());
    tableView_->setTableViewHeader(more ? privateMessageDetailView_ : nullptr);
    // The list has to know its rows before it can scroll to the last one.
    tableView_->reloadData();
    scrollViewToButtom();
  }
}

// An empty list is left alone, since the last row's index would be -1.
void NRPrivateMessageDetailView::scrollViewToButtom() {
  const int rows = adapter_->rowCount();
  if (rows < 1) return;
  tableView_->scrollViewToButtom(pf::ui::IndexPath{0, rows - 1});
}

// ---- Timer ---------------------------------------------------------------------------------------

void NRPrivateMessageDetailView::stopTimer() {
  // Does nothing when no timer is set, so it can be called repeatedly.
  if (refTimer_) refTimer_->invalidate();
  refTimer_.reset();
}

void NRPrivateMessageDetailView::handleTimer() {
  // A page no longer on its stack stops refreshing.
  if (!superview() || !navigationCtr()) {
    stopTimer();
    return;
  }
  // The held input is tried before the checks below, so it is also tried in edit mode. The refresh
  // is not, which keeps this timer from changing rows while the user is choosing; the manager can
  // refuse it as well.
  retryHeldInput(false);
  if (tableView_->getTableEditState()) return;
  if (!manager()->isCanRefreshSessionData(partnerId())) return;
  adapter_->refreshDataWithTableView(*tableView_);
}

// Stops the timer and tries the held input with true, as the close button does, where the timer
// passes false.
void NRPrivateMessageDetailView::rightViewRemoved() {
  stopTimer();
  retryHeldInput(true);
}

// ---- Answers ---------------------------------------------------------------------------------------

void NRPrivateMessageDetailView::refreshDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount,
                                                   std::uint8_t, const pf::core::ObjectRef& context) {
  // The list ends its own refresh first; the steps after it change the header, the position and
  // the buttons. The empty text is recorded even when rows exist, but it is shown only for an
  // empty list.
  tableView_->refreshDataFinish(hasMore != 0, errCode, retCount, context);
  showEmptyListText(errCode != 0 ? EmptyListText::Failed : EmptyListText::Empty);
  if (errCode == 0 && awaitingFirstPage_ && adapter_->rowCount() > 0) {
    // The first page: earlier messages are offered when more are held than
    // shown or the service said it has more.
    awaitingFirstPage_ = false;
    const auto conversation = session();
    const bool more = hasMore != 0 || (conversation && conversation->newestPageSaidMore());
    // While earlier messages are being fetched the bar shows its spinner and must stay;
    // getMoreDataFinish or systemError sets the header when that fetch ends.
    if (!privateMessageDetailView_->isActivity())
      tableView_->setTableViewHeader(more ? privateMessageDetailView_ : nullptr);
  } else if (errCode == 0 && hasMore != 0 && !privateMessageDetailView_->isActivity() &&
             tableView_->timelineView()->tableHeaderView() != privateMessageDetailView_) {
    // Any later page that leaves more held than shown (a run of sends
    // longer than a page, a gap below the newest page) offers them.
    tableView_->setTableViewHeader(privateMessageDetailView_);
  }
  // Runs after the header is chosen, because a header changes the height above the rows. The flag
  // is then cleared, so later refreshes do not pull a reader away from older messages here.
  if (isFirshRefresh_) {
    scrollViewToButtom();
    isFirshRefresh_ = false;
  }
  // With nothing new the edit button depends on the rows already held, which may be none; with at
  // least one message returned it can be enabled directly.
  if (retCount < 1) {
    if (privateMessageDetailView_->isActivity()) {
      privateMessageDetailView_->setViewIsRuning(false);
      tableView_->setTableViewHeader(nullptr);
    }
    enableEditButton();
  } else {
    switchModeButton_->setEnabled(true);
  }
  // Any code but 1000 lets systemError show its tip again; 1000 leaves the earlier tip counted as
  // shown.
  if (errCode != 1000) isSystemError_ = false;
}

void NRPrivateMessageDetailView::getMoreDataFinish(std::int8_t hasMore, std::int32_t, std::int32_t, std::uint8_t,
                                                   const pf::core::ObjectRef&) {
  // Cleared only now, because dataSourceNeedReload uses the flag to tell a reload caused by this
  // fetch from an ordinary one. The edit button, disabled by getMoreData, is set again below from
  // the row count.
  loadingEarlier_ = false;
  privateMessageDetailView_->setViewIsRuning(false);
  tableView_->setTableViewHeader(hasMore == 1 ? std::static_pointer_cast<pf::ui::View>(privateMessageDetailView_) : nullptr);
  enableEditButton();
}

// The offset decides what the reader sees after the reload. During a fetch of earlier messages it
// is the height added above; otherwise 0 or kNewestEndChanged scrolls to the newest message, and
// other values leave the scrolling alone.
void NRPrivateMessageDetailView::dataSourceNeedReload(std::int32_t offset) {
  // With no row or a single one, the service is asked again before the reload.
  if (adapter_->rowCount() < 2) adapter_->refreshDataWithTableView(*tableView_);
  if (loadingEarlier_ && offset != NRPrivateMsgEngineDelegate::kNewestEndChanged) {
    // The earlier messages went in above the ones in view (their height is
    // the offset, 0 when none came): the same messages stay in view.
    const pf::gfx::Point before = tableView_->getContentOffset();
    tableView_->reloadData();
    // The position was read before the reload and is moved by the added height: at y = 30 with 120
    // points put in above, the list goes to 150 without animation, so the same messages stay under
    // the reader's eye.
    if (offset > 0) tableView_->setContentOffset(pf::gfx::Point{before.x, before.y + offset}, false);
    return;
  }
  tableView_->reloadData();
  if (offset == 0 || offset == NRPrivateMsgEngineDelegate::kNewestEndChanged) scrollViewToButtom();
  // Chosen messages that left the conversation no longer count.
  if (tableView_->getTableEditState()) setDeleteBtnRecordNum(static_cast<int>(adapter_->recountChecked()));
}

// Code 5 has its own tip saying the account is restricted and the sending failed. The list is
// reloaded for every code, so the rows can show the new state of the message.
void NRPrivateMessageDetailView::sendMessageFinished(std::int32_t code) {
  if (code == 5) NRTipsView::shareInstance()->showFailedTips("帐号限制，发送失败", 1.0, false);
  tableView_->reloadData();
}

void NRPrivateMessageDetailView::systemError(std::int32_t code) {
  loadingEarlier_ = false;
  // Repeated failures, such as those of the timer's refreshes, give one tip. The flag stays set
  // until refreshDataFinish brings a code other than 1000 or the page is loaded again.
  if (!isSystemError_) {
    isSystemError_ = true;
    auto tips = NRTipsView::shareInstance();
    tips->hide();
    tips->showFailedTips(pmui::localized(code == -10001 ? "str_net_error_retry" : "str_data_load_error"), 1.0, false);
  }
  privateMessageDetailView_->setViewIsRuning(false);
  // The bar for earlier messages is taken off, as its fetch has ended too. The list is told of the
  // failure directly and not through the page's refreshDataFinish, which would clear
  // isSystemError_; a code of 0 becomes -1 there, so it does not read as success.
  tableView_->setTableViewHeader(nullptr);
  // A refresh of the list ends as failed (its pull works again), and a
  // conversation that shows nothing yet (its first refresh is asked without
  // the pull header) says 加载失败, not a blank page; the timer's refresh
  // fills it once the service answers.
  if (tableView_->isRefresh()) tableView_->refreshDataFinish(true, code != 0 ? code : -1, 0, nullptr);
  showEmptyListText(EmptyListText::Failed);
}

void NRPrivateMessageDetailView::showEmptyListText(EmptyListText text) {
  // Kept by the adapter: a turn places the empty view again with it.
  adapter_->setEmptyListTextKey(text == EmptyListText::Failed    ? "Load fail"
                                : text == EmptyListText::Loading ? "str_now_loading"
                                                                 : "PrivateMessage_no_recive");
  // The key is stored above even when rows exist, so the right text is ready if the list becomes
  // empty; the view itself is needed only without rows.
  if (adapter_->rowCount() > 0) return;
  adapter_->willShowNullContentView(*tableView_, pf::ui::Application::sharedApplication().statusBarOrientation());
  // Fetched after willShowNullContentView, which prepares it for the present orientation. It is
  // set as the footer only when it is not there yet.
  auto empty = tableView_->getNullContentView();
  if (tableView_->timelineView()->tableFooterView() != empty) tableView_->timelineView()->setTableFooterView(empty);
}

void NRPrivateMessageDetailView::messageNotStored(std::int32_t storeResult) {
  // Said at once: the message stays in view for this run only, unless the
  // store takes it later.
  NRTipsView::shareInstance()->showFailedTips(
      pmui::localized(storeResult == kNRStoreErrorFull ? "str_pm_not_saved_disk_full" : "str_pm_not_saved"), 2.0,
      false);
}

void NRPrivateMessageDetailView::sendErrorText(const pf::core::Notification& notification) {
  // A page that is not on view stays silent, and so does a notification without text.
  if (!superview()) return;
  const std::string* text = notification.userInfo[kKeyOfErrMessageContent].string();
  if (!text || text->empty()) return;
  NRTipsView::shareInstance()->showFailedTips(*text, 2.0, false);
}

void NRPrivateMessageDetailView::deleteMessageFinish(std::int32_t code) {
  // On failure the checks and edit mode stay as they are, so the user can press delete again
  // without choosing anew.
  if (code != 0) {
    NRTipsView::shareInstance()->showFailedTips("删除失败，请重试", 2.0, false);
    return;
  }
  // The checks are removed before edit mode ends, and the reload comes last, so the rows are drawn
  // without marks and out of edit mode.
  resetMsgRecordCheckState();
  leaveEditMode();
  NRTipsView::shareInstance()->showFinishTips("删除成功", 1.0, false);
  tableView_->reloadData();
  switchModeButton_->setTitle(pmui::localized("PrivateMessage_editMode"), pf::ui::kControlStateNormal);
  enableEditButton();
}

// ---- Earlier messages, edit mode, deletion --------------------------------------------------------

void NRPrivateMessageDetailView::getMoreData() {
  // Set before the request, so the reload that brings the earlier messages is recognised even if
  // it comes before the call returns.
  loadingEarlier_ = true;
  privateMessageDetailView_->setViewIsRuning(true);
  switchModeButton_->setTitle(pmui::localized("PrivateMessage_editMode"), pf::ui::kControlStateNormal);
  switchModeButton_->setEnabled(false);
  adapter_->getMoreDataWithTableView(*tableView_);
  // The button's title already says that edit mode is off, so the list has to leave it too, and
  // the messages chosen so far are unchecked.
  if (tableView_->getTableEditState()) {
    resetMsgRecordCheckState();
    leaveEditMode();
    tableView_->reloadData();
  }
}

// The list gives up the input bar's height less 40: a bar 108 high takes 68, the same distance
// buildList uses, and a bar grown to 128 takes 88.
void NRPrivateMessageDetailView::restoreListFrame() {
  const Rect c = nrContentBounds();
  tableView_->setFrame(Rect(c.origin.x, c.origin.y + kTitleHeight, c.size.width,
                            c.size.height - kTitleHeight - (fullInputRect_.size.height - 40)));
}

void NRPrivateMessageDetailView::restoreTableView() { restoreListFrame(); }

void NRPrivateMessageDetailView::restoreDelBtn() {
  adapter_->setCheckCount(0);
  deleteBtnView_->setNumber(0);
  auto bar = deleteBtnView_;
  const double y = nrContentBounds().maxY();
  // The block holds the bar itself and the target position, not the page, so the slide does not
  // depend on the page living on. The bar ends below the content's edge and is not hidden again.
  pf::ui::View::animateWithDuration(0.5, [bar, y] {
    Rect f = bar->frame();
    f.origin.y = y;
    bar->setFrame(f);
  });
}

// Puts the frames back but does not uncheck any record. Its callers run resetMsgRecordCheckState
// first and reload the list afterwards.
void NRPrivateMessageDetailView::leaveEditMode() {
  tableView_->setTableViewEditing(false);
  restoreDelBtn();
  restoreListFrame();
  inputView_->setFrame(fullInputRect_);
}

// The marks live in the records, while the adapter and the delete bar each keep a count; all three
// are cleared together, or the number shown would differ from the rows really checked.
void NRPrivateMessageDetailView::resetMsgRecordCheckState() {
  const int rows = adapter_->rowCount();
  for (int r = 0; r < rows; ++r)
    if (auto record = adapter_->recordAtRow(r)) record->setIsChecked(false);
  deleteBtnView_->setNumber(0);
  adapter_->setCheckCount(0);
}

void NRPrivateMessageDetailView::setDeleteBtnRecordNum(int count) { deleteBtnView_->setNumber(count); }

void NRPrivateMessageDetailView::onPrivateMessageSwitchModeCallBack() {
  // Status 1 means the delete button is being pressed, and the mode must not change under that
  // finger.
  if (deleteBtnView_->buttonStatus() == 1) return;
  const bool wasEditing = tableView_->getTableEditState();
  switchModeButton_->setTitle(pmui::localized(wasEditing ? "PrivateMessage_editMode" : "PrivateMessage_cancelEdit"),
                              pf::ui::kControlStateNormal);
  closeKeyboardAndBoard();
  // The title was chosen from the state before this call; the state is read again afterwards, and
  // the frames follow what the list reports.
  tableView_->switchMode();
  const bool editing = tableView_->getTableEditState();
  if (!editing) {
    resetMsgRecordCheckState();
    leaveEditMode();
  } else {
    deleteBtnView_->setHidden(false);
    auto bar = deleteBtnView_;
    pf::ui::View::animateWithDuration(0.5, [bar] {
      Rect f = bar->frame();
      f.origin.y -= 68;
      bar->setFrame(f);
    });
    // A bar that has grown for longer text is pushed down by its extra height, so in edit mode it
    // covers no more than a bar of normal size. With 20 extra points its top goes 20 lower, and
    // offsetTableView gets -20.
    const double grown = fullInputRect_.size.height - YLPrivateMessageInputView::kFullHeight;
    Rect input = fullInputRect_;
    input.origin.y += grown;
    inputView_->setFrame(input);
    offsetTableView(-grown);
  }
  tableView_->reloadData();
}

void NRPrivateMessageDetailView::onPrivateMessageDeleteCallBack() {
  // The button leaves its status at 1 after a completed press. Without this the mode button would
  // go on ignoring taps.
  deleteBtnView_->setButtonStatus(3);
  NRTipsView::shareInstance()->showTips("删除中，请稍候...", true);
  // Rows are collected from the top down, so with rows 1 and 4 checked the session gets 1, 4. The
  // row numbers must match the adapter's present order, which is why they are gathered at the
  // moment of deletion.
  std::vector<std::int32_t> rows;
  const int count = adapter_->rowCount();
  for (int r = 0; r < count; ++r)
    if (auto record = adapter_->recordAtRow(r); record && record->isChecked()) rows.push_back(r);
  if (auto s = session()) s->deleteMessageWithIndexs(rows);
}

// Answers the notice that the conversation list has finished a deletion. It works whether or not
// the page was in edit mode: the checks, the title, the header, the list's frame and the delete
// bar are all put back before the reload.
void NRPrivateMessageDetailView::synchronousDetailViewAfterDelete() {
  resetMsgRecordCheckState();
  tableView_->setTableViewEditing(false);
  switchModeButton_->setTitle(pmui::localized("PrivateMessage_editMode"), pf::ui::kControlStateNormal);
  enableEditButton();
  tableView_->setTableViewHeader(nullptr);
  restoreListFrame();
  restoreDelBtn();
  tableView_->reloadData();
}

// ---- Taps ----------------------------------------------------------------------------------------------

std::uint64_t NRPrivateMessageDetailView::answeredOperations() const {
  // The taps this page has handlers for, joined in one mask; a handler for another kind of tap
  // needs its flag added here.
  return kUserClicked | kTopicClicked | kUrlClicked | kImageClicked | kVideoImageClicked | kShareAlbumClicked |
         kReSendPrivateMessage | kItemSelected | kNickClicked;
}

void NRPrivateMessageDetailView::onHeadIconClick() {
  auto partner = msgRecord_ && msgRecord_->privateUser() ? msgRecord_->privateUser()->simpleAccount() : nullptr;
  // There is no message behind a tap on the title, so a null record is passed; userClicked does
  // not use it.
  if (partner) userClicked(nullptr, partner->accountId(), partner->nickName());
  closeKeyboardAndBoard();
}

void NRPrivateMessageDetailView::userClicked(const Record&, const OptText& pelToId, const OptText& nickName) {
  auto stack = navigationCtr();
  if (!stack) return;
  NRDetailRequest request;
  request.kind = NRDetailKind::GuestProfile;
  request.accountId = pelToId;
  request.nickName = nickName;
  // The factory can return no page, and then nothing is pushed.
  if (auto page = NRPageFactory::makeDetailPage(request, bounds())) stack->pushView(page, true);
}

void NRPrivateMessageDetailView::topicClicked(const Record&, const OptText& topicString) {
  auto stack = navigationCtr();
  if (!stack) return;
  NRDetailRequest request;
  request.kind = NRDetailKind::Topic;
  request.topic = std::make_shared<NRDataTopic>();
  // Only the topic's text is known from the tapped message, so the id is set to 0.
  request.topic->setTopicId(0);
  request.topic->setText(topicString);
  if (auto page = NRPageFactory::makeDetailPage(request, bounds())) stack->pushView(page, true);
}

void NRPrivateMessageDetailView::urlClicked(const Record&, const OptText& urlString) {
  if (auto d = actionDelegate()) d->openWebView(urlString);
}

// A video is opened by its address in the web view, just like a link.
void NRPrivateMessageDetailView::videoImageClicked(const Record&, const OptText& urlString) {
  if (auto d = actionDelegate()) d->openWebView(urlString);
}

void NRPrivateMessageDetailView::imageClicked(const Record& record, const OptText& imageUrl,
                                              const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  // The large view needs both the message and an address, so a tap lacking either is ignored. The
  // picture already shown is optional and is passed as null when absent.
  if (!record || !imageUrl || imageUrl->empty()) return;
  if (auto d = actionDelegate())
    d->openLargeImage(imageUrl, record, defaultImage ? std::make_shared<NRImageObject>(defaultImage) : nullptr, 0);
}

void NRPrivateMessageDetailView::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account,
                                                   const OptText& accountId) {
  if (auto d = actionDelegate()) d->openPhotoAlbum(account, accountId);
}

void NRPrivateMessageDetailView::reSendPrivateMessage(const std::shared_ptr<NRDataPrivateMsgRecord>& message) {
  if (auto s = session()) s->reSendPrivateMessage(message);
}

void NRPrivateMessageDetailView::onCloseButtonCallBack() {
  // The held input and the face board are dealt with before the page is popped, since popping may
  // release it.
  retryHeldInput(true);
  closeFaceBoard();
  if (auto stack = navigationCtr()) stack->popViewWithAnimation(true);
}

// ---- Rotation ---------------------------------------------------------------------------------------------

bool NRPrivateMessageDetailView::newestMessageInSight() const {
  auto table = tableView_->timelineView();
  const int rows = adapter_->rowCount();
  // An empty list counts as being at its end, so a turn treats it like one; scrollToNewestNow then
  // does nothing.
  if (rows < 1) return true;
  const Rect last = table->rectForRowAtIndexPath(pf::ui::IndexPath{0, rows - 1});
  // The one point allows for rounding: if the last row ends at 1000 and the list is 599 high, an
  // offset of 400 still counts as in sight (400 + 599 + 1), but 398 does not.
  return last.maxY() <= table->contentOffset().y + table->bounds().size.height + 1;
}

// Unlike scrollViewToButtom, this forces the pending layout first and jumps without animation,
// because right after a turn the row positions would still belong to the old frame.
void NRPrivateMessageDetailView::scrollToNewestNow() {
  const int rows = adapter_->rowCount();
  if (rows < 1) return;
  // The list lays its table out for its new frame first.
  tableView_->layoutIfNeeded();
  tableView_->timelineView()->layoutIfNeeded();
  tableView_->timelineView()->scrollToRowAtIndexPath(pf::ui::IndexPath{0, rows - 1},
                                                      pf::ui::TableViewScrollPosition::Bottom, false);
}

void NRPrivateMessageDetailView::layoutToInterfaceOrientation(int orientation) {
  // The turn changes the list's height while its offset stays: the newest
  // message the reader had in sight is kept in sight.
  const bool keepEnd = loaded_ && newestMessageInSight();
  YLView::layoutToInterfaceOrientation(orientation);
  if (!loaded_) return;
  const Rect c = nrContentBounds();
  // The visible part is again the height less 40: with content 700 high and a bar of 108, the top
  // is at 632. It is updated before the frames below are set from it.
  fullInputRect_.origin.y = c.size.height - (fullInputRect_.size.height - 40);
  inputView_->setFrame(fullInputRect_);
  restoreListFrame();
  tableView_->willRotateToInterfaceOrientation(orientation);
  if (tableView_->getTableEditState()) {
    // The base layout does not know about edit mode, so the positions it needs are set again here,
    // without animation: the delete bar 68 above the bottom and a grown input bar pushed down by
    // its extra height.
    deleteBtnView_->setFrame(Rect(0, c.maxY() - 68, c.size.width, 68));
    const double grown = fullInputRect_.size.height - YLPrivateMessageInputView::kFullHeight;
    Rect input = fullInputRect_;
    input.origin.y += grown;
    inputView_->setFrame(input);
    offsetTableView(-grown);
  } else {
    deleteBtnView_->setFrame(Rect(0, c.maxY(), c.size.width, 68));
  }
  // Comes after all frames are final. The answer was taken before the base class changed the
  // layout, when it still described what the reader saw.
  if (keepEnd) scrollToNewestNow();
  reLayoutPopover();
}

void NRPrivateMessageDetailView::layoutFromInterfaceOrientation(int fromOrientation) {
  // The turn can arrive before the views are built, when there is no input bar yet.
  if (inputView_) inputView_->layoutFromInterfaceOrientation(fromOrientation);
}
