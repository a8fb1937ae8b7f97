/*
 * Drives ZLBSLocationManager through whole locate runs and records what reaches its delegate. A
 * run begins with startLocate, keeps the best usable fix from the platform manager and ends in a
 * success, a failure or a time-out, or silently when stopped from outside. Fixes come in two ways:
 * handed straight to the platform manager, or set through PositionSource and delivered on a later
 * run loop turn. Time is virtual, so ages and time-outs move only when a test advances the clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "location_sdk/ZLBSLocationManager.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/geo/Location.h"
#include "pf/geo/LocationManager.h"
#include "pf/geo/PositionSource.h"

namespace {

using pf::geo::Location;
using pf::geo::PositionSetting;
using pf::geo::PositionSource;

// location is null for failures and for time-outs without a usable fix; errorCode stays -1 unless
// the run failed.
struct Outcome {
  std::string kind;  // "success", "failed", "timeout"
  std::shared_ptr<Location> location;
  int errorCode = -1;
};

class Recorder : public ZLBSLocationManagerDelegate {
 public:
  std::vector<Outcome> outcomes;
  void lbsLocationManagerLocateSuccess(ZLBSLocationManager&, const std::shared_ptr<Location>& l) override {
    outcomes.push_back({"success", l});
  }
  void lbsLocationManagerLocateFailed(ZLBSLocationManager&, const pf::geo::LocationError& e) override {
    outcomes.push_back({"failed", nullptr, e.code});
  }
  void lbsLocationManagerLocateTimeOut(ZLBSLocationManager&, const std::shared_ptr<Location>& l) override {
    outcomes.push_back({"timeout", l});
  }
};

// Member order matters: the virtual clock is installed before the position setting and the manager
// exist, and is taken away after they are gone. A test may call SetUp again to get a fresh manager
// and recorder on the same clock.
class LocateWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = ZLBSLocationManager::create();
    rec = std::make_shared<Recorder>();
    manager->setDelegate(rec);
  }

  // A fix `ageSeconds` old (negative: stamped in the future).
  std::shared_ptr<Location> fix(double accuracy, double ageSeconds = 0, double lat = 39.9) {
    return std::make_shared<Location>(pf::geo::Coordinate{lat, 116.4}, 40.0, accuracy, -1.0,
                                      pf::core::Date{clock->now().secondsSince1970 - ageSeconds});
  }
  void deliver(const std::shared_ptr<Location>& l) { manager->sysManager()->deliverLocation(l); }

  std::shared_ptr<pf::core::VirtualClock> clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scope{clock};
  // Nothing comes from the setting unless a test asks for it.
  PositionSource::Scoped position{PositionSetting::unavailable()};
  std::shared_ptr<ZLBSLocationManager> manager;
  std::shared_ptr<Recorder> rec;
};

TEST_F(LocateWrapper, DefaultsAndSecondStart) {
  EXPECT_DOUBLE_EQ(manager->locateAccuracy(), pf::geo::kLocationAccuracyHundredMeters);
  EXPECT_DOUBLE_EQ(manager->locateTimeOut(), 10.0);
  EXPECT_DOUBLE_EQ(manager->sysManager()->desiredAccuracy(), pf::geo::kLocationAccuracyBestForNavigation);
  EXPECT_FALSE(manager->isUpdatingLocation());
  ASSERT_TRUE(manager->startLocate());
  EXPECT_TRUE(manager->isUpdatingLocation());
  EXPECT_TRUE(manager->sysManager()->isUpdatingLocation());
  // 500 m misses the 100 m wanted by default, so the fix is kept and the run continues.
  deliver(fix(500));
  EXPECT_FALSE(manager->startLocate());
  // The second start changed nothing: the run and its best fix go on.
  EXPECT_TRUE(manager->isUpdatingLocation());
  ASSERT_TRUE(manager->lastLocation());
  EXPECT_DOUBLE_EQ(manager->lastLocation()->horizontalAccuracy(), 500);
}

TEST_F(LocateWrapper, AccurateEnoughFixEndsWithSuccess) {
  struct Case {
    double accuracy;
    bool success;
  };
  // The limit itself counts as accurate enough: 100 m ends the run, 100.5 m does not.
  for (Case c : {Case{100, true}, Case{99.5, true}, Case{100.5, false}}) {
    SetUp();
    ASSERT_TRUE(manager->startLocate());
    auto f = fix(c.accuracy);
    deliver(f);
    if (c.success) {
      ASSERT_EQ(rec->outcomes.size(), 1u) << c.accuracy;
      EXPECT_EQ(rec->outcomes[0].kind, "success");
      EXPECT_EQ(rec->outcomes[0].location, f);
      EXPECT_FALSE(manager->isUpdatingLocation());
      EXPECT_FALSE(manager->sysManager()->isUpdatingLocation());
    } else {
      EXPECT_TRUE(rec->outcomes.empty()) << c.accuracy;
      manager->stopLocate();
    }
  }
}

TEST_F(LocateWrapper, TimeOutCountsFromTheFirstFixAndCarriesTheBest) {
  ASSERT_TRUE(manager->startLocate());
  clock->advance(60);  // no fix yet: no time-out runs
  EXPECT_TRUE(rec->outcomes.empty());
  auto first = fix(500);
  deliver(first);
  clock->advance(3);
  deliver(fix(800));  // worse: does not replace
  EXPECT_EQ(manager->lastLocation(), first);
  // This makes 9.9 s since the first fix, and the 0.2 s below pass the limit of 10 s. Had the
  // second fix restarted the timer, only 7.1 s would have run by then.
  clock->advance(6.9);
  EXPECT_TRUE(rec->outcomes.empty());
  clock->advance(0.2);
  ASSERT_EQ(rec->outcomes.size(), 1u);
  EXPECT_EQ(rec->outcomes[0].kind, "timeout");
  EXPECT_EQ(rec->outcomes[0].location, first);
  EXPECT_FALSE(manager->isUpdatingLocation());
  clock->advance(30);
  EXPECT_EQ(rec->outcomes.size(), 1u);
}

TEST_F(LocateWrapper, BetterFixReplacesAndUnusableFixesAreIgnored) {
  manager->setLocateTimeOut(5);
  ASSERT_TRUE(manager->startLocate());
  struct Case {
    const char* what;
    double accuracy;
    double age;
    bool kept;
  };
  // The age is cut to whole seconds and must stay under ten either way, so 9.9 gives 9 and passes
  // while 10 fails. The refused fixes of 200 and 150 m would have beaten the best so far, so age
  // alone rules them out. The best goes from 900 to 300 to 250.
  const Case cases[] = {
      {"first", 900, 0, true},
      {"invalid accuracy", -1, 0, false},
      {"ten seconds old", 200, 10, false},
      {"9.9 s old (9 whole seconds)", 300, 9.9, true},
      {"ten seconds ahead", 150, -10, false},
      {"9.5 s ahead", 250, -9.5, true},
      {"worse", 400, 0, false},
  };
  for (const auto& c : cases) {
    auto before = manager->lastLocation();
    auto f = fix(c.accuracy, c.age);
    deliver(f);
    EXPECT_EQ(manager->lastLocation() == f, c.kept) << c.what;
    if (!c.kept) {
      EXPECT_EQ(manager->lastLocation(), before) << c.what;
    }
  }
  // The clock stood still during the loop, so the 5 s count from the first fix.
  clock->advance(5.1);
  ASSERT_EQ(rec->outcomes.size(), 1u);
  EXPECT_EQ(rec->outcomes[0].kind, "timeout");
  EXPECT_DOUBLE_EQ(rec->outcomes[0].location->horizontalAccuracy(), 250);
}

TEST_F(LocateWrapper, TimeOutWithoutUsableFixCarriesNothing) {
  ASSERT_TRUE(manager->startLocate());
  deliver(fix(-1));  // starts the timer, is itself ignored
  clock->advance(10.1);
  ASSERT_EQ(rec->outcomes.size(), 1u);
  EXPECT_EQ(rec->outcomes[0].kind, "timeout");
  EXPECT_EQ(rec->outcomes[0].location, nullptr);
}

TEST_F(LocateWrapper, PlatformErrorEndsTheRun) {
  ASSERT_TRUE(manager->startLocate());
  deliver(fix(500));
  manager->sysManager()->deliverError({pf::geo::kLocationErrorDomain, pf::geo::kLocationErrorDenied, "denied"});
  ASSERT_EQ(rec->outcomes.size(), 1u);
  EXPECT_EQ(rec->outcomes[0].kind, "failed");
  EXPECT_EQ(rec->outcomes[0].errorCode, 1);
  clock->advance(20);  // the timer went with the run
  EXPECT_EQ(rec->outcomes.size(), 1u);
}

TEST_F(LocateWrapper, StopFromOutsideReportsNothing) {
  ASSERT_TRUE(manager->startLocate());
  deliver(fix(500));
  manager->stopLocate();
  clock->advance(20);
  // A 10 m fix would end a live run with success, so silence here shows that the stopped one takes
  // no more fixes.
  deliver(fix(10));
  EXPECT_TRUE(rec->outcomes.empty());
  // A new run starts clean.
  ASSERT_TRUE(manager->startLocate());
  EXPECT_EQ(manager->lastLocation(), nullptr);
}

TEST_F(LocateWrapper, PositionSettingDrivesTheRun) {
  struct Case {
    PositionSetting setting;
    const char* kind;
    int errorCode;
  };
  const Case cases[] = {
      {PositionSetting::fix(31.2304, 121.4737, 30, 12), "success", -1},
      {PositionSetting::denied(), "failed", 1},
      {PositionSetting::disabled(), "failed", 1},
      {PositionSetting::unavailable(), "failed", 0},
  };
  for (const auto& c : cases) {
    SetUp();
    // Overrides the fixture's setting until the end of this round.
    PositionSource::Scoped setting(c.setting);
    ASSERT_TRUE(manager->startLocate());
    EXPECT_TRUE(rec->outcomes.empty());  // delivered on a later turn
    pf::core::RunLoop::current()->runFor(0);
    ASSERT_EQ(rec->outcomes.size(), 1u) << c.kind;
    EXPECT_EQ(rec->outcomes[0].kind, c.kind);
    EXPECT_EQ(rec->outcomes[0].errorCode, c.errorCode);
    if (rec->outcomes[0].location) {
      const auto& l = *rec->outcomes[0].location;
      EXPECT_DOUBLE_EQ(l.latitude(), 31.2304);
      EXPECT_DOUBLE_EQ(l.longitude(), 121.4737);
      EXPECT_DOUBLE_EQ(l.altitude(), 12);
      EXPECT_DOUBLE_EQ(l.horizontalAccuracy(), 30);
      ASSERT_TRUE(l.timestamp());
      // The clock was not advanced, so the fix's stamp equals the current time exactly.
      EXPECT_EQ(*l.timestamp(), clock->now());
    }
  }
}

TEST_F(LocateWrapper, StopBeforeTheQueuedFixDropsIt) {
  PositionSource::Scoped setting(PositionSetting::fix(31, 121, 10));
  ASSERT_TRUE(manager->startLocate());
  manager->stopLocate();
  ASSERT_TRUE(manager->startLocate());
  pf::core::RunLoop::current()->runFor(0);
  // One fix for the second run only.
  ASSERT_EQ(rec->outcomes.size(), 1u);
  EXPECT_EQ(rec->outcomes[0].kind, "success");
}

TEST_F(LocateWrapper, ReleasingARunningWrapperStopsThePlatformManager) {
  ASSERT_TRUE(manager->startLocate());
  deliver(fix(500));
  // Holding the platform manager separately keeps it alive to be asked after the wrapper is gone.
  auto sys = manager->sysManager();
  // This drops the last reference, so the wrapper is destroyed in mid-run with its time-out still
  // pending.
  manager.reset();
  EXPECT_FALSE(sys->isUpdatingLocation());
  clock->advance(20);
  EXPECT_TRUE(rec->outcomes.empty());
}

}  // namespace
