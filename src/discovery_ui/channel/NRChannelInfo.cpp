/*
 * Wraps a channel defined by the client or one sent by the server in the same type, so both can
 * stand in one list.
 */
#include "discovery_ui/NRChannelInfo.h"

#include "discovery_ui/NRFakeChannel.h"
#include "foundation/PlaceTopicListRecords.h"

NRChannelInfo::~NRChannelInfo() = default;

std::shared_ptr<NRChannelInfo> NRChannelInfo::channelInfoForDefaultChannel(std::int32_t tabType,
                                                                           const std::string& title,
                                                                           const std::string& icon,
                                                                           const std::string& selectIcon) {
  // The type given here tells readers which pointer is filled: defaultChannel for kTypeDefault,
  // customChannel for kTypeCustom. Check it before using either.
  auto info = std::make_shared<NRChannelInfo>(kTypeDefault);
  info->setDefaultChannel(std::make_shared<NRFakeChannel>(tabType, title, icon, selectIcon));
  return info;
}

std::shared_ptr<NRChannelInfo> NRChannelInfo::channelInfoForCustomChannel(const std::shared_ptr<NRDataChannel>& channel) {
  auto info = std::make_shared<NRChannelInfo>(kTypeCustom);
  info->setCustomChannel(channel);
  return info;
}
