#pragma once
// The hall's hot-message tab (tab type 1): message rows from the hot-message
// list manager; taps on a message, its pictures, video and author become tap
// payloads for the container delegate. Main thread only.

#include "discovery_ui/NRHallListTab.h"
#include "logic/NRHallListProtocols.h"

class NRHallHotMsgView : public NRHallListTab, public NRGetHotDirectMsgViewManagerDelegate {
 public:
  static std::shared_ptr<NRHallHotMsgView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                         const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRHallListTab::NRHallListTab;
  ~NRHallHotMsgView() override;

  void getHotDirectMsgViewManagerDidLoadNextPageDataSucceed() override;
  void getHotDirectMsgViewManagerDidLoadDataFailed(const std::string& text) override;
  void getHotDirectMsgViewManagerDidLoadDataSucceed() override;
  void getHotDirectMsgViewManagerDidLoadDataHasMore(bool hasMore) override;
  void getHotDirectMsgViewManagerDidLoadDataResponseError() override;

 protected:
  bool takesMessageTaps() const override { return true; }
};
