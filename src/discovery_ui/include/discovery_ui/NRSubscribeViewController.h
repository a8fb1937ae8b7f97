#pragma once
// The subscriptions page inside the search page: the kept keywords and the
// subscribed topics (each list fetched whole, page by page), the area and
// bar of the current tab on top and the messages of the current item below.
// A drag of the message list collapses or expands the area. Main thread
// only.

#include <cstdint>
#include <memory>

#include "discovery_ui/NRSubscribeMainView.h"
#include "logic/NRSearchRecordProtocols.h"
#include "logic/NRSubscribeManagerProtocol.h"
#include "pf/ui/View.h"

class NRContainerViewDelegate;
class NRSubscribeListMainView;

class NRSubscribeViewController : public pf::ui::View,
                                  public NRSubscribeManagerReportDelegate,
                                  public NRGetSearchRecordManagerDelegate,
                                  public NRSubscribeMainViewDataSource,
                                  public NRSubscribeMainViewDelegate {
 public:
  static std::shared_ptr<NRSubscribeViewController> initWithFrame(
      const pf::gfx::Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRSubscribeViewController(const pf::gfx::Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  ~NRSubscribeViewController() override;

  void switchToTabWithType(int type);
  void refresh();
  // Both strips asked again: the tab shown as ⟳ does, the other when it is
  // next switched to.
  void reloadSubscriptions();
  void respondToUIInterfaceOrientation(int orientation);
  void willAppear();
  void willDisAppear();
  void zoomInScribeArea(bool animated);
  void zoomOutScribeArea(bool animated);

  const std::shared_ptr<NRSubscribeMainView>& mainView() const { return subscribeMainView_; }
  const std::shared_ptr<NRSubscribeListMainView>& listView() const { return subscribeListView_; }
  const NRKeptRecordList& keywordList() const { return arKeywordList_; }
  const NRKeptTopicList& topicList() const { return arTopicList_; }
  bool isSubcribeAreaZoomIn() const { return isSubcribeAreaZoomIn_; }

  // ---- Main view data source ----
  NRKeptRecordList wordList(NRSubscribeMainView& view) override { return arKeywordList_; }
  NRKeptTopicList topicList(NRSubscribeMainView& view) override { return arTopicList_; }
  std::shared_ptr<NRDataKeptRecordInf> currentKeyword(NRSubscribeMainView& view) override;
  std::shared_ptr<NRDataTopic> currentTopic(NRSubscribeMainView& view) override;
  // ---- Main view delegate ----
  void subscribeTabSwitchTo(int type) override;
  void currentKeywordChangeTo(const std::shared_ptr<NRDataKeptRecordInf>& keyword) override;
  void currentTopicChangeTo(const std::shared_ptr<NRDataTopic>& topic) override;
  void subscribeKeywordSuccess() override;
  void unSubscribeKeywordSuccess() override;
  void subscribeTopicSuccess() override;
  void unSubscribeTopicSuccess() override;
  void refreshSubscribeTopicList() override;
  // ---- Kept keywords ----
  void getSearchRecordManagerDidLoadDataFailed(const std::string& text, std::int32_t ret) override;
  void getSearchRecordManagerDidLoadDataNoResponse(std::int32_t code) override;
  void getSearchRecordManagerDidLoadDataHasMore(bool hasMore) override;
  // ---- Subscribed topics ----
  void subscribeManagerDidFailedLoadTopicList(std::int32_t code) override;
  void subscribeManagerDidLoadNextPageWithCount(std::int32_t count) override;
  void subscribeManagerDidLoadHomePageWithCount(std::int32_t count) override;

 private:
  void initLogicData();
  void initUIElement();
  void getSubscribeWordList();
  void getSubscribeWordListWithoutRefreshMsgList();
  void getSubscribeTopicList();
  void getSubscribeTopicListWithoutRefreshMsgList();
  void finishGetWordList();
  void failGetWordList();
  void showWordList();
  void topicPageArrived();
  void finishGetTopicList(bool countAsFirstLoad);
  void showTopicList();
  // A strip whose read failed says so: in its area when it lists nothing, in a
  // tip when it keeps the items it last had.
  void sayStripLoadFailed(int type, bool itemsKept);
  void adjustFrameOfListView(int type, bool animated);
  void zoomInScribeAreaByNotify(const pf::core::Notification& n);

  std::shared_ptr<NRSubscribeMainView> subscribeMainView_;
  std::shared_ptr<NRSubscribeListMainView> subscribeListView_;
  std::weak_ptr<NRContainerViewDelegate> delegate_;
  NRKeptRecordList arKeywordList_;
  NRKeptTopicList arTopicList_;
  std::weak_ptr<NRDataKeptRecordInf> currentKeyword_;
  std::weak_ptr<NRDataTopic> currentTopic_;
  bool isSubcribeAreaZoomIn_ = false;
  bool isFinishGetAllWord_ = false;
  bool isFinishGetAllTopic_ = false;
  bool isFinishFirstGetTopicList_ = false;
  // The keyword strip is asked again when its tab is next shown.
  bool keywordsStale_ = false;
  bool isIgnoreFinishGetAllTopicFlag_ = false;
  bool isGetSubscribeWordList_ = false;
  bool isGetSubscribeTopicList_ = false;
};
