#pragma once
// Support for the tests of the poll, banner, init-info and report managers:
// the loopback command server and a settings store of the test's own
// (TransportTest), the account "alice" current with its object store open,
// fresh shared managers per test, a counter of posted notifications, and
// banner lists as the server writes them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../protocol/TransportTestSupport.h"
#include "../wire/WireTestSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRInformManager.h"
#include "logic/NRInitInfoManager.h"
#include "logic/NRUnreadController.h"
#include "logic/NRUnreadMentionSource.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "storage/NRUnityCacheManager.h"
#include "wire/DiscoveryStructs.h"

namespace manager_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;

// Counts the posts of one notification name and keeps their user info.
class NotificationLog {
 public:
  explicit NotificationLog(std::string name) : name_(std::move(name)) {
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), name_, [this](const pf::core::Notification& n) {
          objects.push_back(n.object);
          infos.push_back(n.userInfo);
        });
  }
  ~NotificationLog() { pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
  NotificationLog(const NotificationLog&) = delete;
  NotificationLog& operator=(const NotificationLog&) = delete;

  std::size_t count() const { return infos.size(); }
  void clear() {
    objects.clear();
    infos.clear();
  }

  std::vector<pf::core::Value> objects;
  std::vector<pf::core::Value> infos;

 private:
  std::string name_;
};

// A banner as the server writes it.
inline brisel::BannerInfo wireBanner(std::int64_t id, std::int64_t acceId, std::int64_t endTime,
                                     std::string picUrl = {}, std::int8_t linkType = 0) {
  brisel::BannerInfo b;
  b.bannerId = id;
  b.lbsAcceId = acceId;
  b.endTime = endTime;
  b.startTime = 1'600'000'000;
  b.picUrl = std::move(picUrl);
  b.linkType = linkType;
  b.bannerName = "banner%20" + std::to_string(id);
  return b;
}

// Files a list of structures under `name` in the answer body.
template <class T>
void putList(AnswerPacket& answer, const std::string& name, const std::vector<T>& list) {
  qor::AttrMap map = answer.body().map();
  map[name]["list<" + T::className() + ">"] = wiretest::AnyWriter().list(T::info(), &list, 0).bytes();
  answer.body() = nrtest::CommandAttrs(std::move(map));
}

inline AnswerPacket bannerSetAnswer(const std::vector<brisel::BannerInfo>& banners) {
  AnswerPacket answer;
  putList(answer, "bannerInfoSet", banners);
  return answer;
}

// The banner ids of a list, in order.
inline std::vector<std::int64_t> idsOf(const NRBannerList& list) {
  std::vector<std::int64_t> ids;
  for (const auto& b : list) ids.push_back(b->bannerId());
  return ids;
}

class ManagerTest : public transport_test::TransportTest {
 protected:
  static constexpr const char* kAccount = "alice";

  void SetUp() override {
    TransportTest::SetUp();
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(std::string(kAccount));
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(kAccount), kNRConfigOk);
    cache()->initCacheSystemForCurAccount(std::string(kAccount));
    cache()->deleteAllPushBannerFromLocal();

    NRUnreadController::setSharedInstance(std::make_shared<NRUnreadController>());
    NRBannerSetManager::setSharedInstance(std::make_shared<NRBannerSetManager>());
    NRInitInfoManager::setSharedManager(std::make_shared<NRInitInfoManager>());
    NRInformManager::setSharedInstance(std::make_shared<NRInformManager>());
  }

  void TearDown() override {
    server_.release();
    NRUnreadController::setSharedInstance(nullptr);
    NRBannerSetManager::setSharedInstance(nullptr);
    NRInitInfoManager::setSharedManager(nullptr);
    NRInformManager::setSharedInstance(nullptr);
    NRUnreadMentionSource::setShared(nullptr);
    NRUnreadController::setLatestConfigurationRequest(nullptr);
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
    cache()->cleanupLastUserFromCache();
    TransportTest::TearDown();
  }

  static std::shared_ptr<NRLogicService> service() { return NRLogicService::shareService(); }
  static std::shared_ptr<NRUnityCacheManager> cache() { return NRUnityCacheManager::shareInstance(); }
  static std::shared_ptr<NRUnreadController> unread() { return NRUnreadController::shareInstance(); }
  static std::shared_ptr<NRBannerSetManager> banners() { return NRBannerSetManager::sharedInstance(); }

  // The commands of one function name the server received, in order.
  std::vector<CommandRecord> commandsNamed(const std::string& functionName) const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands()) {
      if (c.functionName == functionName) out.push_back(c);
    }
    return out;
  }

  // Turns the main loop a little longer, so that a delivery that should not
  // come would be seen.
  static void settle() { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100)); }
};

}  // namespace manager_test
