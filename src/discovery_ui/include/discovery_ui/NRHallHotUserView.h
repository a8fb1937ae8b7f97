#pragma once
// The hall's hot-user tab (tab type 2): one page of account rows from the
// hot-user list manager (every answer replaces the list; no next page). While
// it exists it keeps the follow relations of the current account alive.
// Main thread only.

#include <optional>
#include <string>

#include "discovery_ui/NRHallListTab.h"
#include "logic/NRHallListProtocols.h"
#include "logic/NRUserListProtocols.h"

class NRHallHotUserView : public NRHallListTab,
                          public NRGetHotUserViewManagerDelegate,
                          public NRFollowUserListManagerReportDelegate {
 public:
  static std::shared_ptr<NRHallHotUserView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                          const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRHallListTab::NRHallListTab;
  ~NRHallHotUserView() override;

  void getHotUserViewManagerDidLoadDataResponseError() override;
  void getHotUserViewManagerDidLoadDataFailed(const std::string& text) override;
  void getHotUserViewManagerDidLoadDataNoResponse() override;
  void getHotUserViewManagerDidLoadDataSucceedNoData() override;
  void getHotUserViewManagerDidLoadDataSucceed() override;

 private:
  std::optional<std::string> currentUn_;
};
