#pragma once
// The handlers of the picture-album commands "getTopicPicList" (the picture
// messages of one topic) and "getTopicPics" (the topics of an account that
// have pictures).

#include "protocol/NRNetworkHandlerBase.h"

// Builds the display records of the page (msgRecordList) from the answer's
// short messages, the messages they refer to and their accounts, whatever
// the result codes, then finishes with the response.
class NRGetTopicPicListHandler : public NRNetworkHandlerBase {
 public:
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

// The base behaviour: the topic records arrive as the answer holds them.
class NRGetTopicPicsHandler : public NRNetworkHandlerBase {};
