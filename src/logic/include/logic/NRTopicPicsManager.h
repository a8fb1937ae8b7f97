#pragma once
// NRTopicPicsManager: the topics with pictures of accounts' albums, one
// NRTopicPicsEngine per service name of the shared list-engine frame (made
// from the first registration's flag, the account id). Every operation on a
// name that is not registered does nothing (or answers no list, NO).

#include <memory>
#include <optional>
#include <string>

#include "logic/NRBaseManager.h"
#include "logic/NRTopicPicsManagerProtocol.h"

class NRTopicPicsEngine;

class NRTopicPicsManager : public NRBaseManager {
 public:
  static std::shared_ptr<NRTopicPicsManager> shareInstance();
  static std::shared_ptr<NRTopicPicsManager> setSharedManager(std::shared_ptr<NRTopicPicsManager> manager);

  // The service name of an account's topics: the account id itself.
  static std::string topicPicsManagerSreviceName(const NROptString& accountId);

  std::shared_ptr<NRBaseEngine> engine(const pf::core::Value& flag) override;

  bool topicPicsManagerHasMoreData(const NROptString& serviceName) const;
  std::optional<NRTopicPicsList> topicPicsManagerGetData(const NROptString& serviceName) const;
  void topicPicsManagerLoadNextPageData(const NROptString& serviceName);
  void topicPicsManagerRefreshData(const NROptString& serviceName);

  std::shared_ptr<NRTopicPicsEngine> engineNamed(const NROptString& serviceName) const;

 protected:
  std::string managerClassName() const override { return "NRTopicPicsManager"; }
};
