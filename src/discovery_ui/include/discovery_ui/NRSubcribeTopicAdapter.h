#pragma once
// The topic tab of the subscription lists: the message list of the current
// subscribed topic, kept for the list view's own request context.

#include "discovery_ui/NRHallMsgListAdapter.h"
#include "logic/NRContextNumber.h"

class NRDataTopic;

class NRSubcribeTopicAdapter : public NRHallMsgListAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRSubcribeTopicCell";
  NRSubcribeTopicAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                         NRContextNumberRef requestContext);
  ~NRSubcribeTopicAdapter() override;

  const std::shared_ptr<NRDataTopic>& subcribeTopic() const { return subcribeTopic_; }
  void setSubcribeTopic(std::shared_ptr<NRDataTopic> topic) { subcribeTopic_ = std::move(topic); }

  std::vector<std::shared_ptr<NRDataMsgRecord>> messages() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;

 private:
  std::shared_ptr<NRDataTopic> subcribeTopic_;
  NRContextNumberRef requestContext_;
};
