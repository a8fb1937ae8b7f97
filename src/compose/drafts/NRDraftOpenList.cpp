/*
 * Remembers by idx, in one set shared by the whole program, which drafts are open, so that
 * listedDrafts hides them until finish deletes the draft or release lets it show again.
 */
#include "compose/NRDraftOpenList.h"

#include <set>

#include "foundation/DraftRecord.h"
#include "logic_facade/NRLogicService.h"

namespace {
std::set<std::uint32_t>& openSet() {
  static std::set<std::uint32_t> open;
  return open;
}
}  // namespace

std::vector<std::shared_ptr<NRDraftType>> NRDraftOpenList::listedDrafts() {
  std::vector<std::shared_ptr<NRDraftType>> out;
  for (auto& draft : NRLogicService::shareService()->draftManageGetAllDraftList())
    if (draft && !isOpen(draft->idx())) out.push_back(draft);
  return out;
}

void NRDraftOpenList::markOpen(std::uint32_t idx) { openSet().insert(idx); }

bool NRDraftOpenList::isOpen(std::uint32_t idx) { return openSet().count(idx) != 0; }

void NRDraftOpenList::finish(std::uint32_t idx) {
  // A draft not marked open is left alone, so a second finish deletes nothing.
  if (!openSet().erase(idx)) return;
  NRLogicService::shareService()->draftManageDeleteDraftAtIndex(static_cast<std::int32_t>(idx));
}

void NRDraftOpenList::release(std::uint32_t idx) { openSet().erase(idx); }

void NRDraftOpenList::reset() { openSet().clear(); }
