// The hot-spot controller: one shared instance, whose reset (run at every
// account change) stops showing the hot spots.
#include <gtest/gtest.h>

#include "map/NRMapHotSpotController.h"

namespace {

TEST(MapHotSpotControllerTest, ResetStopsShowingHotSpots) {
  NRMapHotSpotController::setSharedInstance(nullptr);
  auto controller = NRMapHotSpotController::sharedInstance();
  EXPECT_EQ(NRMapHotSpotController::sharedInstance(), controller);
  EXPECT_FALSE(controller->needShowHotSpot());
  controller->setNeedShowHotSpot(true);
  controller->reset();
  EXPECT_FALSE(controller->needShowHotSpot());
  NRMapHotSpotController::setSharedInstance(nullptr);
}

}  // namespace
