/*
 * Common base of the hall tabs: it owns one list page with its adapter and turns row and message
 * taps into click items for the container. A concrete tab calls buildPage, then loadPage, and
 * dropPage when it is destroyed. Load failures run through failWith, which closes the refresh and
 * shows a tip. The container hooks check page_ first, so they may arrive before the page is built.
 * Taps end in send, which does nothing once the container is gone.
 */
#include "discovery_ui/NRHallListTab.h"

#include "app_shell/NRTipsView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Color.h"
#include "pf/ui/UiTypes.h"
#include "richtext/NRClickItem.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"

using pf::gfx::Rect;

NRHallListTab::NRHallListTab(const Rect& frame, std::int32_t pageType,
                             const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, pageType, delegate) {}

NRHallListTab::~NRHallListTab() = default;

std::string NRHallListTab::localized(const char* key) {
  return pf::core::Bundle::mainBundle()->localizedStringForKey(key);
}

void NRHallListTab::showFailedTip(const std::string& text) {
  auto tips = NRTipsView::shareInstance();
  // The tips view is shared, so a tip still showing from elsewhere is taken down before the new
  // one appears.
  tips->hide();
  tips->showFailedTips(text, kTipDuration, false);
}

// Needs a view already owned by a shared_ptr, because of shared_from_this; that is why the
// factories call it after make_shared and not the constructor. The page fills the frame below top:
// a 320 by 480 frame with top 40 gives a page at y 40, 440 high.
void NRHallListTab::buildPage(const std::shared_ptr<NRBasePageViewAdapter>& adapter, double top) {
  const Rect f = frame();
  // Kept so that layoutSubviews can leave the same strip free when the size changes.
  pageTop_ = top;
  page_ = NRBasePageView::initWithFrame(Rect(0, top, f.size.width, f.size.height - top), pageType(),
                                        static_cast<std::uint8_t>(pageType()), kTipType);
  page_->setContainerView(std::static_pointer_cast<pf::ui::View>(shared_from_this()));
  page_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  page_->setTableViewBackgroundColor(pf::gfx::Color::clear());
  // The tab keeps its own reference to the adapter, which subclasses cast back to their own
  // adapter type.
  adapter_ = adapter;
  page_->setNrDelegate(adapter_);
  page_->setTableViewDataSource(adapter_);
}

// Requires buildPage first: page_ is used here without a check.
void NRHallListTab::loadPage() {
  page_->initLocalData();
  addSubview(page_);
}

// Detaches the adapter from the page, so a page that outlives the tab no longer calls into it.
// Does nothing if no page was built. page_ and adapter_ stay set, so a destructor may still use
// them afterwards.
void NRHallListTab::dropPage() {
  if (!page_) return;
  page_->setNrDelegate(nullptr);
  page_->setTableViewDataSource(nullptr);
}

// The refresh is closed before the tip is shown; without a page the tip still appears.
void NRHallListTab::failWith(const std::string& text) {
  if (page_) page_->onRefreshFinishWithError();
  showFailedTip(text);
}

void NRHallListTab::failWithServerText(const std::string& text) {
  // A server may answer with no text; the general load error then stands in, so the tip is not
  // blank.
  failWith(text.empty() ? localized("str_data_load_error") : text);
}

// ---- Container hooks ----------------------------------------------------------

void NRHallListTab::startRefresh() {
  NRContainerView::startRefresh();
  if (page_) page_->startRefresh();
}

void NRHallListTab::viewWillLoad() {
  if (page_) page_->shownAgain();
}

void NRHallListTab::setCaptureScrollFlag(bool flag) {
  if (page_) page_->setCaptureScrollFlag(flag);
}

void NRHallListTab::setCaptureAllScrollFlag(bool flag) {
  if (page_) page_->setIsCaptureAllSrcoll(flag);
}

void NRHallListTab::willRotateToInterfaceOrientation(int orientation) {
  if (page_) page_->willRotateToInterfaceOrientation(orientation);
}

void NRHallListTab::layoutSubviews() {
  NRContainerView::layoutSubviews();
  // A page that has been moved under another view is left alone, as its frame is then measured in
  // that view's coordinates.
  if (!page_ || page_->superview().get() != this) return;
  const Rect b = bounds();
  page_->setFrame(Rect(0, pageTop_, b.size.width, b.size.height - pageTop_));
}

// ---- Taps -----------------------------------------------------------------------

std::uint64_t NRHallListTab::answeredOperations() const {
  // The operations a tab answers in any case. The message taps are added only if
  // takesMessageTaps() agrees, and their handlers test the same condition again, so a direct call
  // is ignored as well.
  std::uint64_t ops = kItemSelected | kItemCanSelect | kCloseRight;
  if (takesMessageTaps()) ops |= kImageClicked | kImageClickedInWindow | kVideoImageClicked | kNickClicked | kShareAlbumClicked;
  return ops;
}

void NRHallListTab::send(const std::shared_ptr<NRClickItem>& item) {
  // The delegate is fetched for each tap; if it is null the item is dropped silently.
  if (auto container = delegate()) container->OnItemClick(item);
}

void NRHallListTab::itemSelected(const Record& record) {
  auto item = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
  item->setMsgRecord(record);
  send(item);
}

void NRHallListTab::topicSelected(const std::shared_ptr<NRDataTopic>& topic) {
  auto item = std::make_shared<NRClickTopic>(NRClickItemTypeTopic);
  item->setTopicData(topic);
  send(item);
}

void NRHallListTab::userSelected(const std::shared_ptr<NRDataSimpleAccount>& account) {
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  item->setAccountRecord(account);
  send(item);
}

void NRHallListTab::CloseRight() {
  if (auto container = delegate()) container->CloseRight();
}

void NRHallListTab::imageClicked(const Record& record, const OptText& imageUrl,
                                 const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  if (!takesMessageTaps()) return;
  auto item = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  item->setMsgRecord(record);
  item->setPicUrl(imageUrl);
  // Wrapped only when there is a picture, so the item does not carry an image object around a null
  // image.
  if (defaultImage) item->setDefaultImage(std::make_shared<NRImageObject>(defaultImage));
  send(item);
}

// The window rectangle is not used: this tap ends as the same picture item as the plain one.
void NRHallListTab::imageClicked(const Record& record, const OptText& imageUrl,
                                 const std::shared_ptr<const pf::gfx::Image>& defaultImage, const Rect&) {
  imageClicked(record, imageUrl, defaultImage);
}

void NRHallListTab::videoImageClicked(const Record& record, const OptText& urlString) {
  if (!takesMessageTaps()) return;
  auto item = std::make_shared<NRClickVideo>(NRClickItemTypeVideo);
  item->setMsgRecord(record);
  item->setVideoUrl(urlString);
  send(item);
}

void NRHallListTab::nickClicked(const Record& record, const OptText&, const OptText&) {
  if (!takesMessageTaps()) return;
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  // A null record still sends an item, with a null account, so the receiver has to cope with that.
  item->setAccountRecord(record ? record->account() : nullptr);
  send(item);
}

void NRHallListTab::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) {
  if (!takesMessageTaps()) return;
  auto item = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
  item->setAccount(account);
  item->setAccountId(accountId);
  send(item);
}
