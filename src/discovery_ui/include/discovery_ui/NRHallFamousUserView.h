#pragma once
// The hall's recommended-famous-user tab (tab type 3): account rows from the
// famous-user list manager, paged 30 at a time. While it exists it keeps the
// follow relations of the current account alive. Main thread only.

#include <optional>
#include <string>

#include "discovery_ui/NRHallListTab.h"
#include "logic/NRHallListProtocols.h"
#include "logic/NRUserListProtocols.h"

class NRHallFamousUserView : public NRHallListTab,
                             public NRGetFamousUserViewManagerDelegate,
                             public NRFollowUserListManagerReportDelegate {
 public:
  static std::shared_ptr<NRHallFamousUserView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                             const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRHallListTab::NRHallListTab;
  ~NRHallFamousUserView() override;

  void getFamousUserViewManagerDidLoadDataHasMore(bool hasMore) override;
  void getFamousUserViewManagerDidLoadDataResponseError() override;
  void getFamousUserViewManagerDidLoadDataFailed(const std::string& text) override;
  void getFamousUserViewManagerDidLoadDataSucceedNoData() override;
  void getFamousUserViewManagerDidLoadDataSucceed(std::int32_t page) override;

 private:
  std::optional<std::string> currentUn_;
};
