#include "map/NRMapHotSpotController.h"

#include <mutex>
#include <utility>

namespace {

std::mutex sharedMapHotSpotControllerMutex;
std::shared_ptr<NRMapHotSpotController>& sharedMapHotSpotControllerSlot() {
  static std::shared_ptr<NRMapHotSpotController> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRMapHotSpotController> NRMapHotSpotController::sharedInstance() {
  std::lock_guard<std::mutex> g(sharedMapHotSpotControllerMutex);
  auto& slot = sharedMapHotSpotControllerSlot();
  if (!slot) slot = std::make_shared<NRMapHotSpotController>();
  return slot;
}

std::shared_ptr<NRMapHotSpotController> NRMapHotSpotController::setSharedInstance(
    std::shared_ptr<NRMapHotSpotController> controller) {
  std::lock_guard<std::mutex> g(sharedMapHotSpotControllerMutex);
  return std::exchange(sharedMapHotSpotControllerSlot(), std::move(controller));
}

NRMapHotSpotController::NRMapHotSpotController() = default;
NRMapHotSpotController::~NRMapHotSpotController() = default;

void NRMapHotSpotController::reset() { needShowHotSpot_ = false; }
