#include "map/NRMapHotSpotController.h"

#include <mutex>
#include <utility>

namespace {

std::mutex sharedMutex;
std::shared_ptr<NRMapHotSpotController>& sharedSlot() {
  static std::shared_ptr<NRMapHotSpotController> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRMapHotSpotController> NRMapHotSpotController::sharedInstance() {
  std::lock_guard<std::mutex> g(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<NRMapHotSpotController>();
  return slot;
}

std::shared_ptr<NRMapHotSpotController> NRMapHotSpotController::setSharedInstance(
    std::shared_ptr<NRMapHotSpotController> controller) {
  std::lock_guard<std::mutex> g(sharedMutex);
  return std::exchange(sharedSlot(), std::move(controller));
}

NRMapHotSpotController::NRMapHotSpotController() = default;
NRMapHotSpotController::~NRMapHotSpotController() = default;

void NRMapHotSpotController::reset() { needShowHotSpot_ = false; }
