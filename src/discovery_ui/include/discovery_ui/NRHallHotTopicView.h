#pragma once
// The hall's hot-topic tab (tab type 0): topic rows from the hot-topic list
// manager; a selected row opens the topic. Main thread only.

#include "discovery_ui/NRHallListTab.h"
#include "logic/NRHallListProtocols.h"

class NRHallHotTopicView : public NRHallListTab, public NRGetHotTopicViewManagerDelegate {
 public:
  static std::shared_ptr<NRHallHotTopicView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                           const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRHallListTab::NRHallListTab;
  ~NRHallHotTopicView() override;

  void getHotTopicViewManagerDidLoadDataFailed(const std::string& text) override;
  void getHotTopicViewManagerDidLoadDataSucceedButNoData() override;
  void getHotTopicViewManagerDidLoadDataSucceed() override;
  void getHotTopicViewManagerDidLoadDataHasMore(bool hasMore) override;
  void getHotTopicViewManagerDidLoadDataResponseError() override;
};
