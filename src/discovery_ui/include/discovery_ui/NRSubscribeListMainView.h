#pragma once
// The lower part of the subscriptions page: one message list per tab (0: the
// messages found for the current kept keyword, 1: the message list of the
// current subscribed topic), built on first use. A tab without an item is
// covered by a clear overlay; taps on messages become tap payloads for the
// container delegate. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "app_shell/NRContainerView.h"
#include "logic/NRContextNumber.h"
#include "logic/NRSearchManagerProtocols.h"
#include "logic/NRTopicMsgListManagerProtocol.h"
#include "richtext/NRMsgItemViewProtocol.h"

class NRBasePageView;
class NRClickItem;
class NRDataKeptRecordInf;
class NRDataTopic;
class NRSubcribeTopicAdapter;
class NRSubscribeKeywordAdapter;

class NRSubscribeListMainView : public NRContainerView,
                                public NRMsgResultManagerDelegate,
                                public NRMsgItemViewProtocol,
                                public NRTopicMsgListViewManagerDelegate {
 public:
  static constexpr const char* kMessageDidDeleteNotification = "kNotificationMessageDidDelete";

  static std::shared_ptr<NRSubscribeListMainView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t type,
                                                                const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRContainerView::NRContainerView;
  ~NRSubscribeListMainView() override;

  void switchSubscribeListByType(std::int32_t type);
  void refreshSubscribeKeyWordListView(const std::shared_ptr<NRDataKeptRecordInf>& keyword);
  void refreshSubscribeTopicListView(const std::shared_ptr<NRDataTopic>& topic);
  void refreshSubscribeNullListView() { loadWaitToRefreshView(); }
  void finishRefreshSubscribeNullListView() { removeWaitToRefreshView(); }
  void setNewRect(const pf::gfx::Rect& rect) { setFrame(rect); }
  void setHeadViewHeight(int height) override;
  void willRotateToInterfaceOrientation(int orientation) override;
  void setContentOffset(pf::gfx::Point offset, bool animated);

  std::int32_t currentSubscribeType() const { return currentSubscribeType_; }
  std::shared_ptr<NRBasePageView> page(std::int32_t type) const;
  const std::shared_ptr<NRBasePageView>& shownPage() const { return shownPage_; }
  const std::shared_ptr<NRDataTopic>& currentTopic() const { return currentTopic_; }
  const std::shared_ptr<pf::ui::View>& waitToRefreshView() const { return waitToRefreshView_; }
  bool isHaveSubcribeKeyWord() const { return isHaveSubcribeKeyWord_; }
  bool isHaveSubcribeTopic() const { return isHaveSubcribeTopic_; }
  // The context under which the topic list is kept for this view.
  NRContextNumberRef requestContext() const;

  // ---- Keyword search ----
  void msgResultManagerDidFailRefreshData(std::int32_t ret) override;
  void msgResultManagerDidFailLoadData(std::int32_t ret) override;
  void msgResultManagerDidRefreshData(bool hasMore) override;
  void msgResultManagerDidLoadData(bool hasMore) override;
  void msgResultManagerDidLoadDataNoResponse(std::int32_t code) override;
  void msgResultManagerDidLoadDataResponseError(std::int32_t code) override;
  // ---- Topic list ----
  void topicMsgListViewManagerDidLoadDataFailed(std::int32_t code) override;
  void topicMsgListViewManagerDidRefreshDataFailed(std::int32_t code) override;
  void topicMsgListViewManagerDidRefreshDataSucceed(bool hasMore) override;
  // After a refresh of the topic's messages: a topic the server says is not
  // kept any more, but the kept list holds, is told as let go.
  void announceTopicLetGoElsewhere();
  void topicMsgListViewManagerDidLoadDataSucceed(bool hasMore) override;

  // ---- Taps ----
  std::uint64_t answeredOperations() const override;
  bool itemCanSelect() override { return NRContainerView::itemCanSelect(); }
  void itemSelected(const Record& record) override;
  void CloseRight() override;
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void refItemDeSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage, const pf::gfx::Rect& rectInWindow) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;

 private:
  void build();
  std::shared_ptr<NRBasePageView> buildSubscribeListViewByViewType(std::int32_t type);
  void loadWaitToRefreshView();
  void removeWaitToRefreshView();
  void onMessageDidDelete();
  void send(const std::shared_ptr<NRClickItem>& item);
  static void failureTip(const char* key);

  std::array<std::shared_ptr<NRBasePageView>, 2> subscribeListView_;
  std::shared_ptr<NRSubscribeKeywordAdapter> subscribeKeyWordAdapter_;
  std::shared_ptr<NRSubcribeTopicAdapter> subscribeTopicAdapter_;
  std::int32_t currentSubscribeType_ = -1;
  std::shared_ptr<NRBasePageView> shownPage_;
  std::shared_ptr<NRDataTopic> currentTopic_;
  std::shared_ptr<pf::ui::View> waitToRefreshView_;
  bool isHaveSubcribeKeyWord_ = true;
  bool isHaveSubcribeTopic_ = true;
  // The keyword page's running refresh was started here, not by a pull.
  bool keywordRefreshByPage_ = false;
};
