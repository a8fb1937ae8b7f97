// The photo album page: its list forwarder, making it, the albums with their
// paging state and loading, the lists' reports and the side panel's taps, and
// its views in both orientations. The album list's questions are in
// NRPhotoAlbumViewControllerWaterfall.cpp, the original-picture pager in
// NRPhotoAlbumViewControllerPager.cpp.
#include "pictures_ui/NRPhotoAlbumViewController.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "app_shell/NRTipsView.h"
#include "app_shell/UINavigationControllerCustomAnimation.h"
#include "compose/NREditViewController.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRManagerConfig.h"
#include "logic/NRTopicPicKey.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "richtext/NRClickItem.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Hears the logic facade's lists for the page. The lists keep it weakly; the
// page owns it, so every registration can be removed by it when the page goes.
class NRPhotoAlbumReports : public pf::core::Object,
                            public NRTopicPicsManagerDelegate,
                            public NRTopicPicListManagerDelegate,
                            public NRBroadcastListManagerReportDelegate,
                            public NRAccountManagerReportDeleage,
                            public NRFollowUserListManagerReportDelegate {
 public:
  // The pointer back is weak because the page owns this object; a strong one would keep both alive
  // for ever. Each report locks it first, so one that comes after the page is gone does nothing.
  explicit NRPhotoAlbumReports(std::weak_ptr<NRPhotoAlbumViewController> page) : page_(std::move(page)) {}
  void topicPicsManagerDidRefreshMsgListWithContext() override {
    if (auto p = page_.lock()) p->topicPicsManagerDidRefreshMsgListWithContext();
  }
  void topicPicsManagerDidLoadMsgListWithContext() override {
    if (auto p = page_.lock()) p->topicPicsManagerDidLoadMsgListWithContext();
  }
  void topicPicsManagerDidFailedLoadListWithErrCode(std::int32_t code, bool isRefresh) override {
    if (auto p = page_.lock()) p->topicPicsManagerDidFailedLoadListWithErrCode(code, isRefresh);
  }
  void topicPicListManagerDidRefreshMsgListWithContext(const std::string& name) override {
    if (auto p = page_.lock()) p->topicPicListManagerDidRefreshMsgListWithContext(name);
  }
  void topicPicListManagerDidLoadMsgListWithContext(const std::string& name) override {
    if (auto p = page_.lock()) p->topicPicListManagerDidLoadMsgListWithContext(name);
  }
  void topicPicListManagerDidFailedLoadListWithErrCode(std::int32_t code, bool isRefresh,
                                                      const std::string& name) override {
    if (auto p = page_.lock()) p->topicPicListManagerDidFailedLoadListWithErrCode(code, isRefresh, name);
  }
  void broadcastManagerDidFailedLoadList(const std::string& id, std::int32_t code) override {
    if (auto p = page_.lock()) p->broadcastManagerDidFailedLoadList(id, code);
  }
  void broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t count, const std::string& id) override {
    if (auto p = page_.lock()) p->broadcastManagerDidRefreshMsgList(hasNext, count, id);
  }
  void broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t count, const NROptString& id) override {
    if (auto p = page_.lock()) p->broadcastManagerDidLoadMsgList(hasNext, count, id);
  }
  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& key) override {
    if (auto p = page_.lock()) p->accountManagerDidGetAccount(account, key);
  }
  void accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& key,
                                         std::int32_t code) override {
    if (auto p = page_.lock()) p->accountManagerDidFailedGetAccount(account, key, code);
  }
  using NRFollowUserListManagerReportDelegate::followManagerDidFollowUser;
  // The using line above keeps the base's other overloads of this name visible, which this
  // override would otherwise hide.
  void followManagerDidFollowUser(const std::string& id, std::int8_t type, bool ok) override {
    if (auto p = page_.lock()) p->followManagerDidFollowUser(id, type, ok);
  }

 private:
  std::weak_ptr<NRPhotoAlbumViewController> page_;
};

