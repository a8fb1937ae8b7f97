#pragma once
// NRTopicPicKey: what a screen hands in as the flag when it registers for the
// picture messages of a topic: the topic and the album's account.

#include <cstdint>

#include "foundation/DataModel.h"
#include "pf/core/Object.h"

class NRTopicPicKey : public pf::core::Object {
 public:
  NRTopicPicKey() = default;
  NRTopicPicKey(std::int64_t topicId, NROptString hostId) : topicId_(topicId), hostId_(std::move(hostId)) {}
  ~NRTopicPicKey() override;

  std::int64_t topicId() const { return topicId_; }
  const NROptString& hostId() const { return hostId_; }

 private:
  std::int64_t topicId_ = 0;
  NROptString hostId_;
};
