#pragma once
// NRMapHotSpotController: the app-wide keeper of whether the location hot
// spots (location banners pointing at a place and a message about it) are to
// be shown on the map. The account change resets it, which also makes it at
// the first login; the map screen reads the flag.
//
// Main thread only.

#include <memory>

#include "pf/core/Object.h"

class NRMapHotSpotController : public pf::core::Object {
 public:
  // The shared controller, created on first use.
  static std::shared_ptr<NRMapHotSpotController> sharedInstance();
  // Replaces the shared controller (tests) and returns the one it replaced;
  // null makes the next sharedInstance create a new one.
  static std::shared_ptr<NRMapHotSpotController> setSharedInstance(std::shared_ptr<NRMapHotSpotController> controller);

  NRMapHotSpotController();
  ~NRMapHotSpotController() override;

  // Hot spots are not to be shown (until the next account's hot spots arrive).
  void reset();
  bool needShowHotSpot() const { return needShowHotSpot_; }
  void setNeedShowHotSpot(bool show) { needShowHotSpot_ = show; }

 private:
  bool needShowHotSpot_ = false;
};
