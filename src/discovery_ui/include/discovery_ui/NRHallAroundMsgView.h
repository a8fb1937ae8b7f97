/*
 * Joins two asynchronous sources behind one list: the location manager and the nearby-messages
 * manager. A refresh passes through both, first a location callback, then, once the adapter has
 * sent the device-data block, one of the message callbacks. A locating failure therefore ends the
 * refresh before any message request exists.
 */
#pragma once
// The hall's nearby-messages tab (tab type 6): a toolbar with the map button
// over the messages posted near the device. Every refresh locates the device
// first. Main thread only.

#include <cstdint>
#include <memory>

#include "discovery_ui/NRHallListTab.h"
#include "logic/NRAroundMsgManagerProtocol.h"
#include "logic/NRLocationManagerProtocol.h"

namespace pf::ui {
class Button;
}
class NRHallAroundMsgAdapter;

class NRHallAroundMsgView : public NRHallListTab, public NRAroundMsgManagerDelegate, public NRLocationManagerDelegate {
 public:
  static constexpr double kToolbarHeight = 35;
  static constexpr double kListTop = 45;

  static std::shared_ptr<NRHallAroundMsgView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                            const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRHallListTab::NRHallListTab;
  ~NRHallAroundMsgView() override;

  std::shared_ptr<NRHallAroundMsgAdapter> adapter() const;
  bool reLoadFlag() const { return reLoadFlag_; }
  const std::shared_ptr<pf::ui::Button>& butMap() const { return butMap_; }

  void viewWillLoad() override;
  void btnActionMap();

  void LBSGettingFailed(std::int32_t code) override;
  // The adapter's method of the same name returns false when the location manager holds no block.
  // No request has gone out then, so no message callback will follow to finish the refresh.
  void LBSGettingEncryptDataSucceed() override;

  void dataSourceNeedReload(std::int32_t height) override;
  void aroundMsgGetMoreSucceed(std::int32_t count, bool hasMore) override;
  // Refreshing and getting more have separate success callbacks but share this failure one, and
  // its parameter is only a code.
  void aroundmsgGetFailed(std::int32_t code) override;
  void aroundMsgRefreshSucceed(std::int32_t count, bool hasMore) override;

 protected:
  bool takesMessageTaps() const override { return true; }

 private:
  void build();
  std::shared_ptr<pf::ui::View> toolBar_;
  std::shared_ptr<pf::ui::Button> butMap_;
  bool reLoadFlag_ = false;
};
