#pragma once
// The upper part of the subscriptions page: the kept-record area of the
// current tab (0 keywords, 1 topics) over the subscribe bar of that tab. It
// starts subscribe and unsubscribe requests for the item in the bar, and
// keeps a picked item (from the area's more list) at the front on the
// server. Collapsing moves it up so that only the bar stays in sight.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "discovery_ui/NRKeptRecordView.h"
#include "discovery_ui/NRSubscribeToolBar.h"
#include "logic/NRKeepTopicManagerProtocol.h"
#include "logic/NRSearchRecordProtocols.h"
#include "logic/NRSubscribeManagerProtocol.h"
#include "pf/ui/View.h"

class NRSubscribeMainView;
namespace pf::core {
struct Notification;
}  // namespace pf::core

class NRSubscribeMainViewDataSource {
 public:
  virtual ~NRSubscribeMainViewDataSource();
  virtual NRKeptRecordList wordList(NRSubscribeMainView& view) = 0;
  virtual NRKeptTopicList topicList(NRSubscribeMainView& view) = 0;
  virtual std::shared_ptr<NRDataKeptRecordInf> currentKeyword(NRSubscribeMainView& view) = 0;
  virtual std::shared_ptr<NRDataTopic> currentTopic(NRSubscribeMainView& view) = 0;
};

// Every operation is optional (the default does nothing).
class NRSubscribeMainViewDelegate {
 public:
  virtual ~NRSubscribeMainViewDelegate();
  virtual void subscribeTabSwitchTo(int type) {}
  virtual void currentKeywordChangeTo(const std::shared_ptr<NRDataKeptRecordInf>& keyword) {}
  virtual void currentTopicChangeTo(const std::shared_ptr<NRDataTopic>& topic) {}
  virtual void subscribeKeywordSuccess() {}
  virtual void unSubscribeKeywordSuccess() {}
  virtual void subscribeTopicSuccess() {}
  virtual void unSubscribeTopicSuccess() {}
  virtual void refreshSubscribeTopicList() {}
  virtual void subscribeKeywordFail() {}
  virtual void unSubscribeKeywordFail() {}
  virtual void subscribeTopicFail() {}
  virtual void unSubscribeTopicFail() {}
};

class NRSubscribeMainView : public pf::ui::View,
                            public NRKeepTopicManagerDelegate,
                            public NRKeepSearchRecordManagerDelegate,
                            public NRSubscribeToolBarDelegate,
                            public NRKeptRecordSelectorDelegate {
 public:
  static constexpr int kKeywordTab = 0;
  static constexpr int kTopicTab = 1;
  static constexpr double kAnimationSeconds = 0.5;

  static pf::gfx::Size defaultSize() { return {300, 88}; }
  static std::shared_ptr<NRSubscribeMainView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRSubscribeMainView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRSubscribeMainView() override;

  void setDataSource(const std::shared_ptr<NRSubscribeMainViewDataSource>& d) { nrDataSource_ = d; }
  void setDelegate(const std::shared_ptr<NRSubscribeMainViewDelegate>& d) { nrDelegate_ = d; }

  int type() const { return subscribeType_; }
  void switchToTabWithType(int type);
  void zoomInScribeArea(bool animated);
  void zoomOutScribeArea(bool animated);
  bool isSubcribeAreaZoomIn() const { return isSubcribeAreaZoomIn_; }
  // Back to the loading state: the gauge over the area, the bar away.
  void refresh();
  void updateAfterGetSubscribeItemList(int type, bool isUpdateMsgList);
  void willAppear() {}
  void willDisappear() {}

  std::shared_ptr<NRDataKeptRecordInf> currentSubscribeKeyword();
  std::shared_ptr<NRDataTopic> currentSubscribeTopic();
  std::size_t countOfSubscribeKeywords();
  std::size_t countOfSubscribeTopics();

  const std::shared_ptr<NRKeptRecordView>& area(int type) const {
    return type == kTopicTab ? subscribeAreaForTopic_ : subscribeAreaForWord_;
  }
  const std::shared_ptr<NRSubscribeToolBar>& toolBar(int type) const {
    return type == kTopicTab ? subscribeTopicToolBar_ : subscribeWordToolBar_;
  }
  const std::shared_ptr<pf::ui::View>& backdrop() const { return switchAndAreaBgView_; }

  // ---- Bar ----
  void subscribeThisCurrentKeyword() override;
  void unSubscribeThisCurrentKeyword() override;
  void subscribeThisCurrentTopic() override;
  void unSubscribeThisCurrentTopic() override;
  void publicOpinionOnTopic() override;
  // ---- Area ----
  void didSelectedRecord(const pf::core::ObjectRef& record, int recordSource) override;
  // ---- Keep managers ----
  void keepSearchRecordManagerOperationSucceed() override;
  void keepSearchRecordManagerOperationFailed(std::int32_t code) override;
  void keepTopicManagerOperationSucceed(const std::string& topicName, std::uint64_t topicId) override;
  void keepTopicManagerOperationFailed(std::int32_t code) override;

 private:
  // What the one request in flight of each kind was sent for: the managers
  // answer only the latest request.
  enum class Request { None, BarKeep, BarDrop, Pick };

  void build();
  void initMainUI();
  void createSubscribeToolBar();
  pf::gfx::Size reCalculateThisViewSize();
  void reLayoutThisViewWithSize(pf::gfx::Size size);
  bool tabHasItem(int type);
  static std::string barText(const NRSubscribeToolBar& bar, int type);
  // After a list reload: moves the bar off an item let go elsewhere; true
  // when it did.
  bool followLetGoElsewhere(int type, bool isUpdateMsgList);
  void currentKeywordDidChanged(const std::shared_ptr<NRDataKeptRecordInf>& keyword);
  void currentTopicDidChanged(const std::shared_ptr<NRDataTopic>& topic);
  void moveTo(double y, bool animated);
  void sendKeyword(Request kind, std::uint8_t oprType);
  void sendTopic(Request kind, std::uint8_t oprType, const std::shared_ptr<NRDataTopic>& topic);
  void postTopicChange(bool subscribed);
  void refreshSubscribeTopicAfterChanged(const pf::core::Notification& n);
  std::shared_ptr<NRSubscribeMainViewDelegate> delegate() const { return nrDelegate_.lock(); }

  int subscribeType_ = kKeywordTab;
  std::shared_ptr<NRKeptRecordView> subscribeAreaForWord_;
  std::shared_ptr<NRKeptRecordView> subscribeAreaForTopic_;
  std::shared_ptr<pf::ui::View> switchAndAreaBgView_;
  std::shared_ptr<NRSubscribeToolBar> subscribeWordToolBar_;
  std::shared_ptr<NRSubscribeToolBar> subscribeTopicToolBar_;
  // Shown expanded from the start.
  bool isSubcribeAreaZoomIn_ = false;
  bool isFirstIn_ = true;
  bool isInProcessKeyword_ = false;
  bool isInProcessTopic_ = false;
  Request keywordRequest_ = Request::None;
  Request topicRequest_ = Request::None;
  std::weak_ptr<NRSubscribeMainViewDataSource> nrDataSource_;
  std::weak_ptr<NRSubscribeMainViewDelegate> nrDelegate_;
};
