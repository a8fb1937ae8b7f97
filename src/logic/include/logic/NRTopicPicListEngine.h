#pragma once
// NRTopicPicListEngine: the picture messages of one topic in an account's
// album ("getTopicPicList"), shared by the screens registered under one
// service name. The list holds the display records (NRDataMsgRecord) in
// server order; hasMore says whether the list is shorter than the server's
// total. A deleted message leaves the list, and the delegates are told to
// reload through the load operation. Paging, failures and replies:
// NRTopicPicPagedEngine.

#include <cstdint>
#include <memory>

#include "foundation/DataModel.h"
#include "logic/NRTopicPicPagedEngine.h"

inline constexpr const char* kNotificationOfGetTopicPicList = "NotificationOfGetTopicPicList";

class NRTopicPicListEngine : public NRTopicPicPagedEngine {
 public:
  // `flag` holds an NRTopicPicKey (topic id and album account).
  explicit NRTopicPicListEngine(const pf::core::Value& flag);
  ~NRTopicPicListEngine() override;

  std::int64_t topicId() const { return topicId_; }
  const NROptString& hostId() const { return hostId_; }

 protected:
  std::shared_ptr<NRBaseRequest> makeRequest(std::int32_t page) override;
  void takePage(const NRBaseResponse& response, bool firstPage) override;
  void tellFailure(std::int32_t code, bool isRefresh) override;
  void tellSuccess(bool isRefresh) override;

 private:
  void onDeletedMessage(const pf::core::Value& object);
  void onAccountFaceSaved(const pf::core::Notification& notification);

  std::int64_t topicId_ = 0;
  NROptString hostId_;
};
