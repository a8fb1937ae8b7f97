#pragma once
// The annotation of a nearby picture message, at the message's position. It holds its record; a record
// without a position gives the coordinate (0, 0).

#include <memory>

#include "map/NRMapAnnotation.h"

class NRDataMsgRecord;

class NRMapPicTweetAnnotation : public NRMapAnnotation {
 public:
  static std::shared_ptr<NRMapPicTweetAnnotation> initWithTweet(std::shared_ptr<NRDataMsgRecord> record);
  explicit NRMapPicTweetAnnotation(std::shared_ptr<NRDataMsgRecord> record);  // use initWithTweet
  ~NRMapPicTweetAnnotation() override;

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  void setMsgRecord(std::shared_ptr<NRDataMsgRecord> record) { msgRecord_ = std::move(record); }

 private:
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
};
