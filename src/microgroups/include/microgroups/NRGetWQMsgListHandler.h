#pragma once
// NRGetWQMsgListHandler: the handler of "getWQMsgList". A first page goes to
// the server and, when it is good, is stored into the group message engine
// before the answer is delivered. A next page is taken first from the
// records the engine already holds: a full page (or nothing the cache can
// help with) is answered at once with hasNext 1 and ret 0; otherwise the
// request is narrowed to what the cache lacks and sent, and a good answer is
// stored below the reference record. Pages are stored only into the engine
// that sent the request (an engine dropped or replaced meanwhile gets
// nothing); a look-only read (NRLookOnlyRead) goes straight to the server
// and is stored nowhere. Cancelling stops the exchange.

#include <memory>

#include "protocol/NRNetworkHandlerBase.h"

class NRGetWQMsgListRequest;

class NRGetWQMsgListHandler final : public NRNetworkHandlerBase {
 public:
  void prepare(const std::shared_ptr<NRBaseRequest>& request) override;
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override;
  void doCancel() override;

 private:
  void getFirstPage(const std::shared_ptr<NRGetWQMsgListRequest>& request);
  void getNextPage(const std::shared_ptr<NRGetWQMsgListRequest>& request);
  void getFirstPageNetWorkFinish(const std::shared_ptr<NRBaseResponse>& response);
  void getNextPageNetWorkFinish(const std::shared_ptr<NRBaseResponse>& response);
};

// Registers the handler class for the handler table; harmless to repeat.
int registerGetWQMsgListHandler();
