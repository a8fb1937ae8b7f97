#pragma once
// The hall's people-you-may-know tab (tab type 4): account rows with the
// reason of each suggestion, from the known-user list manager (one batch;
// every answer replaces the list and its reasons). Main thread only.

#include "discovery_ui/NRHallListTab.h"
#include "logic/NRHallListProtocols.h"

class NRHallKnowUserView : public NRHallListTab, public NRGetKnownUserViewManagerDelegate {
 public:
  static std::shared_ptr<NRHallKnowUserView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                           const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRHallListTab::NRHallListTab;
  ~NRHallKnowUserView() override;

  void getKnownUserViewManagerDidLoadDataResponseError() override;
  void getKnownUserViewManagerDidLoadDataFailed(const std::string& text) override;
  void getKnownUserViewManagerDidLoadDataNoResponse() override;
  void getKnownUserViewManagerDidLoadDataSucceedNoData() override;
  void getKnownUserViewManagerDidLoadDataSucceed() override;
};
