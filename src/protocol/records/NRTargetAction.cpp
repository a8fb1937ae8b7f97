/*
 * Binds an action to a target without keeping the target alive.
 */
#include "protocol/NRTargetAction.h"

NRTargetAction::NRTargetAction() = default;

NRTargetAction::NRTargetAction(const pf::core::ObjectRef& target, Action action)
    : target_(target), action_(std::move(action)) {}

NRTargetAction::~NRTargetAction() = default;

bool NRTargetAction::perform(const std::shared_ptr<NRBaseResponse>& response) const {
  if (!action_) return false;
  // The locked reference holds the target during the call; false means nothing was run.
  pf::core::ObjectRef target = target_.lock();
  if (!target) return false;
  action_(*target, response);
  return true;
}
