#pragma once
// One entry of the channel panel: a channel the client defines (type 0,
// defaultChannel) or one the server defines (type 1, customChannel).

#include <cstdint>
#include <memory>
#include <string>

#include "pf/core/Object.h"

class NRDataChannel;
class NRFakeChannel;

class NRChannelInfo : public pf::core::Object {
 public:
  static constexpr std::int32_t kTypeDefault = 0;
  static constexpr std::int32_t kTypeCustom = 1;

  explicit NRChannelInfo(std::int32_t type) : type_(type) {}
  ~NRChannelInfo() override;
  // A client-defined channel for a hall tab type.
  static std::shared_ptr<NRChannelInfo> channelInfoForDefaultChannel(std::int32_t tabType, const std::string& title,
                                                                     const std::string& icon,
                                                                     const std::string& selectIcon);
  static std::shared_ptr<NRChannelInfo> channelInfoForCustomChannel(const std::shared_ptr<NRDataChannel>& channel);

  std::int32_t type() const { return type_; }
  const std::shared_ptr<NRFakeChannel>& defaultChannel() const { return defaultChannel_; }
  void setDefaultChannel(std::shared_ptr<NRFakeChannel> c) { defaultChannel_ = std::move(c); }
  const std::shared_ptr<NRDataChannel>& customChannel() const { return customChannel_; }
  void setCustomChannel(std::shared_ptr<NRDataChannel> c) { customChannel_ = std::move(c); }

 private:
  std::int32_t type_;
  std::shared_ptr<NRFakeChannel> defaultChannel_;
  std::shared_ptr<NRDataChannel> customChannel_;
};
