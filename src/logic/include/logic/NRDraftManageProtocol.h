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

// (result, operation, parameters, call on the manager X)
#define NR_DRAFT_MANAGE_PROTOCOL(OP, X)                                                                       \
  OP(void, draftManagerCancelSendPic, (std::uint32_t taskId), X->draftManagerCancelSendPic(taskId))            \
  OP(void, draftManagerSendPic, (const pf::core::Bytes& data, std::uint32_t taskId),                          \
     X->draftManagerSendPic(data, taskId))                                                                     \
  OP(bool, draftmanagerSaveDraft, (const NRDraftRef& draft, bool needSend), X->draftmanagerSaveDraft(draft, needSend)) \
  OP(bool, draftManagerUpdateDraft, (const NRDraftRef& draft, bool needSend),                                 \
     X->draftManagerUpdateDraft(draft, needSend))                                                              \
  OP(void, draftManageCleanup, (), X->draftManageCleanup())                                                    \
  OP(bool, draftManageDeleteDraftAtIndex, (std::uint32_t idx), X->draftManageDeleteDraftAtIndex(idx))          \
  OP(NRDraftList, draftManageGetAllDraftList, (), X->draftManageGetAllDraftList())

class NRDraftManageProtocol {
 public:
  virtual ~NRDraftManageProtocol() = default;
  NR_DRAFT_MANAGE_PROTOCOL(NR_LOGIC_PURE, ~)
};
