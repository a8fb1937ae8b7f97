/*
 * Carries a text, an object reference and a non-owning pointer as a request's userInfo, where the
 * queue can match the pointer to cancel that request.
 */
#pragma once
// A small record a caller can hang on a request.

#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"

class Mini_TTUserInfo : public pf::core::Object {
 public:
  Mini_TTUserInfo(std::optional<std::string> topic, pf::core::ObjectRef strong, std::weak_ptr<void> weak)
      : topic(std::move(topic)), strong(std::move(strong)), weak(std::move(weak)) {}
  static std::shared_ptr<Mini_TTUserInfo> topicStrongWeak(std::optional<std::string> topic, pf::core::ObjectRef strong,
                                                          std::weak_ptr<void> weak);
  static std::shared_ptr<Mini_TTUserInfo> topicOnly(std::string topic);
  static std::shared_ptr<Mini_TTUserInfo> weakOnly(std::weak_ptr<void> weak);

  std::optional<std::string> topic;
  pf::core::ObjectRef strong;
  // Does not keep its object alive; once that is destroyed, lock() gives null and there is no
  // identity left to match.
  std::weak_ptr<void> weak;  // compared by identity in cancelRequestsWithDelegate
};
