#pragma once
// NRGetMsgInfoHandler: the handler of the command "getMsgInfo" (full
// messages by id). A usable answer (commomErrorType, ret and iRet all 0)
// gets the display records of its messages in msgRecordList before it is
// delivered; hidden and deleted messages get none, so the list may be
// shorter than msgList. Any other answer is delivered as decoded, without
// records. Cancelling stops the transport.

#include "protocol/NRSpecialisedHandlers.h"

class NRGetMsgInfoHandler final : public NRSpecialisedNetworkHandler {
 protected:
  void processUsableResponse(const std::shared_ptr<NRBaseResponse>& response) override;
};

// Registers NRGetMsgInfoHandler for the handler table; harmless to repeat.
// The message detail list manager calls it when it is made. Returns 0 or
// the registry's error.
int registerGetMsgInfoHandler();