namespace {

using nrfacade::facade;

using pf::core::localized;

std::string upper(std::string s) {
  // toupper() is undefined for negative values, so each char passes through unsigned char first.
  // Bytes are converted one by one.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A missing list gives an empty result, and entries that aren't message records are left out.
std::vector<std::shared_ptr<NRDataMsgRecord>> recordsOf(const std::optional<std::vector<pf::core::ObjectRef>>& list) {
  std::vector<std::shared_ptr<NRDataMsgRecord>> out;
  if (!list) return out;
  for (const auto& item : *list)
    if (auto record = std::dynamic_pointer_cast<NRDataMsgRecord>(item)) out.push_back(record);
  return out;
}

}  // namespace

NRPhotoAlbumViewController::NRPhotoAlbumViewController(std::string accountId) : accountId_(std::move(accountId)) {
  init();
}

// A null account, or one without an id, gives an empty id instead of a failure.
NRPhotoAlbumViewController::NRPhotoAlbumViewController(const std::shared_ptr<NRDataAccount>& account)
    : accountId_(account && account->accountId() ? *account->accountId() : std::string()), account_(account) {
  init();
}

void NRPhotoAlbumViewController::init() {
  // Key 0 is the user album, every other key a topic id. This entry is made before any request and
  // stays when topics are dropped.
  identifyingDic_[0] = std::make_shared<NRPhotoAlbumIdentifyingData>();
  const auto me = NRConfig::unOfCurrentUser();
  // Type 0 is the viewer's own album, for which the panel shows no follow button. Ids are compared
  // without regard to case, and a viewer without an id counts as someone else.
  type_ = me && upper(*me) == upper(accountId_) ? 0 : 1;
}

NRPhotoAlbumViewController::~NRPhotoAlbumViewController() {
  // The observers were added under the address of identifyingDic_, so the same address must be
  // given to remove them.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&identifyingDic_));
  unregisterAll();
  if (rawImageView_) rawImageView_->removeFromSuperview();
  rawImageView_.reset();
}

std::shared_ptr<NRPhotoAlbumViewController> NRPhotoAlbumViewController::me() {
  return std::static_pointer_cast<NRPhotoAlbumViewController>(shared_from_this());
}

// Every registration goes, however the page leaves: the lists keep their
// delegates weakly, but a registration left behind would keep the engine.
void NRPhotoAlbumViewController::unregisterAll() {
  // Both the close button and the destructor come here; the flag makes the second call do nothing.
  if (!registered_) return;
  registered_ = false;
  auto s = facade();
  s->accountManagerRemoveDelegate(reports_, accountId_);
  if (topicPicsConfig_) s->topicPicsManagerUnregisterService(topicPicsConfig_);
  if (broadcastConfig_) s->broadcastManagerUnregisterService(broadcastConfig_);
  s->followManagerRemoveDelegate(reports_, accountId_);
  if (!topicConfigs_.empty()) unregisterTopicPicListService();
}

// Gives null for an album without state, such as a topic that is no longer listed, so callers have
// to test the result.
std::shared_ptr<NRPhotoAlbumIdentifyingData> NRPhotoAlbumViewController::identifying(std::int64_t albumId) const {
  auto it = identifyingDic_.find(albumId);
  return it == identifyingDic_.end() ? nullptr : it->second;
}

// ---- albums ----

std::vector<std::shared_ptr<NRDataMsgRecord>> NRPhotoAlbumViewController::getDataFromLogicService(
    std::int64_t albumId) {
  // The user album reads the owner's broadcast pictures, a topic album the list of its own
  // service. An album whose service isn't registered gives an empty list, just like one that has
  // no pictures yet.
  if (albumId != 0) {
    auto it = topicConfigs_.find(albumId);
    if (it == topicConfigs_.end()) return {};
    return recordsOf(facade()->topicPicListManagerGetData(it->second->name()));
  }
  if (!broadcastConfig_) return {};
  return recordsOf(facade()->broadcastManagerGetPhotoUrlList(accountId_, broadcastConfig_->name()));
}

void NRPhotoAlbumViewController::regeisterTopicPicListService(const std::vector<std::shared_ptr<NRDataSmpTopic>>& topics) {
  auto s = facade();
  // The topics listed again keep their service and state: a topic album on
  // its way (the user may have opened it from the list shown before this
  // answer) still gets its pictures. Only topics no longer listed go.
  std::set<std::int64_t> listed;
  for (const auto& topic : topics)
    if (topic) listed.insert(topic->topicId());
  // erase() returns the next entry, so the iterator moves forward by hand only when an entry
  // stays.
  for (auto it = topicConfigs_.begin(); it != topicConfigs_.end();) {
    if (it->first == 0 || listed.contains(it->first)) {
      ++it;
      continue;
    }
    s->topicPicListManagerUnregisterService(it->second);
    // Service and paging state go together. A late answer for this topic then finds no album by
    // its name and no state to change.
    identifyingDic_.erase(it->first);
    it = topicConfigs_.erase(it);
  }
  for (const auto& topic : topics) {
    if (!topic) continue;
    const std::int64_t id = topic->topicId();
    // This passes over topics kept from the last list as well as a topic listed twice, so no
    // service is registered a second time.
    if (topicConfigs_.contains(id)) continue;
    // The service name is built from topic and owner. Reports carry only that name, and
    // albumOfServiceName() turns it back into the topic id. reports_ must already exist, as the
    // config takes it along.
    auto config = std::make_shared<NRManagerConfig>(
        s->topicPicListManagerSreviceName(id, accountId_),
        pf::core::Value(std::static_pointer_cast<pf::core::Object>(std::make_shared<NRTopicPicKey>(id, accountId_))),
        reports_);
    s->topicPicListManagerRegisterService(config);
    topicConfigs_[id] = config;
    identifyingDic_[id] = std::make_shared<NRPhotoAlbumIdentifyingData>();
  }
}

void NRPhotoAlbumViewController::unregisterTopicPicListService() {
  auto s = facade();
  for (const auto& [id, config] : topicConfigs_)
    if (id != 0) s->topicPicListManagerUnregisterService(config);
  topicConfigs_.clear();
  // The state of the user album, under key 0, stays, since it doesn't depend on the topics.
  for (auto it = identifyingDic_.begin(); it != identifyingDic_.end();)
    it = it->first != 0 ? identifyingDic_.erase(it) : std::next(it);
}

// The flag alone isn't enough: it tells how the last answer ended, while order_ tells whether
// pictures are still on show.
bool NRPhotoAlbumViewController::isNoData() const {
  auto s = identifying(currentId_);
  return s && s->isRefreshNoData && columns_.order().empty();
}

// True only for a failure with an empty list. When a later page fails, the pictures already shown
// stay and this is false. A new request clears the flag.
bool NRPhotoAlbumViewController::isFirstLoadFailed() const {
  auto s = identifying(currentId_);
  return s && s->isLoadFailed && columns_.order().empty();
}

std::shared_ptr<NRPictureFlowData> NRPhotoAlbumViewController::getLayoutDataWithIndexPath(const NRIndexPath& path) const {
  return columns_.getLayoutDataWithIndexPath(path);
}

void NRPhotoAlbumViewController::resetCache() { columns_.resetCache(); }

void NRPhotoAlbumViewController::handleDataForWaterfall(const std::vector<std::shared_ptr<NRDataMsgRecord>>& records) {
  // The columns are rebuilt before the list reloads, because the list reads its items from them.
  // The share button comes last, as it depends on the new order_.
  columns_.handleDataForWaterfall(records);
  if (waterfallView_) waterfallView_->reloadData();
  showShareForShownPictures();
}

void NRPhotoAlbumViewController::showShareForShownPictures() {
  // 分享 sends a picture of the list: it is offered for the user album while
  // the list shows its pictures, not for records held but not shown yet.
  setIsDisplayShareButton(currentId_ == 0 && !columns_.order().empty());
}

// Opens an album, or refreshes it when it is already open. For a different album the scroll
// position of the old one is saved and records already held are shown without a request. Only when
// there are none, or when the same album was chosen again, is the service asked.
void NRPhotoAlbumViewController::switchPhotoAlbum(std::int64_t albumId, const std::string& title) {
  std::string shown = title;
  if (albumId != 0) {
    // The title "food" of a topic is shown as "#food#"; the user album keeps its title as given.
    shown = "#" + title + "#";
    setIsDisplayShareButton(false);
    waterfallView_->shareNumLable()->setHidden(true);
    profileView_->setPhotoAlbumFocus(false);
    profileView_->topicPanel()->setIsFocusForVernier(true);
  } else {
    // Without the owner's record there is no count to show.
    waterfallView_->shareNumLable()->setHidden(!account_);
    profileView_->setPhotoAlbumFocus(true);
    profileView_->topicPanel()->setIsFocusForVernier(false);
  }
  waterfallView_->titleLable()->setText(shown);
  if (albumId != currentId_) {
    auto list = waterfallView_->waterfallView();
    // The position is read while the old album still fills the list; after the reset it would no
    // longer belong to that album.
    const Point offset = list->contentOffset();
    if (auto old = identifying(currentId_)) old->offsetY = static_cast<float>(offset.y);
    currentId_ = albumId;
    // The columns are emptied before the reload, so no picture of the old album appears under the
    // new title.
    resetCache();
    waterfallView_->reloadData();
    auto state = identifying(albumId);
    // A refresh of this album may still be on its way from an earlier visit. The header then shows
    // it again, and the saved position isn't restored.
    if (state && state->isRefreshing) {
      waterfallView_->startRefreshForManul(false);
    } else {
      waterfallView_->resetStatusForHeader();
      list->setContentOffset(Point{offset.x, state ? state->offsetY : 0}, false);
    }
    auto records = getDataFromLogicService(albumId);
    // Pictures already held are enough, so no request goes out.
    if (!records.empty()) {
      handleDataForWaterfall(records);
      return;
    }
  }
  showShareForShownPictures();
  waterfallView_->startRefreshForManul(true);
  // This does nothing when a request for the album is already running, so repeated taps don't pile
  // up.
  requestDataWithTopicId(albumId, false);
}

// Each album has at most one request running, whether a refresh or a further page. The flags are
// set before the service is called, so an answer that arrives during the call already finds them.
// requestFinish() clears them again.
void NRPhotoAlbumViewController::requestDataWithTopicId(std::int64_t albumId, bool loadMore) {
  auto state = identifying(albumId);
  if (!state || state->isRefreshing || state->isLoadingData) return;
  // Exactly one of the two flags is set: loadMore true gives isLoadingData, false gives
  // isRefreshing.
  state->isRefreshing = !loadMore;
  state->isLoadingData = loadMore;
  state->isLoadFailed = false;
  auto s = facade();
  if (albumId == 0) {
    if (!broadcastConfig_) return;
    if (loadMore)
      s->broadcastManagerLoadMsgList(accountId_, broadcastConfig_->name());
    else
      s->broadcastManagerRefreshMsgList(accountId_, broadcastConfig_->name());
    return;
  }
  auto it = topicConfigs_.find(albumId);
  if (it == topicConfigs_.end()) return;
  if (loadMore)
    s->topicPicListManagerLoadNextPageData(it->second->name());
  else
    s->topicPicListManagerRefreshData(it->second->name());
}

// Every answer ends here, for the user album as 0 and for a topic by its id. It stops the header,
// takes over the new pictures, tells an open pager, and last updates the paging state.
void NRPhotoAlbumViewController::requestFinish(bool hasMore, std::int32_t errCode, std::int64_t albumId) {
  auto state = identifying(albumId);
  if (albumId == currentId_ && waterfallView_) waterfallView_->stopRefreshForHeader();
  const auto records = getDataFromLogicService(currentId_);
  if (errCode != 0) {
    if (state) state->isLoadFailed = true;
    // With the pager open, the pager hears of the failure and the tip over the list is left out.
    if (rawImageView_) {
      rawImageView_->getMoreFinish(hasMore, errCode);
    } else {
      if (!records.empty()) {
        if (state) state->isRefreshNoData = false;
        processData(albumId, hasMore);
      } else if (state) {
        state->isRefreshNoData = true;
      }
      showShareForShownPictures();
      NRTipsView::shareInstance()->showLoadFailedTips(localized("str_net_error_retry"));
    }
  } else {
    // Only a refresh that brings nothing marks the album as empty. When a further page ends, the
    // pictures are rebuilt in any case.
    if (state && (!state->isRefreshing || !records.empty())) {
      state->isRefreshNoData = false;
      processData(albumId, hasMore);
    } else if (state) {
      state->isRefreshNoData = true;
    }
    showShareForShownPictures();
  }
  // The flags are cleared last, since the branch above reads isRefreshing to tell a refresh from a
  // further page.
  if (state) {
    state->hasMoreData = hasMore;
    state->isLoadingData = false;
    state->isRefreshing = false;
  }
  // processData() reloaded the list while the old flags still stood; this reload lets it see the
  // new ones.
  if (waterfallView_) waterfallView_->reloadData();
}

void NRPhotoAlbumViewController::processData(std::int64_t albumId, bool hasMore) {
  // An answer for an album in the background must not touch the columns on show. Its pictures stay
  // with the service, and switchPhotoAlbum() fetches them when the album is opened.
  if (albumId != currentId_) return;
  handleDataForWaterfall(getDataFromLogicService(albumId));
  if (rawImageView_) rawImageView_->getMoreFinish(hasMore, 0);
}

// Looks through the registered topics for the name. The result is -1 when the topic's service has
// been dropped in the meantime.
std::int64_t NRPhotoAlbumViewController::albumOfServiceName(const std::string& serviceName) const {
  for (const auto& [id, config] : topicConfigs_)
    if (config->name() && *config->name() == serviceName) return id;
  return -1;
}

// ---- reports ----

void NRPhotoAlbumViewController::topicPicsManagerDidRefreshMsgListWithContext() {
  topicPicsManagerDidLoadMsgListWithContext();
}

// Collects the topics page by page. While there are fewer than kMaxTopicAlbums and the service has
// more, it asks for the next page and returns; the answer leads back here. The panel is filled
// only when the list is full or at its end.
void NRPhotoAlbumViewController::topicPicsManagerDidLoadMsgListWithContext() {
  if (!topicPicsConfig_) return;
  auto s = facade();
  const auto list = s->topicPicsManagerGetData(topicPicsConfig_->name());
  const std::size_t count = list ? list->size() : 0;
  if (count < kMaxTopicAlbums && s->topicPicsManagerHasMoreData(topicPicsConfig_->name())) {
    s->topicPicsManagerLoadNextPageData(topicPicsConfig_->name());
    return;
  }
  std::vector<std::shared_ptr<NRDataSmpTopic>> topics;
  if (list)
    for (const auto& item : *list) {
      // The last page may bring more than is needed, so the list is cut here as well.
      if (topics.size() >= kMaxTopicAlbums) break;
      if (auto topic = std::dynamic_pointer_cast<NRDataSmpTopic>(item)) topics.push_back(topic);
    }
  topicsFailed_ = false;
  // The services are registered before the panel shows the topics, so a topic that can be tapped
  // already has one. topics is moved from only after this call has read it.
  regeisterTopicPicListService(topics);
  topics_ = std::move(topics);
  if (profileView_) profileView_->setTopicDataArray(topics_);
}

void NRPhotoAlbumViewController::topicPicsManagerDidFailedLoadListWithErrCode(std::int32_t, bool) {
  // Nothing is asked again here; reloadWhatFailed() does that at the next turn or pull.
  topicsFailed_ = true;
}

// A pull asks again for the owner's record and topics while the record is
// missing; a turn only for what failed (what is on its way is not asked twice).
void NRPhotoAlbumViewController::reloadWhatFailed(bool pulled) {
  auto s = facade();
  const bool recordMissing = !account_ && (pulled || accountFailed_);
  if (recordMissing) {
    // The flag is cleared before asking, so a second turn while the answer is on its way asks
    // nothing. Another failure sets it again.
    accountFailed_ = false;
    s->accountManagerRefreshAccount(accountId_);
  }
  if ((recordMissing || topicsFailed_) && topicPicsConfig_) {
    topicsFailed_ = false;
    s->topicPicsManagerRefreshData(topicPicsConfig_->name());
  }
}

void NRPhotoAlbumViewController::topicPicListManagerDidRefreshMsgListWithContext(const std::string& serviceName) {
  topicPicListManagerDidLoadMsgListWithContext(serviceName);
}

void NRPhotoAlbumViewController::topicPicListManagerDidLoadMsgListWithContext(const std::string& serviceName) {
  requestFinish(facade()->topicPicListManagerHasMoreData(serviceName), 0, albumOfServiceName(serviceName));
}

void NRPhotoAlbumViewController::topicPicListManagerDidFailedLoadListWithErrCode(std::int32_t errCode, bool,
                                                                                const std::string& serviceName) {
  requestFinish(facade()->topicPicListManagerHasMoreData(serviceName), errCode, albumOfServiceName(serviceName));
}

void NRPhotoAlbumViewController::broadcastManagerDidFailedLoadList(const std::string&, std::int32_t errCode) {
  // This report doesn't tell whether more pages exist. Passing true keeps hasMoreData set, so one
  // failed page doesn't end the paging.
  requestFinish(true, errCode, 0);
}

void NRPhotoAlbumViewController::broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t, const std::string&) {
  requestFinish(hasNext, 0, 0);
}

