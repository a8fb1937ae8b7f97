#pragma once
// NRTopicPicListManager: the picture messages of topics in picture albums,
// one NRTopicPicListEngine per service name of the shared list-engine frame
// (made from the first registration's NRTopicPicKey flag). Every operation
// on a name that is not registered does nothing (or answers no list, NO).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/NRBaseManager.h"
#include "logic/NRTopicPicListManagerProtocol.h"

class NRTopicPicListEngine;

class NRTopicPicListManager : public NRBaseManager {
 public:
  static std::shared_ptr<NRTopicPicListManager> shareInstance();
  static std::shared_ptr<NRTopicPicListManager> setSharedManager(std::shared_ptr<NRTopicPicListManager> manager);

  // "<topic id>_<custom name>": the service name of a topic's list.
  static std::string topicPicListManagerSreviceName(std::int64_t topicId, const NROptString& customName);

  std::shared_ptr<NRBaseEngine> engine(const pf::core::Value& flag) override;

  bool topicPicListManagerHasMoreData(const NROptString& serviceName) const;
  std::optional<NRTopicPicList> topicPicListManagerGetData(const NROptString& serviceName) const;
  void topicPicListManagerLoadNextPageData(const NROptString& serviceName);
  void topicPicListManagerRefreshData(const NROptString& serviceName);

  std::shared_ptr<NRTopicPicListEngine> engineNamed(const NROptString& serviceName) const;

 protected:
  std::string managerClassName() const override { return "NRTopicPicListManager"; }
};
