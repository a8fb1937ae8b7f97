#pragma once
// Dropping one kept message from the favourites list the screens show (a
// message un-kept elsewhere), as screens reach it through the logic facade.

#include <cstdint>

#include "logic/NRLogicOperations.h"

// (result, operation, parameters, call on the manager X)
#define NR_COLLECTION_REMOVE_PROTOCOL(OP, X) \
  OP(bool, collectManagerRemoveCollectMsg, (std::int64_t msgId), X->collectManagerRemoveCollectMsg(msgId))

class NRCollectionRemoveProtocol {
 public:
  virtual ~NRCollectionRemoveProtocol() = default;
  NR_COLLECTION_REMOVE_PROTOCOL(NR_LOGIC_PURE, ~)
};
