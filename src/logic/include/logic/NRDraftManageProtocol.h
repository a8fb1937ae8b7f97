#pragma once
// The draft operations that screens reach through the logic facade.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"
#include "pf/core/Value.h"

class NRDraftType;

using NRDraftRef = std::shared_ptr<NRDraftType>;
using NRDraftList = std::vector<NRDraftRef>;

// (result, operation, parameters, call on the manager X). These are the
// operations screens use; the manager's own further operations (picture
// uploads, updating a draft, the account-change clean-up) are called on it
// directly.
#define NR_DRAFT_MANAGE_PROTOCOL(OP, X)                                                                       \
  OP(bool, draftmanagerSaveDraft, (const NRDraftRef& draft, bool needSend), X->draftmanagerSaveDraft(draft, needSend)) \
  OP(bool, draftManageDeleteDraftAtIndex, (std::int32_t idx), X->draftManageDeleteDraftAtIndex(idx))           \
  OP(NRDraftList, draftManageGetAllDraftList, (), X->draftManageGetAllDraftList())

class NRDraftManageProtocol {
 public:
  virtual ~NRDraftManageProtocol() = default;
  NR_DRAFT_MANAGE_PROTOCOL(NR_LOGIC_PURE, ~)
};
