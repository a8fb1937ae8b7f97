#include "pf/media/AudioSession.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pf::media;

TEST(AudioSession, ReportsReachListenersUntilRemoved) {
  AudioSession& s = AudioSession::shared();
  std::vector<std::uint32_t> states;
  std::vector<std::int32_t> reasons;
  int a = s.addInterruptionListener([&](std::uint32_t st) { states.push_back(st); });
  int b = s.addRouteChangeListener([&](std::int32_t r) { reasons.push_back(r); });
  s.beginInterruption();
  s.endInterruption();
  s.changeRoute(kAudioSessionRouteChangeReason_OldDeviceUnavailable);
  s.removeInterruptionListener(a);
  s.removeRouteChangeListener(b);
  s.beginInterruption();
  s.changeRoute(1);
  EXPECT_EQ(states, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(reasons, (std::vector<std::int32_t>{2}));
  s.setCategory("AVAudioSessionCategoryPlayback");
  s.setActive(true);
  EXPECT_EQ(s.category(), "AVAudioSessionCategoryPlayback");
  EXPECT_TRUE(s.isActive());
  s.setActive(false);
}
