#pragma once
// The nearby-message adapter: all messages (type 0) or picture messages
// (type 1) around the device or a point, as message or picture annotations
// of the messages that carry their own position.

#include "logic/NRAroundMsgManagerProtocol.h"
#include "map_ui/NRMapAroundAnnotationProtocol.h"

class NRMapAroundTweetAdapter : public NRMapAroundAnnotationProtocol, public NRAroundMsgManagerDelegate {
 public:
  static std::shared_ptr<NRMapAroundTweetAdapter> instance();
  static void freeInstance();
  NRMapAroundTweetAdapter();  // use instance
  ~NRMapAroundTweetAdapter() override;

  std::int32_t tweetType() const { return tweetType_; }
  void setTweetType(std::int32_t type) override { tweetType_ = type; }
  void refreshWithLatitude(double latitude, double longitude) override;
  std::vector<std::shared_ptr<NRDataMsgRecord>> getDataSource() const override { return msgList_; }
  std::shared_ptr<NRDataGpsInfo> getGpsInfo() const override;
  void cancelRefresh() override;

  void aroundMsgRefreshSucceed(std::int32_t count, bool hasMore) override;
  void aroundmsgGetFailed(std::int32_t code) override;
  void aroundMsgGetMoreSucceed(std::int32_t count, bool hasMore) override {}
  void dataSourceNeedReload(std::int32_t height) override {}

 protected:
  void refreshWithLbsData(const pf::core::Bytes& block) override;

 private:
  std::shared_ptr<NRAroundMsgManagerDelegate> self();
  std::int32_t tweetType_ = 0;
  std::vector<std::shared_ptr<NRDataMsgRecord>> msgList_;
};
