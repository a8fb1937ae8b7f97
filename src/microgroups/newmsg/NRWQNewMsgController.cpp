/*
 * Polls for new micro-group messages by counting timer ticks and passing the due ones on to
 * NRWQNewMsgManager. The manager calls back through the delegate methods, which turn an answer
 * into a notification carrying this object. tickNum_ and catchNum_ hold the place in the schedule,
 * and both starting and stopping the timer set them back to zero. The poller must be owned by a
 * shared_ptr, because most steps use shared_from_this().
 */
#include "microgroups/NRWQNewMsgController.h"

#include <utility>

#include "foundation/GroupRecords.h"
#include "foundation/NRConfig.h"
#include "microgroups/NRWQNewMsgManager.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"

namespace {

// Ticks between timed polls, by back-off step.
constexpr std::int32_t kCatchTicks[] = {1, 3, 5};
// Index of the last entry of kCatchTicks; it must follow the array's length, as it is what stops
// catchNum_ from running past the end.
constexpr std::int32_t kLastCatch = 2;

std::shared_ptr<NRWQNewMsgController>& sharedWQNewMsgControllerSlot() {
  static std::shared_ptr<NRWQNewMsgController> s;
  return s;
}

}  // namespace

std::shared_ptr<NRWQNewMsgController> NRWQNewMsgController::shareInstance() {
  if (!sharedWQNewMsgControllerSlot()) {
    sharedWQNewMsgControllerSlot() = std::make_shared<NRWQNewMsgController>();
    NRWQNewMsgManager::shareInstance()->wqNewMsgManagerSetDelegate(sharedWQNewMsgControllerSlot());
  }
  return sharedWQNewMsgControllerSlot();
}

void NRWQNewMsgController::releaseIntance() {
  // The slot is emptied first, so a shareInstance() call from here on makes a new poller even if
  // someone still holds this one.
  auto gone = std::exchange(sharedWQNewMsgControllerSlot(), nullptr);
  if (gone) gone->stopTimer();
}

NRWQNewMsgController::NRWQNewMsgController() = default;

NRWQNewMsgController::~NRWQNewMsgController() {
  if (autoUpdateTimer_) autoUpdateTimer_->invalidate();
  NRWQNewMsgManager::shareInstance()->wqNewMsgManagerRemoveDelegate(static_cast<const NRWQNewMsgManagerDelegate*>(this));
}

void NRWQNewMsgController::observeNewMsgForWqList(std::vector<std::shared_ptr<NRDataWQSmpInf>> wqList) {
  wqList_ = std::move(wqList);
}

void NRWQNewMsgController::requestNewMsg() {
  isActive_ = true;
  auto manager = NRWQNewMsgManager::shareInstance();
  // The manager notes the current delegate as the asker when it sends, so the poller puts itself
  // back in place before both requests.
  manager->wqNewMsgManagerSetDelegate(std::static_pointer_cast<NRWQNewMsgController>(shared_from_this()));
  std::vector<std::int64_t> ids;
  for (const auto& g : wqList_)
    if (g) ids.push_back(g->wqId());
  manager->wqNewMsgManagerRequestNewMsgAmount(ids);
  // timerDidTick() raises catchNum_ before it polls, so timed polls skip this; a call made before
  // the first timed one, or after stopTimer(), passes.
  if (catchNum_ == 0) manager->wqNewMsgManagerRequestNewMentioned(NRConfig::unOfCurrentUser());
}

void NRWQNewMsgController::startTimer() {
  if (autoUpdateTimer_) autoUpdateTimer_->invalidate();
  std::weak_ptr<NRWQNewMsgController> weak = std::static_pointer_cast<NRWQNewMsgController>(shared_from_this());
  // The weak capture keeps the timer from prolonging the poller's life.
  autoUpdateTimer_ = pf::core::Timer::scheduled(kTimerInterval, true, [weak](pf::core::Timer&) {
    if (auto self = weak.lock()) self->timerDidTick();
  });
  tickNum_ = 0;
  catchNum_ = 0;
}

void NRWQNewMsgController::stopTimer() {
  if (autoUpdateTimer_) autoUpdateTimer_->invalidate();
  autoUpdateTimer_.reset();
  tickNum_ = 0;
  catchNum_ = 0;
}

void NRWQNewMsgController::reset() {
  stopTimer();
  isActive_ = false;
}

bool NRWQNewMsgController::isTimerActive() const { return autoUpdateTimer_ && autoUpdateTimer_->isValid(); }

std::int32_t NRWQNewMsgController::newMsgOfGroup(std::int64_t wqId) const {
  return NRWQNewMsgManager::shareInstance()->wqNewMsgManagerGetNewMsgOfGroup(wqId);
}

// From a fresh start the polls fall on ticks 1, 4, 9, 14 and so on. Equality suffices because
// tickNum_ returns to 0 whenever the threshold may change.
void NRWQNewMsgController::timerDidTick() {
  ++tickNum_;
  if (tickNum_ != kCatchTicks[catchNum_]) return;
  if (catchNum_ < kLastCatch) ++catchNum_;
  tickNum_ = 0;
  requestNewMsg();
}

void NRWQNewMsgController::wqNewMsgManagerDidGetNewMsgAmount() {
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForPeltoGroupNewGroupMsg,
                                                     pf::core::Value(shared_from_this()));
}

void NRWQNewMsgController::wqNewMsgManagerDidGetNewMentioned(std::int32_t count) {
  // Stored before posting, so observers that read newMentionedMsg() see this count.
  newMentionedMsg_ = count;
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForPeltoGroupNewMentionedMsg,
                                                     pf::core::Value(shared_from_this()));
}

void NRWQNewMsgController::wqNewMsgManagerRequestFailedWithErrCode(std::int32_t) {}
