#pragma once
// The screens registered for one message id with the message detail list
// manager, in the order they were added; not retained (a screen that went
// away is skipped). Adding the same screen twice lists it twice.

#include <cstddef>
#include <memory>
#include <vector>

#include "logic/NRMessageDetailCommentListProtocol.h"
#include "pf/core/Object.h"

class NRMessageDetailRelationData : public pf::core::Object {
 public:
  void addDelegate(const NRMessageDetailGetMsgInfoDelegateRef& delegate);
  // Removes the first entry of the screen (and entries of screens that went
  // away); nothing on an empty list.
  void removeDelegate(const NRMessageDetailGetMsgInfoDelegateRef& delegate);
  // The screens still alive.
  std::vector<NRMessageDetailGetMsgInfoDelegateRef> getDelegates() const;
  std::size_t getDelegatesCount() const { return getDelegates().size(); }

 private:
  std::vector<std::weak_ptr<NRMessageDetailGetMsgInfoDelegate>> delegates_;
};
