/*
 * Keeps weak references to the delegates of one message, in the order added, so that registering
 * does not keep a delegate alive.
 */
#include "logic/NRMessageDetailRelationData.h"

#include <algorithm>

void NRMessageDetailRelationData::addDelegate(const NRMessageDetailGetMsgInfoDelegateRef& delegate) {
  // Duplicates are kept: a delegate added twice is listed twice and needs two removals.
  if (delegate) delegates_.push_back(delegate);
}

void NRMessageDetailRelationData::removeDelegate(const NRMessageDetailGetMsgInfoDelegateRef& delegate) {
  // Expired entries go first, otherwise a null argument would match one of them.
  std::erase_if(delegates_, [](const auto& entry) { return entry.expired(); });
  const auto it = std::find_if(delegates_.begin(), delegates_.end(),
                               [&](const auto& entry) { return entry.lock() == delegate; });
  if (it != delegates_.end()) delegates_.erase(it);
}

std::vector<NRMessageDetailGetMsgInfoDelegateRef> NRMessageDetailRelationData::getDelegates() const {
  std::vector<NRMessageDetailGetMsgInfoDelegateRef> live;
  for (const auto& entry : delegates_)
    if (auto d = entry.lock()) live.push_back(std::move(d));
  return live;
}
