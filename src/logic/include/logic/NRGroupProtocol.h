#pragma once
// The timeline-group operations that screens reach through the logic facade
// (the group selector of the home page), and the delegate that hears how a
// refresh of the group list went.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataGroupInfo;

// Told how a refresh went; both operations are called.
class NRGroupDelegate {
 public:
  virtual ~NRGroupDelegate() = default;
  virtual void groupArrayLoadFail(std::int32_t code) = 0;
  virtual void groupArrayLoadSuccess() = 0;
};

using NRGroupDelegateRef = std::shared_ptr<NRGroupDelegate>;
using NRGroupInfoArray = std::vector<std::shared_ptr<NRDataGroupInfo>>;

// (result, operation, parameters, call on the manager X)
#define NR_GROUP_PROTOCOL(OP, X)                                                                        \
  OP(void, groupManagerRefresh, (const NRGroupDelegateRef& delegate), X->groupManagerRefresh(delegate)) \
  OP(NRGroupInfoArray, groupManagerGetGroupList, (), X->groupManagerGetGroupList())                     \
  OP(void, groupManagerReset, (), X->groupManagerReset())

class NRGroupProtocol {
 public:
  virtual ~NRGroupProtocol() = default;
  NR_GROUP_PROTOCOL(NR_LOGIC_PURE, ~)
};
