/*
 * Keeps the splash screen entries the server announces, each with a picture URL and a validity
 * period, and picks the picture to show now. Entries are read from a property list when the
 * manager is created, merged with each usable response to the configuration request, and written
 * back. Pictures are fetched through the images manager and later read from its cache files, so a
 * download and its display happen in separate calls. File writes and deletions run one at a time
 * on a private queue, while list_ is changed directly by the calling method.
 */
#include "app_shell/NRGetCfgLatestInfoManager.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "foundation/AppRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/OperationQueue.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyList.h"
#include "pf/core/SharedInstances.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

namespace {

// Guards the shared slot only, not the manager's own state. shareManager holds it while create
// runs, so simultaneous first callers get the same manager; as the mutex is not recursive, nothing
// in create may call shareManager or setSharedManager.
std::mutex sharedGetCfgLatestInfoManagerMutex;
std::shared_ptr<NRGetCfgLatestInfoManager>& sharedGetCfgLatestInfoManagerSlot() {
  static std::shared_ptr<NRGetCfgLatestInfoManager> slot;
  return slot;
}

double nowSeconds() { return pf::core::now().secondsSince1970; }

bool usable(const std::shared_ptr<NRBaseResponse>& r) { return r && r->isUsable(); }

// One entry as the dictionary stored in the file, under the keys that
// loadSplashScreenInfoDatasFromLocal reads back. A missing picture URL is written as an empty
// string, which the load and clear methods treat like no URL.
pf::core::Value entryValue(const NRDataSplashScreenInfo& info) {
  pf::core::Dictionary d;
  d[kSplashInfoIdKey] = pf::core::Value(static_cast<long long>(info.id()));
  d[kSplashInfoPicUrlKey] = pf::core::Value(info.picUrl().value_or(""));
  d[kSplashInfoBeginTimeKey] = pf::core::Value(static_cast<long long>(info.beginTime()));
  d[kSplashInfoEndTimeKey] = pf::core::Value(static_cast<long long>(info.endTime()));
  return pf::core::Value(std::move(d));
}

}  // namespace

std::shared_ptr<NRGetCfgLatestInfoManager> NRGetCfgLatestInfoManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedGetCfgLatestInfoManagerMutex);
  auto& slot = sharedGetCfgLatestInfoManagerSlot();
  if (!slot) {
    slot = create();
    // Let go at the program's end with the managers, not among the statics
    // at exit: its release cancels a request still pending on the shared
    // request queue, which may be gone by then.
    pf::core::SharedInstances::add("NRGetCfgLatestInfoManager", pf::core::SharedInstances::kManagers,
                                   [] { setSharedManager(nullptr); });
  }
  return slot;
}

// Swaps the shared manager and hands the old one back. Returning it, instead of overwriting the
// slot, lets the caller release it after the lock is gone, so its destructor, which waits for file
// work, does not run under the mutex.
std::shared_ptr<NRGetCfgLatestInfoManager> NRGetCfgLatestInfoManager::setSharedManager(
    std::shared_ptr<NRGetCfgLatestInfoManager> manager) {
  std::lock_guard<std::mutex> g(sharedGetCfgLatestInfoManagerMutex);
  auto previous = std::move(sharedGetCfgLatestInfoManagerSlot());
  sharedGetCfgLatestInfoManagerSlot() = std::move(manager);
  return previous;
}

std::shared_ptr<NRGetCfgLatestInfoManager> NRGetCfgLatestInfoManager::create(
    std::shared_ptr<NRImagesManagerV2> images) {
  auto manager = std::make_shared<NRGetCfgLatestInfoManager>();
  // Must be set before the list is loaded: dropping an expired entry asks images() for the path of
  // its picture.
  manager->images_ = std::move(images);
  manager->loadSplashScreenInfoDatasFromLocal();
  std::weak_ptr<NRGetCfgLatestInfoManager> weak = manager;
  // The handler holds the manager weakly, so the handler itself does not keep it alive, and a
  // notification that comes after its release does nothing.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      manager, kNotificationForGetCfgLatestInfo, [weak](const pf::core::Notification& n) {
        if (auto m = weak.lock()) m->processGetCfgLatestInfoNotification(n);
      });
  return manager;
}

NRGetCfgLatestInfoManager::NRGetCfgLatestInfoManager() {
  fileQueue_ = std::make_shared<pf::core::OperationQueue>();
  // One operation at a time keeps saves and deletions in the order they were queued, so the file
  // ends up with the list of the latest save.
  fileQueue_->setMaxConcurrentOperationCount(1);
  fileQueue_->setName("splash files");
}

NRGetCfgLatestInfoManager::~NRGetCfgLatestInfoManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (request_) NRHandlerQueue::sharedInstance()->cancelRequest(request_);
  // Queued writes and deletions are completed before the manager goes, so a save made just before
  // its release still reaches the disk.
  fileQueue_->waitUntilAllOperationsAreFinished();
}

