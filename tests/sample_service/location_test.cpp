// The sample service's location endpoint, asked by the client's own location
// SDK: a position with its address, and the POIs near it.

#include <gtest/gtest.h>

#include <filesystem>

#include "../location_sdk/service_test_support.h"
#include "location_sdk/NetManager.h"
#include "location_sdk/ZLBSPoiInfo.h"
#include "location_sdk/ZLBSService.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/geo/PositionSource.h"
#include "sample_service/SampleService.h"

namespace sample_test {
namespace {

// The service's options and the SDK's first settings both take this pair; the last request below
// swaps it on the SDK's side alone.
constexpr const char* kUser = "nr-sample-lbs";
constexpr const char* kPassword = "sample-lbs-pw";

TEST(SampleServiceLocation, AnswersThePositionAndNearbyPlacesOfTheSampleCity) {
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1700000000.0});
  pf::core::ScopedClock scope{clock};
  pf::geo::PositionSource::Scoped position{pf::geo::PositionSetting::fix(39.904211, 116.407395, 35, 43.6)};
  const auto folder = std::filesystem::current_path() / "location-data";
  // A failed ASSERT returns before the removal at the end, so a folder left by such a run is
  // cleared here too.
  std::filesystem::remove_all(folder);
  sample::SampleServiceOptions options;
  options.dataFolder = folder.string();
  options.lbsUser = kUser;
  options.lbsPassword = kPassword;
  std::string error;
  auto sampleService = sample::SampleService::start(options, &error);
  ASSERT_TRUE(sampleService) << error;

  auto service = ZLBSService::create(NetManager::create());
  lbs_test::MessageLog messages{service.get()};
  service->setSettings({kUser, kPassword, sampleService->url("/drunbin")});
  ASSERT_TRUE(service->startLocate());
  // The message that starting brings must be logged before anything is asked: the waits below
  // count on from it, past 1, 2 and then 3.
  pf::core::RunLoop::current()->runFor(0);
  ASSERT_EQ(messages.size(), 1u);

  ASSERT_TRUE(service->requestGetCurrentPosition(11));
  ASSERT_TRUE(lbs_test::spinUntil([&] { return messages.size() > 1; }));
  const auto& answered = messages.messages.back();
  EXPECT_TRUE(answered.result);
  EXPECT_EQ(answered.errcode, 0);
  ASSERT_TRUE(answered.position);
  // The fix set above has latitude 39.904211, so 39.915 cannot be that number handed back
  // unchanged.
  EXPECT_DOUBLE_EQ(answered.position->marsGps->lat, 39.915);
  EXPECT_EQ(answered.position->city, "北京市");

  ASSERT_TRUE(service->requestGetNearPoiList(pf::core::Array{}, 1000, 0, 10, 0, 12));
  ASSERT_TRUE(lbs_test::spinUntil([&] { return messages.size() > 2; }));
  const auto& pois = messages.messages.back();
  EXPECT_TRUE(pois.result);
  ASSERT_TRUE(pois.batch);
  EXPECT_EQ(pois.batch->totalNum, 5);
  // ASSERT rather than EXPECT, since front() on an empty list is undefined. Total and list size
  // are both 5: this one batch holds every place counted.
  ASSERT_EQ(pois.batch->poiList.size(), 5u);
  EXPECT_EQ(pois.batch->poiList.front()->name.value_or(""), "天安门广场");
  // The address leaves the name out: a post writes the name after it.
  for (const auto& poi : pois.batch->poiList) EXPECT_EQ(poi->address.value_or(""), "北京市东城区");

  // A request under another account does not decipher: the SDK reports a failure.
  service->setSettings({"someone-else", "other", sampleService->url("/drunbin")});
  ASSERT_TRUE(service->requestGetCurrentPosition(13));
  ASSERT_TRUE(lbs_test::spinUntil([&] { return messages.size() > 3; }));
  EXPECT_FALSE(messages.messages.back().result);

  // Reset by hand, as locals would otherwise be destroyed only after the folder's removal: first
  // the SDK's side, while the service it was pointed at still exists, then the service, whose data
  // folder this is.
  service.reset();
  sampleService.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sample_test
