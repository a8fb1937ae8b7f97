/*
 * Checks how a setting string becomes a network status, and which status changes reach an
 * observer. Status and notification center are shared by the process, so the second test starts
 * from a status it sets itself, and ends with WiFi set and its observer removed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"

using namespace pf::core;

namespace {

TEST(Reachability, ParsesTheEnvironmentSetting) {
  struct Case {
    const char* text;
    NetworkStatus want;
  };
  for (Case c : {Case{"wifi", NetworkStatus::ReachableViaWiFi}, Case{"cellular", NetworkStatus::ReachableViaWWAN},
                 Case{"none", NetworkStatus::NotReachable}, Case{nullptr, NetworkStatus::ReachableViaWiFi},
                 Case{"", NetworkStatus::ReachableViaWiFi}, Case{"WIFI?", NetworkStatus::ReachableViaWiFi}})
    EXPECT_EQ(Reachability::parse(c.text), c.want) << (c.text ? c.text : "(unset)");
}

TEST(Reachability, SettingADifferentStatusPostsTheChange) {
  auto& center = NotificationCenter::defaultCenter();
  int key = 0;
  std::vector<int> posted;
  center.addObserver(&key, kReachabilityChangedNotification,
                     [&](const Notification& n) { posted.push_back(static_cast<int>(n.object.toInt64())); });
  // Whether this call posts depends on the status left before it, so the record is cleared
  // afterwards.
  Reachability::setStatus(NetworkStatus::ReachableViaWiFi);
  posted.clear();

  Reachability::setStatus(NetworkStatus::ReachableViaWWAN);
  EXPECT_TRUE(Reachability::isReachable());
  EXPECT_FALSE(Reachability::isWiFi());
  Reachability::setStatus(NetworkStatus::ReachableViaWWAN);  // unchanged: no post
  Reachability::setStatus(NetworkStatus::NotReachable);
  EXPECT_FALSE(Reachability::isReachable());
  Reachability::setStatus(NetworkStatus::ReachableViaWiFi);
  EXPECT_TRUE(Reachability::isWiFi());
  // Four calls give three posts: WWAN (2) once despite being set twice, then not reachable (0),
  // then WiFi (1).
  EXPECT_EQ(posted, (std::vector<int>{2, 0, 1}));
  center.removeObserver(&key);
}

}  // namespace