void NRPhotoAlbumViewController::broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t, const NROptString&) {
  requestFinish(hasNext, 0, 0);
}

void NRPhotoAlbumViewController::accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                                             const std::string& key) {
  // The key has to be the id in capitals: for "abC" only "ABC" is accepted. Reports for other
  // accounts are ignored.
  if (upper(accountId_) != key || !account) return;
  account_ = account;
  if (!waterfallView_) return;
  // The count belongs to the user album and stays hidden when the record arrives while a topic
  // album is open.
  waterfallView_->shareNumLable()->setHidden(currentId_ != 0);
  profileView_->layoutWithSimpleAccount(account_, statusBarOrientation());
  waterfallView_->setShareNum(account->photoSharedNum());
}

void NRPhotoAlbumViewController::accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>&,
                                                                   const std::string& key, std::int32_t) {
  // Remembered so that a turn asks for the record again, provided none is held by then.
  if (upper(accountId_) == key) accountFailed_ = true;
  if (!waterfallView_) return;
  waterfallView_->shareNumLable()->setHidden(!account_);
  profileView_->layoutWithSimpleAccount(account_, statusBarOrientation());
}

void NRPhotoAlbumViewController::followManagerDidFollowUser(const std::string&, std::int8_t followType,
                                                            bool isSuccess) {
  if (!isSuccess) return;
  // The coding matches followButtonClicked(), which sends 0 to follow and 1 to stop.
  const bool follow = followType == 0;
  if (profileView_) profileView_->setIsFollow(follow);
  if (!account_) return;
  // The viewer joined or left the owner's listeners: 听众 counts him at once.
  // A record another page shares may have been flipped and counted already.
  if ((account_->isFollowing() != 0) != follow) {
    // The count moves by one and not below zero: 12 becomes 13 on joining, and 0 stays 0 on
    // leaving. Setting the following flag next keeps a repeated report from counting twice.
    account_->setFollowerAmount(std::max(0, account_->followerAmount() + (follow ? 1 : -1)));
    account_->setIsFollowing(follow ? 1 : 0);
  }
  // The number is written straight into its label. A full layout would also load the head picture
  // again and move a panel that has slid out back in.
  if (profileView_)
    profileView_->numberLabelOf(NRPhotoAlbumProfileView::kFansButtonTag)
        ->setText(std::to_string(account_->followerAmount()));
}

