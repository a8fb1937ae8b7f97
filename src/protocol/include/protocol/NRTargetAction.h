#pragma once
// A target/action pair through which a caller asks to be called with the
// response of a request. The target is not kept alive by the pair: when it has
// gone by the time the response is delivered, the pair is skipped.

#include <functional>
#include <memory>

#include "pf/core/Object.h"

class NRBaseResponse;

class NRTargetAction : public pf::core::Object {
 public:
  // The action is called on the target, like a method taking the response.
  using Action = std::function<void(pf::core::Object& target, const std::shared_ptr<NRBaseResponse>& response)>;

  NRTargetAction();
  NRTargetAction(const pf::core::ObjectRef& target, Action action);
  ~NRTargetAction() override;

  // A pair that calls `method` of `target`. The target is held weakly.
  template <class T>
  static std::shared_ptr<NRTargetAction> make(const std::shared_ptr<T>& target,
                                              void (T::*method)(const std::shared_ptr<NRBaseResponse>&)) {
    return std::make_shared<NRTargetAction>(
        target, [method](pf::core::Object& object, const std::shared_ptr<NRBaseResponse>& response) {
          if (auto* typed = dynamic_cast<T*>(&object)) (typed->*method)(response);
        });
  }

  // The target while it is alive; null once it has gone or when none was set.
  pf::core::ObjectRef target() const { return target_.lock(); }
  void setTarget(const pf::core::ObjectRef& target) { target_ = target; }
  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }

  // Calls the action on the target. Returns false, calling nothing, when the
  // target has gone or no action is set.
  bool perform(const std::shared_ptr<NRBaseResponse>& response) const;

 private:
  pf::core::WeakRef<pf::core::Object> target_;
  Action action_;
};
