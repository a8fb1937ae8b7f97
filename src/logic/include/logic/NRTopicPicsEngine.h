#pragma once
// NRTopicPicsEngine: the topics with pictures of one account's album
// ("getTopicPics"), shared by the screens registered under the account id.
// The list holds topic records (NRDataSmpTopic), each topic id once (the
// first one kept). While the list is shorter than the server's total,
// hasMore stays on unless three answers in a row brought no topic (the
// server ran dry); a refresh starts counting again. Paging, failures and
// replies: NRTopicPicPagedEngine.

#include <cstdint>
#include <memory>

#include "foundation/DataModel.h"
#include "logic/NRTopicPicPagedEngine.h"

inline constexpr const char* kNotificationOfGetTopicPics = "NotificationOfGetTopicPics";

class NRTopicPicsEngine : public NRTopicPicPagedEngine {
 public:
  // `flag` holds the account id as a text.
  explicit NRTopicPicsEngine(const pf::core::Value& flag);
  ~NRTopicPicsEngine() override;

  const NROptString& accountId() const { return accountId_; }
  std::int32_t retryCount() const { return retryCount_; }

 protected:
  std::shared_ptr<NRBaseRequest> makeRequest(std::int32_t page) override;
  void takePage(const NRBaseResponse& response, bool firstPage) override;
  void tellFailure(std::int32_t code, bool isRefresh) override;
  void tellSuccess(bool isRefresh) override;
  void willRefresh() override { retryCount_ = 0; }

 private:
  NROptString accountId_;
  std::int32_t retryCount_ = 0;
};
