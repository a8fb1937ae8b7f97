#include "logic/NRUnreadController.h"

#include "logic/NRMessageEngineV2.h"

#include <mutex>
#include <utility>

#include "foundation/NRConfig.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRUnreadMentionSource.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/SharedInstances.h"
#include "pf/core/Timer.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedUnreadControllerMutex;
std::shared_ptr<NRUnreadController>& sharedUnreadControllerSlot() {
  static std::shared_ptr<NRUnreadController> slot;
  return slot;
}

// The shared counter is let go at the program's end with the logic managers.
void addUnreadControllerTeardown() {
  pf::core::SharedInstances::add("NRUnreadController", pf::core::SharedInstances::kManagers,
                                 [] { NRUnreadController::setSharedInstance(nullptr); });
}

std::mutex configurationMutex;
NRUnreadController::ConfigurationRequest& configurationSlot() {
  static NRUnreadController::ConfigurationRequest slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRUnreadController> NRUnreadController::shareInstance() {
  std::lock_guard<std::mutex> g(sharedUnreadControllerMutex);
  auto& slot = sharedUnreadControllerSlot();
  if (!slot) {
    slot = std::make_shared<NRUnreadController>();
    addUnreadControllerTeardown();
    // A timeline refresh carries the unread amounts: they go to whichever
    // controller is the shared one when the reply arrives.
    NRMessageEngineV2::setUnreadAmountsHandler(
        [](std::int32_t home, std::int32_t atme, std::int32_t direct, std::int32_t follower) {
          NRUnreadController::shareInstance()->setUnReadHome(home, atme, direct, follower);
        });
  }
  return slot;
}

std::shared_ptr<NRUnreadController> NRUnreadController::setSharedInstance(
    std::shared_ptr<NRUnreadController> controller) {
  std::lock_guard<std::mutex> g(sharedUnreadControllerMutex);
  if (controller) addUnreadControllerTeardown();
  return std::exchange(sharedUnreadControllerSlot(), std::move(controller));
}

void NRUnreadController::setLatestConfigurationRequest(ConfigurationRequest request) {
  std::lock_guard<std::mutex> g(configurationMutex);
  configurationSlot() = std::move(request);
}

NRUnreadController::NRUnreadController() {
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationOfGetLatestInfo,
      [this](const pf::core::Notification& n) { latestInfoNotify(n); });
}

NRUnreadController::~NRUnreadController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (auto source = NRUnreadMentionSource::shared()) source->wqNewMsgManagerRemoveDelegate(this);
  if (autoUpdateTimer_) autoUpdateTimer_->invalidate();
  if (netWorkRequest_) netWorkRequest_->cancel();
}

void NRUnreadController::setUnReadHome(std::int32_t home, std::int32_t atme, std::int32_t direct,
                                       std::int32_t follower) {
  if (home >= 0) unreadHome_ = home;
  if (atme >= 0) unreadAtme_ = atme;
  if (direct >= 0) unreadDirect_ = direct;
  if (follower >= 0) unreadFollower_ = follower;
  postUnreadChanged();
}

void NRUnreadController::setUnreadWqAtme(std::int32_t count) { unreadWqAtme_ = count; }

void NRUnreadController::postUnreadChanged() {
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfUnreadChanged, pf::core::Value(shared_from_this()));
}

void NRUnreadController::queryUnread() {
  queryLatestInfo();
  if (auto source = NRUnreadMentionSource::shared()) {
    source->wqNewMsgManagerSetDelegate(std::static_pointer_cast<NRUnreadController>(shared_from_this()));
    source->wqNewMsgManagerRequestNewMentioned(NRConfig::unOfCurrentUser());
  }
}

void NRUnreadController::queryLatestInfo() {
  cancelRequest();

  auto request = std::make_shared<NRGetLatestInfoRequest>();
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfGetLatestInfo));
  request->setNeedErrorDeal(false);
  // Unknown (-1) reads as 255, the value of a byte that is not sent.
  request->setNullRefFlag(static_cast<std::uint8_t>(NRConfig::profileValueForKey(kShieldBlankRelayKey) & 0xff));
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRUnreadController::latestInfoNotify(const pf::core::Notification& notification) {
  netWorkRequest_.reset();
  auto response = notification.userInfo.objectAs<NRGetLatestInfoResponse>();
  if (!response) response = notification.object.objectAs<NRGetLatestInfoResponse>();
  // A failed poll leaves everything as it was.
  if (!response || !response->isUsable()) return;

  setUnReadHome(response->newMsgAmount(), response->newMentionedAmount(), response->newDirectAmount(),
                response->newFollowerAmount());
  NRBannerSetManager::sharedInstance()->getBannerSetById(response->bannerSetId());

  ConfigurationRequest configuration;
  {
    std::lock_guard<std::mutex> g(configurationMutex);
    configuration = configurationSlot();
  }
  if (configuration) configuration();
}

void NRUnreadController::startTimer() {
  if (autoUpdateTimer_) autoUpdateTimer_->invalidate();
  std::weak_ptr<NRUnreadController> weak = std::static_pointer_cast<NRUnreadController>(shared_from_this());
  autoUpdateTimer_ = pf::core::Timer::scheduled(kTickInterval, true, [weak](pf::core::Timer&) {
    if (auto self = weak.lock()) self->timerDidTick();
  });
  tickNum_ = 0;
  catchNum_ = 0;
}

void NRUnreadController::stopTimer() {
  if (autoUpdateTimer_) {
    autoUpdateTimer_->invalidate();
    autoUpdateTimer_.reset();
  }
  tickNum_ = 0;
  catchNum_ = 0;
}

void NRUnreadController::timerDidTick() {
  ++tickNum_;
  if (tickNum_ != kTicksBetweenPolls[catchNum_]) return;
  if (catchNum_ < 2) ++catchNum_;
  tickNum_ = 0;
  queryUnread();
}

void NRUnreadController::cancelRequest() {
  if (!netWorkRequest_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
  netWorkRequest_.reset();
}

void NRUnreadController::reset() {
  cancelRequest();
  stopTimer();
  unreadHome_ = 0;
  unreadAtme_ = 0;
  unreadDirect_ = 0;
  unreadFollower_ = 0;
}

void NRUnreadController::wqNewMsgManagerDidGetNewMentioned(std::int32_t count) {
  setUnreadWqAtme(count);
  postUnreadChanged();
}
