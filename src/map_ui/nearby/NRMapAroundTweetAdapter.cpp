/*
 * Loads the messages near a place and turns them into map annotations, as the message side of the
 * shared locate and travel flow. Each refresh registers this object with the service before
 * sending the request; the answer comes back through aroundMsgRefreshSucceed or
 * aroundmsgGetFailed, which hand over to listArrived or listFailed. tweetType_ decides both what
 * is asked for and which annotation is built: 1 for pictures, 0 for messages of every kind. One
 * instance is shared through a static slot until freeInstance empties it.
 */
#include "map_ui/NRMapAroundTweetAdapter.h"

#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "map/NRMapTweetAnnotation.h"

namespace {
std::shared_ptr<NRMapAroundTweetAdapter>& tweetAdapterSlot() {
  static std::shared_ptr<NRMapAroundTweetAdapter> s;
  return s;
}
using nrfacade::facade;
}  // namespace

std::shared_ptr<NRMapAroundTweetAdapter> NRMapAroundTweetAdapter::instance() {
  auto& s = tweetAdapterSlot();
  if (!s) s = std::make_shared<NRMapAroundTweetAdapter>();
  return s;
}

void NRMapAroundTweetAdapter::freeInstance() {
  // The slot is emptied before the clean-up, so a call to instance() made meanwhile gets a new
  // adapter. The local reference keeps the old one owned, which leaveAll needs for
  // shared_from_this.
  auto old = std::move(tweetAdapterSlot());
  tweetAdapterSlot().reset();
  if (old) {
    old->leaveAll();
    old->msgList_.clear();
  }
}

NRMapAroundTweetAdapter::NRMapAroundTweetAdapter() = default;
NRMapAroundTweetAdapter::~NRMapAroundTweetAdapter() = default;

std::shared_ptr<NRAroundMsgManagerDelegate> NRMapAroundTweetAdapter::self() {
  return std::dynamic_pointer_cast<NRAroundMsgManagerDelegate>(shared_from_this());
}

void NRMapAroundTweetAdapter::refreshWithLbsData(const pf::core::Bytes& block) {
  auto s = facade();
  s->aroundMsgAtMapSetDelegate(self());
  s->aroundMsgAtMapRefreshWithLBSData(block);
}

void NRMapAroundTweetAdapter::refreshWithLatitude(double latitude, double longitude) {
  auto s = facade();
  s->aroundMsgAtMapSetDelegate(self());
  const pf::geo::Coordinate point{latitude, longitude};
  if (tweetType_ == 1)
    s->aroundMsgAtMapRefreshPicsWithMarsCoordinate(point);
  else if (tweetType_ == 0)
    s->aroundMsgAtMapRefreshWithMarsCoordinate(point);
}

std::shared_ptr<NRDataGpsInfo> NRMapAroundTweetAdapter::getGpsInfo() const {
  return facade()->aroundMsgAtMapGetGpsInfo();
}

void NRMapAroundTweetAdapter::cancelRefresh() {
  auto s = facade();
  s->aroundMsgAtMapCancelRefresh();
  s->aroundMsgAtMapRemoveDelegate();
  s->aroundMsgAtMapClearCache();
}

void NRMapAroundTweetAdapter::aroundMsgRefreshSucceed(std::int32_t, bool) {
  msgList_ = facade()->aroundMsgAtMapGetMsgList();
  // A list asked with the device-data block holds messages of every kind:
  // while picture messages are chosen, only those with a picture of their
  // own stay, on the map and in the picture pager, as in a list asked
  // around a point for pictures.
  if (tweetType_ == 1)
    std::erase_if(msgList_, [](const std::shared_ptr<NRDataMsgRecord>& r) { return !r || !r->hasPicture(); });
  annotationArray_.clear();
  for (const auto& record : msgList_) {
    // Records without a position of their own stay in msgList_ but get no annotation, so indexes
    // into the two lists do not match: ten records, three of them without a position, give seven
    // annotations.
    if (!record || !record->getisSelfHaveGps()) continue;
    if (tweetType_ == 1)
      annotationArray_.push_back(NRMapPicTweetAnnotation::initWithTweet(record));
    else if (tweetType_ == 0)
      annotationArray_.push_back(NRMapTweetAnnotation::initWithTweet(record));
  }
  listArrived();
}

void NRMapAroundTweetAdapter::aroundmsgGetFailed(std::int32_t code) {
  // Emptied before the delegate hears of the failure, so it finds no messages of an earlier load.
  msgList_.clear();
  listFailed(code);
}
