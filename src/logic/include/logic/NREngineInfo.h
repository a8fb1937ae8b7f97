#pragma once
// NREngineInfo: one entry of a shared-list manager's registry: the engine it
// owns and the number of registrations not yet undone.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"

class NRBaseEngine;

class NREngineInfo : public pf::core::Object {
 public:
  NREngineInfo() = default;
  NREngineInfo(std::shared_ptr<NRBaseEngine> engine, std::int32_t userCount)
      : engine_(std::move(engine)), userCount_(userCount) {}
  ~NREngineInfo() override;

  const std::shared_ptr<NRBaseEngine>& engine() const { return engine_; }
  void setEngine(std::shared_ptr<NRBaseEngine> engine) { engine_ = std::move(engine); }
  std::int32_t userCount() const { return userCount_; }
  void setUserCount(std::int32_t count) { userCount_ = count; }

 private:
  std::shared_ptr<NRBaseEngine> engine_;
  std::int32_t userCount_ = 0;
};
