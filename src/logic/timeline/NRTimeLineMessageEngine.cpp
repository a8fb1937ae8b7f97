/*
 * Adds forged messages to the plain message engine. When kNotificationForAddForgedMsg brings a
 * record that belongs to the current account, the record goes into the unity cache under this
 * engine's page type, is laid out once to measure it, and its height is passed to the delegate
 * with the reload call. Engines must be made through initWithMsgTypeParam, which also starts the
 * observing.
 */
#include "logic/NRTimeLineMessageEngine.h"

#include "foundation/AccountIds.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/core/NotificationCenter.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/NRUnityCacheManager.h"

namespace {
// The primary timeline's cell width and text type.
constexpr double kPrimaryCellWidth = 480.0;
constexpr int kPrimaryTextType = 1;
}  // namespace

std::shared_ptr<NRTimeLineMessageEngine> NRTimeLineMessageEngine::initWithMsgTypeParam(const MsgTypeParam& param,
                                                                                     const std::string& notifyName) {
  auto engine = std::make_shared<NRTimeLineMessageEngine>(param, notifyName);
  // Has to wait until make_shared is done: startObserving calls shared_from_this, which fails
  // inside a constructor.
  engine->startObserving();
  return engine;
}

NRTimeLineMessageEngine::NRTimeLineMessageEngine(const MsgTypeParam& param, std::string notifyName)
    : NRMessageEngineV2(param, std::move(notifyName)) {}

void NRTimeLineMessageEngine::startObserving() {
  NRMessageEngineV2::startObserving();
  std::weak_ptr<NRTimeLineMessageEngine> weak = std::static_pointer_cast<NRTimeLineMessageEngine>(shared_from_this());
  // The weak pointer keeps the registration from holding the engine alive; a notification that
  // comes too late does nothing.
  pf::core::NotificationCenter::defaultCenter().addObserver(this, kNotificationForAddForgedMsg,
                                                            [weak](const pf::core::Notification& n) {
                                                              if (auto self = weak.lock()) self->forgedMsgNotification(n);
                                                            });
}

// A record with no author passes the account check, as it does when either id is absent.
void NRTimeLineMessageEngine::forgedMsgNotification(const pf::core::Notification& notification) {
  auto record = notification.object.objectAs<NRDataMsgRecord>();
  if (!record || !servesCurrentAccount()) return;
  // A post of another account (sent before a switch, answered after it) is
  // not this account's own: it comes into this list, if at all, with a refresh.
  if (const auto& author = record->account();
      author && author->accountId() && hostId() && !nrids::sameAccountId(author->accountId(), hostId()))
    return;
  // Cached before the delegate is looked at, so the record is kept even when no screen is there to
  // reload.
  NRUnityCacheManager::shareInstance()->insertForgedMsgRecordV2(pageTypeParam(), record, 0);
  auto d = delegate();
  if (!d || !d->respondsToDataSourceNeedReload()) return;
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kPrimaryCellWidth, kPrimaryTextType);
  layout->layoutPrimaryPageCellWithWidth(kPrimaryCellWidth);
  // The cast drops the fraction, so a height of 120.7 is reported as 120.
  d->dataSourceNeedReload(static_cast<std::int32_t>(layout->cellRect().size.height));
}