// Builds a new short record for the follow request, so the page's own record isn't handed over.
std::shared_ptr<NRDataSimpleAccount> NRPhotoAlbumViewController::simpleAccountFromDataAccount(
    const NRDataAccount& account) {
  auto simple = std::make_shared<NRDataSimpleAccount>();
  simple->setAccountId(account.accountId());
  simple->setNickName(account.nickName());
  simple->setIsVIP(account.isVIP());
  simple->setIsForbbiden(account.isForbbiden());
  simple->setGender(account.gender());
  simple->setFaceUrl(account.faceUrl());
  simple->setIsFollower(account.isFollower());
  simple->setIsFollowing(account.isFollowing());
  simple->setFollowerAmount(account.followerAmount());
  simple->setFollowingAmount(account.followingAmount());
  return simple;
}

void NRPhotoAlbumViewController::followButtonClicked() {
  // Without the owner's record there is nothing to send. The button keeps its title until
  // followManagerDidFollowUser() reports success, so a failed request leaves the page as it was.
  if (!account_) return;
  facade()->followManagerRequestFollowUser(isFollow() ? 1 : 0, simpleAccountFromDataAccount(*account_));
}

void NRPhotoAlbumViewController::headerButtonClicked() {
  // Without an address for the face there is no large picture to open.
  if (!account_ || !account_->faceUrl() || account_->faceUrl()->empty()) return;
  // This is the picture in the button right now, which may still be the default face.
  auto head = profileView_->headImage();
  showLargeImageView(account_->faceUrl(), 0, 3, head ? std::make_shared<NRImageObject>(head) : nullptr);
}

