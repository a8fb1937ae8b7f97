#pragma once
// NRChannelListManager: one NRChannelListEngine per content type (the hall's
// channel panel uses 0, the picture-blog channel keeper 4), made on first
// use and kept for the whole process. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "logic/NRChannelListManagerProtocol.h"
#include "pf/core/Object.h"

class NRChannelListEngine;

class NRChannelListManager : public pf::core::Object, public NRChannelListManagerProtocol {
 public:
  static std::shared_ptr<NRChannelListManager> shareManager();
  // Replaces the shared manager (tests); null makes the next call create one.
  static std::shared_ptr<NRChannelListManager> setSharedManager(std::shared_ptr<NRChannelListManager> manager);

  NRChannelListManager();
  ~NRChannelListManager() override;

  NR_CHANNEL_LIST_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  std::int32_t ChannelListManagerGetChannelTotalCount(std::uint8_t type);
  bool ChannelListManagerChannelHasMore(std::uint8_t type);
  void ChannelListManagerCancelRequest(std::uint8_t type);

  std::shared_ptr<NRChannelListEngine> engineForContentType(std::uint8_t type);

 private:
  std::mutex lock_;
  std::map<std::uint8_t, std::shared_ptr<NRChannelListEngine>> enginesDict_;
};