std::shared_ptr<NRImagesManagerV2> NRGetCfgLatestInfoManager::images() const {
  return images_ ? images_ : NRImagesManagerV2::sharedInstance();
}

std::string NRGetCfgLatestInfoManager::splashDataFilePath() {
  return (std::filesystem::path(pf::core::Paths::documents()) / kSplashDataFileName).string();
}

std::optional<std::string> NRGetCfgLatestInfoManager::splashImagePath(const std::string& url) const {
  if (url.empty()) return std::nullopt;
  return images()->cacheFilePath(url, kSplashImageType);
}

void NRGetCfgLatestInfoManager::waitForFileWork() { fileQueue_->waitUntilAllOperationsAreFinished(); }

// Replaces a request still pending with a new one, so at most one is tracked in request_. The
// notification name has to be the one create observes, or the response would never reach
// processGetCfgLatestInfoNotification.
void NRGetCfgLatestInfoManager::getCfgLatestInfoFromNetWork() {
  auto queue = NRHandlerQueue::sharedInstance();
  if (request_) {
    queue->cancelRequest(request_);
    request_.reset();
  }
  auto request = std::make_shared<NRGetCfgLatestInfoRequest>();
  request->setPriority(kRequestPriority);
  request->setIsAllowDuplication(true);
  request->setNotificationName(std::string(kNotificationForGetCfgLatestInfo));
  request->setNeedErrorDeal(false);
  request->setSplashScreenId(NRConfig::getSplashScreenId());
  request_ = queue->addRequest(request);
}

// Merges the response into the list. An unusable response leaves the list, the stored id and the
// file as they were. An empty list of entries changes none of them either, but gives pictures
// another try if an earlier load failed.
void NRGetCfgLatestInfoManager::processGetCfgLatestInfoNotification(const pf::core::Notification& n) {
  request_.reset();
  const auto response = n.object.objectAs<NRGetCfgLatestInfoResponse>();
  if (!usable(response)) return;
  const auto& received = response->splashScreenList();
  if (!received.empty()) {
    std::vector<std::shared_ptr<NRDataSplashScreenInfo>> added;
    std::vector<std::optional<std::string>> replacedPictures;
    for (const auto& entry : received) {
      if (!entry) continue;
      bool replaced = false;
      for (auto& known : list_) {
        if (known->id() == entry->id()) {
          // The new entry takes the old one's position and the old picture URL is remembered. With
          // known ids 3 and 5 and received ids 5 and 7, the list becomes 3, the new 5, 7, and only
          // the old 5's URL is noted.
          replacedPictures.push_back(std::exchange(known, entry)->picUrl());
          replaced = true;
          break;
        }
      }
      if (!replaced) list_.push_back(entry);
      added.push_back(entry);
    }
    // A replaced entry's picture goes, unless an entry still shows it.
    for (const auto& url : replacedPictures)
      if (!showsPicture(url)) clearImageWithUrl(url);
    for (const auto& entry : added) loadImageWithUrl(entry->picUrl());
    NRConfig::setSplashScreenId(response->splashScreenId());
    saveSplashScreenInfoDatasToLocal();
  } else if (NRConfig::isNeedToLoadSplashScreenImage()) {
    const auto copy = list_;
    for (const auto& entry : copy) loadImageWithUrl(entry->picUrl());
  }
}

// Asks the images manager for a picture, first cancelling the picture request still tracked, since
// pictureRequest_ holds a single one. A missing or empty URL returns before that and leaves the
// tracked request alone.
void NRGetCfgLatestInfoManager::loadImageWithUrl(const std::optional<std::string>& url) {
  if (!url || url->empty()) return;
  auto manager = images();
  auto self = std::static_pointer_cast<NRGetCfgLatestInfoManager>(shared_from_this());
  if (pictureRequest_) {
    manager->cancelRequestTarget(self, pictureRequest_);
    pictureRequest_.reset();
  }
  std::weak_ptr<NRGetCfgLatestInfoManager> weak = self;
  // Not read after the call: loadCfgLatestInfoFromLocal takes the picture from its cache file
  // instead.
  std::shared_ptr<pf::gfx::Image> image;
  pictureRequest_ = manager->getImage(&image, url, 0, false, kSplashImageType, self,
                                      [weak](const pf::core::Notification& n) {
                                        if (auto m = weak.lock()) m->imageLoadFinish(n);
                                      });
}

// Ends the tracked request whatever the outcome. A failure only sets the stored flag, which makes
// the next usable response without entries request the pictures again; splashImage_ is not touched
// here.
void NRGetCfgLatestInfoManager::imageLoadFinish(const pf::core::Notification& n) {
  if (pictureRequest_) {
    images()->cancelRequestTarget(std::static_pointer_cast<NRGetCfgLatestInfoManager>(shared_from_this()),
                                  pictureRequest_);
    pictureRequest_.reset();
  }
  const auto response = n.object.objectAs<NRBaseResponse>();
  if (!usable(response)) NRConfig::setNeedToLoadSplashScreenImage(true);
}