void NRPhotoAlbumViewController::photoAlbumClicked() { switchPhotoAlbum(0, localized("str_photoAlbum_text")); }

void NRPhotoAlbumViewController::topicPhotoAlbumClicked(const std::shared_ptr<NRDataSmpTopic>& topic) {
  if (topic) switchPhotoAlbum(topic->topicId(), topic->text().value_or(""));
}

// ---- views ----

std::shared_ptr<pf::ui::Button> NRPhotoAlbumViewController::buttonWithTag(long tag) {
  // Searches the direct subviews only and goes on when a view has the tag but isn't a button.
  for (const auto& v : view()->subviews())
    if (v->tag() == tag)
      if (auto b = std::dynamic_pointer_cast<pf::ui::Button>(v)) return b;
  return nullptr;
}

void NRPhotoAlbumViewController::setIsDisplayShareButton(bool display) {
  // Before the button exists, this does nothing.
  if (auto share = buttonWithTag(kShareButtonTag)) share->setHidden(!display);
}

// The order matters. The views come first, because reports write into them; then reports_, which
// every config takes; then the registrations; and last the first album, whose request needs
// broadcastConfig_.
void NRPhotoAlbumViewController::viewDidLoad() {
  NRBaseUIViewController::viewDidLoad();
  auto self = me();
  // Both observers hold the page weakly and are filed under the address of identifyingDic_, the
  // key the destructor uses to remove them.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&identifyingDic_), pf::ui::kApplicationDidReceiveMemoryWarningNotification,
      [weak = std::weak_ptr<NRPhotoAlbumViewController>(self)](const pf::core::Notification&) {
        if (auto page = weak.lock()) page->didReceiveMemoryWarning();
      });
  // The owner (the user) saved a new face: the head shows it at once.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&identifyingDic_), kNotificationForAccountFaceSaved,
      [weak = std::weak_ptr<NRPhotoAlbumViewController>(self)](const pf::core::Notification& n) {
        auto page = weak.lock();
        const auto face = NRAccountFaceOf(n);
        // The page is tested before its record is read. When the new face isn't taken over into
        // account_, the layout is spared.
        if (!page || !face || !NRTakeFaceOfAccount(page->account_, *face) || !page->profileView_) return;
        page->profileView_->layoutWithSimpleAccount(page->account_, page->statusBarOrientation());
      });
  auto root = view();
  root->setBackgroundColor(pf::gfx::Color::white());
  waterfallView_ = NRPhotoAlbumWaterfallView::create();
  waterfallView_->setDelegate(std::static_pointer_cast<NRPhotoAlbumWaterfallViewDelegate>(self));
  waterfallView_->setDataSource(std::static_pointer_cast<NRPhotoAlbumWaterfallViewDataSource>(self));
  root->addSubview(waterfallView_);

  auto close = std::make_shared<pf::ui::Button>(Rect());
  close->setTag(kCloseButtonTag);
  close->setBackgroundImage(pf::gfx::imageNamed("img_detail_close.png"), pf::ui::kControlStateNormal);
  close->setAdjustsImageWhenHighlighted(false);
  close->setShowsTouchWhenHighlighted(true);
  close->addTarget(self, &NRPhotoAlbumViewController::buttonClicked, pf::ui::kControlEventTouchUpInside);
  root->addSubview(close);

  auto share = std::make_shared<pf::ui::Button>(Rect());
  share->setTag(kShareButtonTag);
  share->setShowsTouchWhenHighlighted(true);
  share->setTitle(localized("str_photoAlbum_share"), pf::ui::kControlStateNormal);
  share->setTitleEdgeInsets(pf::gfx::EdgeInsets{-5, -20, 0, 0});
  share->setAdjustsImageWhenHighlighted(false);
  share->addTarget(self, &NRPhotoAlbumViewController::buttonClicked, pf::ui::kControlEventTouchUpInside);
  // Hidden until the user album shows at least one picture; showShareForShownPictures() decides.
  share->setHidden(true);
  root->addSubview(share);

  profileView_ = NRPhotoAlbumProfileView::create(type_, accountId_);
  profileView_->setDelegate(std::static_pointer_cast<NRPhotoAlbumProfileViewDelegate>(self));
  root->addSubview(profileView_);

  // layout() uses the list and the panel without a test, so both must be in place by now.
  layout(statusBarOrientation());

  auto s = facade();
  reports_ = std::make_shared<NRPhotoAlbumReports>(std::weak_ptr<NRPhotoAlbumViewController>(self));
  topicPicsConfig_ = std::make_shared<NRManagerConfig>(s->topicPicsManagerSreviceName(accountId_),
                                                       pf::core::Value(accountId_), reports_);
  s->topicPicsManagerRegisterService(topicPicsConfig_);
  s->topicPicsManagerRefreshData(topicPicsConfig_->name());
  broadcastConfig_ = std::make_shared<NRManagerConfig>(s->broadcastManagerSreviceName(accountId_, kUserAlbumFlag),
                                                       pf::core::Value(std::int64_t{kUserAlbumFlag}), reports_);
  s->broadcastManagerRegisterService(broadcastConfig_);
  s->followManagerSetCurrentAccountId(accountId_);
  s->followManagerAddDelegate(reports_, accountId_);
  // From here on unregisterAll() has something to undo. Before this point it would return at once.
  registered_ = true;
  profileView_->layoutWithSimpleAccount(account_, statusBarOrientation());
  // A record given to the constructor fills the count at once; otherwise it is 0 and hidden until
  // accountManagerDidGetAccount().
  waterfallView_->setShareNum(account_ ? account_->photoSharedNum() : 0);
  waterfallView_->shareNumLable()->setHidden(!account_);
  s->accountManagerAddDelegate(reports_, accountId_);
  s->accountManagerRefreshAccount(accountId_);
  switchPhotoAlbum(0, localized("str_photoAlbum_text"));
}

