/*
 * Sets up and undoes the process-wide state that the session and command tests share: the main
 * queue, the session manager, the cache, the provider and the user defaults. Derived fixtures call
 * this SetUp() before their own steps and this TearDown() after them. A test either scripts its
 * own session answers with sessionAnswer() or calls establishSession(), which leaves session "S1"
 * held and one request already counted by the service.
 */
#pragma once
// A fixture for the session and command tests: a loopback music service
// named by the settings, a fresh request queue and session manager, and the
// music data provider, which keeps the session time current.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "music/CSessionMgr.h"
#include "music/MCheckSession.h"
#include "music/MiniDataProvider.h"
#include "music/MiniMusicConfig.h"
#include "music/MiniUtils.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "music/MusicDataCacheManager.h"
#include "music_service.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/UserDefaults.h"
#include "run_loop_wait.h"

namespace musictest {

// Adds one entry per callback, so a test can wait for the first answer and also see that there was
// no second.
class SessionObserver : public MCheckSession {
 public:
  std::vector<bool> answers;
  void sessionResponseCallBack(bool available) override { answers.push_back(available); }
};

class MusicServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Day and hour of a session are worked out in local time. A fixed zone makes them the same on
    // every machine, and tzset() makes the C library take it up.
    setenv("TZ", "UTC0", 1);
    tzset();
    queue = std::make_shared<Mini_TTURLRequestQueue>();
    Mini_TTURLRequestQueue::setMainQueue(queue);
    // A session or user id left by an earlier test would change which requests are sent, so
    // manager, cache and stored id are all cleared.
    CSessionMgr::ReleaseSharedInstance();
    MusicDataCacheManager::getInstance().reset();
    auto defaults = pf::core::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(CSessionMgr::kUserIdDefaultsKey);
    defaults->setObject(pf::core::Value(service.host()), MiniMusicConfig::kHostKey);
    defaults->setObject(pf::core::Value("0123456789ABCDEF0123456789ABCDEF"), MiniMusicConfig::kClientKeyKey);
    // The shared provider is released first, so that the next call makes a new one instead of
    // returning the old.
    MiniDataProvider::releaseShared();
    provider = MiniDataProvider::shareMiniDataProvider();
    auto& center = pf::core::NotificationCenter::defaultCenter();
    // The callbacks capture this fixture, so they have to be removed by the same owner before it
    // is destroyed.
    center.addObserver(pf::core::ObserverOwner(this), CSessionMgr::kGetSessionNotification,
                       [this](const pf::core::Notification&) { ++sessionNotifications; });
    center.addObserver(pf::core::ObserverOwner(this), CSessionMgr::kForbiddenIPNotification,
                       [this](const pf::core::Notification&) { ++forbiddenNotifications; });
  }
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(pf::core::ObserverOwner(this));
    // The member is a second reference beside the shared one. Both must go for the provider to be
    // destroyed.
    provider.reset();
    MiniDataProvider::releaseShared();
    CSessionMgr::ReleaseSharedInstance();
    // Open requests are cancelled while this is still the main queue, and only then is it taken
    // away.
    queue->cancelAllRequests();
    Mini_TTURLRequestQueue::setMainQueue(nullptr);
    auto defaults = pf::core::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(MiniMusicConfig::kHostKey);
    defaults->removeObjectForKey(MiniMusicConfig::kClientKeyKey);
    defaults->removeObjectForKey(CSessionMgr::kUserIdDefaultsKey);
    MusicDataCacheManager::getInstance().reset();
  }

  // An empty argument leaves its element out altogether: sessionAnswer("") has a uid but no sid,
  // which the client takes as no session.
  static std::string sessionAnswer(const std::string& sid, const std::string& uid = "U100",
                                   const std::string& pds = "") {
    std::string s = "<root><body><session>";
    if (!uid.empty()) s += "<uid>" + uid + "</uid>";
    if (!sid.empty()) s += "<sid>" + sid + "</sid>";
    if (!pds.empty()) s += "<pds>" + pds + "</pds>";
    return s + "</session></body></root>";
  }

  // Obtains a session "S1" through a forced request.
  void establishSession(const std::string& pds = "") {
    // The answer has to be queued before the request goes out. Asking by force makes the request
    // even if a session is already held.
    service.enqueueAnswer(sessionAnswer("S1", "U100", pds));
    auto observer = std::make_shared<SessionObserver>();
    CSessionMgr::SharedInstance()->requesSessiontForce(observer, std::nullopt);
    ASSERT_TRUE(nrtest::spinUntil([&] { return !observer->answers.empty(); }));
    ASSERT_EQ(CSessionMgr::SharedInstance()->GetSessionNo(), "S1");
  }

  // Declared first and so destroyed last, after the queue and the provider that talk to it.
  nrtest::MusicService service;
  std::shared_ptr<Mini_TTURLRequestQueue> queue;
  std::shared_ptr<MiniDataProvider> provider;
  int sessionNotifications = 0;
  int forbiddenNotifications = 0;
};

}  // namespace musictest