void NRGetCfgLatestInfoManager::cancelAllLatestInfoHandle() {
  if (request_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(request_);
    request_.reset();
  }
  if (pictureRequest_) {
    images()->cancelRequestTarget(std::static_pointer_cast<NRGetCfgLatestInfoManager>(shared_from_this()),
                                  pictureRequest_);
    pictureRequest_.reset();
  }
}

// Rebuilds the list from the file. A missing file, or one whose root is not an array, leaves it
// empty, and items that are not dictionaries are skipped. Expired entries are dropped with their
// pictures, and the file is rewritten only if that happened.
void NRGetCfgLatestInfoManager::loadSplashScreenInfoDatasFromLocal() {
  list_.clear();
  const auto value = pf::core::readPropertyListFile(splashDataFilePath());
  const pf::core::Array* array = value ? value->array() : nullptr;
  if (!array) return;
  const double now = nowSeconds();
  bool dropped = false;
  for (const auto& item : *array) {
    if (!item.dictionary()) continue;
    auto info = std::make_shared<NRDataSplashScreenInfo>();
    info->setId(item[kSplashInfoIdKey].toInt64());
    if (const auto* url = item[kSplashInfoPicUrlKey].string()) info->setPicUrl(*url);
    info->setBeginTime(item[kSplashInfoBeginTimeKey].toInt64());
    info->setEndTime(item[kSplashInfoEndTimeKey].toInt64());
    if (now > static_cast<double>(info->endTime())) {
      clearImageWithUrl(info->picUrl());
      dropped = true;
      continue;
    }
    // Every entry stays, even one whose id the file repeats: among valid
    // entries of one id the first is chosen, and each one's picture goes
    // when it expires.
    list_.push_back(std::move(info));
  }
  if (dropped) saveSplashScreenInfoDatasToLocal();
}

// The list is turned into values here, on the calling thread, and the queued operation owns them,
// so later changes to list_ cannot disturb a write in progress.
void NRGetCfgLatestInfoManager::saveSplashScreenInfoDatasToLocal() {
  pf::core::Array array;
  for (const auto& entry : list_) array.push_back(entryValue(*entry));
  const std::string path = splashDataFilePath();
  fileQueue_->addOperation([array = std::move(array), path] {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    pf::core::writePropertyListFile(path, pf::core::Value(array), true);
  });
}

bool NRGetCfgLatestInfoManager::showsPicture(const std::optional<std::string>& url) const {
  return std::any_of(list_.begin(), list_.end(), [&](const auto& entry) { return entry->picUrl() == url; });
}

// Queues the removal of the cached picture. The error code overload keeps a failed removal from
// throwing inside the queue, and a file that does not exist is no error.
void NRGetCfgLatestInfoManager::clearImageWithUrl(const std::optional<std::string>& url) {
  if (!url || url->empty()) return;
  const auto path = splashImagePath(*url);
  if (!path) return;
  fileQueue_->addOperation([path = *path] {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  });
}

// Chooses the entry with the highest id whose period includes now, both ends counted, and erases
// expired ones on the way. At time 1000, with id 4 for 900 to 1100, id 6 for 500 to 999 and id 9
// for 1050 to 1200, 6 is erased, 9 stays for later and 4 is returned.
std::shared_ptr<NRDataSplashScreenInfo> NRGetCfgLatestInfoManager::getValidSplashScreenInfo() {
  const double now = nowSeconds();
  std::shared_ptr<NRDataSplashScreenInfo> best;
  // Starting from 0 means that an id of 0 or below is never chosen; the strict comparison below
  // lets the first of equal ids win.
  std::int64_t bestId = 0;
  for (auto it = list_.begin(); it != list_.end();) {
    const auto& entry = *it;
    if (static_cast<double>(entry->endTime()) < now) {
      clearImageWithUrl(entry->picUrl());
      it = list_.erase(it);
      continue;
    }
    if (now >= static_cast<double>(entry->beginTime()) && entry->id() > bestId) {
      best = entry;
      bestId = entry->id();
    }
    ++it;
  }
  return best;
}

// Sets splashImage_ from the cache file of the currently valid entry, or clears it when no entry
// is valid. A file that is absent or cannot be decoded leads to a download, whose result is picked
// up by a later call.
void NRGetCfgLatestInfoManager::loadCfgLatestInfoFromLocal() {
  valid_ = getValidSplashScreenInfo();
  if (!valid_) {
    splashImage_.reset();
    return;
  }
  const auto url = valid_->picUrl().value_or("");
  const auto path = splashImagePath(url);
  std::error_code ec;
  if (path && std::filesystem::exists(*path, ec)) {
    if (auto image = pf::gfx::decodeImageFile(*path)) {
      splashImage_ = image;
      return;
    }
  }
  loadImageWithUrl(valid_->picUrl());
}

std::shared_ptr<pf::gfx::Image> NRGetCfgLatestInfoManager::getSplashScreenImage() {
  loadCfgLatestInfoFromLocal();
  return splashImage_;
}