// Sets the page for one orientation and can run for every turn. In landscape the panel stands
// beside the list; in portrait the list takes the full width and the panel lies over it.
void NRPhotoAlbumViewController::layout(int orientation) {
  auto root = view();
  auto close = buttonWithTag(kCloseButtonTag);
  auto share = buttonWithTag(kShareButtonTag);
  if (!pf::ui::isPortrait(orientation)) {
    // Width and height change places, because the constants describe the upright screen.
    root->setFrame(Rect(0, 0, kScreenHeight, kScreenWidth - kStatusBarHeight));
    // The close button ends at the right edge in both cases: 971 + 53 = 1024 here and 715 + 53 =
    // 768 in portrait.
    if (close) close->setFrame(Rect(971, 0, 53, 53));
    if (share) {
      auto image = pf::gfx::imageNamed("pelto_vphoto_xiangqing_icon_share.png");
      share->setBackgroundImage(image, pf::ui::kControlStateNormal);
      share->setFrame(Rect(Point{250, 12}, image ? image->size() : Size{}));
      // The button stays above the panel.
      root->insertSubviewBelow(profileView_, share);
    }
    // The list keeps its width of 768 in both orientations. Here it starts at 256, next to the
    // panel, and ends at 256 + 768 = 1024.
    waterfallView_->layoutWithFrame(Rect(256, 0, 768, root->frame().size.height));
  } else {
    root->setFrame(Rect(0, 0, kScreenWidth, kScreenHeight - kStatusBarHeight));
    if (close) close->setFrame(Rect(715, 0, 53, 53));
    if (share) {
      auto image = pf::gfx::imageNamed("pelto_vphoto_xiangqing_icon_share_shu.png");
      share->setBackgroundImage(image, pf::ui::kControlStateNormal);
      share->setFrame(Rect(Point{0, 12}, image ? image->size() : Size{}));
      // The panel covers the button while it is slid in.
      root->insertSubviewBelow(share, profileView_);
    }
    waterfallView_->layoutWithFrame(Rect(0, 0, 768, root->frame().size.height));
  }
  profileView_->layoutWithSimpleAccount(account_, statusBarOrientation());
}

