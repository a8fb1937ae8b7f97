#include "OwnFaceSpread.h"

#include "foundation/AccountFace.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "storage/NRUnityCacheManager.h"

namespace nrprofile {

void spreadOwnFace(const std::string& accountId, const NROptString& faceUrl) {
  if (accountId.empty()) return;
  // The user's own messages held in the timeline caches (those posted in
  // this run among them).
  if (auto caches = NRUnityCacheManager::shareInstance()) caches->takeFaceOfAccount(accountId, faceUrl);
  // Those of the micro-group lists, which hold their own.
  NRLogicService::shareService()->takeFaceOfAccount(accountId, faceUrl);
  // The other lists that keep records or account rows of their own (search,
  // topics, hall, favourites, nearby, comments, albums, the account lists)
  // and the headers shown.
  NRPostAccountFaceSaved(accountId, faceUrl);
  // One notice for the whole save: the screens fetch the face again once.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForCachedAccountFaceChanged,
                                                     pf::core::Value(accountId));
}

}  // namespace nrprofile