// Only an open pager has anything to give back.
void NRPhotoAlbumViewController::didReceiveMemoryWarning() {
  if (rawImageView_) rawImageView_->didReceiveMemoryWarning();
}

void NRPhotoAlbumViewController::willRotateToInterfaceOrientation(int orientation, double) {
  if (rawImageView_) rawImageView_->willRotateToInterfaceOrientation(orientation);
}

void NRPhotoAlbumViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
  NRBaseUIViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  // The page is laid out even under an open pager, so it already fits the orientation when the
  // pager closes.
  layout(orientation);
  if (rawImageView_) rawImageView_->willAnimateRotationToInterfaceOrientation(orientation);
}

void NRPhotoAlbumViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
  NRBaseUIViewController::didRotateFromInterfaceOrientation(fromOrientation);
  // The layout during the turn put the panel back at x 0, where it would cover the pictures in
  // portrait, so it slides out now.
  if (pf::ui::isPortrait(statusBarOrientation())) profileView_->setProfileViewToIdelState();
  waterfallView_->reloadData();
  reloadWhatFailed(false);
}

void NRPhotoAlbumViewController::scrollViewWillBeginDragging(pf::ui::ScrollView&) {
  // In portrait the panel slides away when the pictures start to move.
  profileView_->setProfileViewToIdelState();
}

void NRPhotoAlbumViewController::buttonClicked(pf::ui::Control& sender) {
  if (sender.tag() == kShareButtonTag) {
    auto picture = waterfallView_->snapshot();
    auto info = std::make_shared<NRDataShareInfo>();
    info->setTagNo(1);
    info->setShareAccId(accountId_);
    NREditViewController::shareShowShareInfoViewController(std::nullopt, picture, info);
  } else if (sender.tag() == kCloseButtonTag) {
    // Popping may release the last other owner of the page. This pointer keeps it alive until the
    // method has ended.
    auto keep = me();
    // The registrations go at the tap and don't wait for the destructor, which runs only when the
    // last owner lets go.
    unregisterAll();
    if (auto nav = navigationController()) UINavigationControllerCustomAnimation::popViewControllerCustomAnimated(*nav);
  }
}
