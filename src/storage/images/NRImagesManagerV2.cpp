/*
 * Hands out pictures by URL, type and size: at once from memory or file, otherwise through queued
 * downloads whose results are posted as notifications. getImage tries the caches, then joins a
 * request already known under the same finish name or makes a new one; up to
 * kMaxConcurrentDownloads run and the others wait, newest first. Handlers report to downloadEnded,
 * which posts the result, frees the place and starts waiting requests. The counts, handler
 * records, running list and waiting stack change under the recursive lock_, while
 * housekeepingMutex_ guards the folder state and the background queues.
 */
#include "storage/NRImagesManagerV2.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/NRConfig.h"
#include "foundation/NRUtils.h"
#include "foundation/NSPathEx.h"
#include "images/ImageCacheFiles.h"
#include "images/ImageMemoryCache.h"
#include "images/ImageTypes.h"
#include "images/ManagedImageRequest.h"
#include "pf/core/OperationQueue.h"
#include "pf/core/Paths.h"
#include "pf/gfx/Image.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRGetImageHandler.h"

namespace {

using nr_images::AtOnce;

// Builds names such as F_<digest>_100. Finish and progress names differ in the first letter alone,
// which cancelRequestTarget relies on to get one from the other.
std::string nameWithPrefix(char prefix, std::string_view url, int size) {
  std::string name(1, prefix);
  name += '_';
  name += NRImagesManagerV2::baseNotificationNameForUrl(url);
  name += '_';
  name += std::to_string(size);
  return name;
}

// The budget the settings give the memory cache; the default when unset or
// not a positive number.
std::size_t memoryCacheBudgetSetting() {
  const pf::core::Value value = NRConfig::valueForSettingKey(NRImagesManagerV2::kMemoryCacheBytesSetting, false);
  const std::int64_t bytes = value.isNull() ? 0 : value.toInt64();
  return bytes > 0 ? static_cast<std::size_t>(bytes) : NRImagesManagerV2::kDefaultMemoryCacheBytes;
}

}  // namespace

// ---- names ------------------------------------------------------------------

std::string NRImagesManagerV2::baseNotificationNameForUrl(std::string_view url) { return nr_images::urlDigest(url); }

std::string NRImagesManagerV2::finishNotificationNameForUrl(std::string_view url, int size) {
  return nameWithPrefix('F', url, size);
}

std::string NRImagesManagerV2::progressNotificationNameForUrl(std::string_view url, int size) {
  return nameWithPrefix('P', url, size);
}

// The type in the middle is ignored: requests for one URL at one size share a name, and with it
// one download, even when their types differ.
std::string NRImagesManagerV2::finishNotificationNameForUrl(std::string_view url, int, int size) {
  return finishNotificationNameForUrl(url, size);
}

std::string NRImagesManagerV2::progressNotificationNameForUrl(std::string_view url, int, int size) {
  return progressNotificationNameForUrl(url, size);
}

// ---- life -------------------------------------------------------------------

std::shared_ptr<NRImagesManagerV2> NRImagesManagerV2::sharedInstance() {
  static const std::shared_ptr<NRImagesManagerV2> shared = create();
  return shared;
}

std::shared_ptr<NRImagesManagerV2> NRImagesManagerV2::create() { return create(Options()); }

std::shared_ptr<NRImagesManagerV2> NRImagesManagerV2::create(Options options) {
  // Read before options is moved into the constructor call.
  const bool clean = options.cleanPreviousVersionOnStart;
  auto manager = std::make_shared<NRImagesManagerV2>(std::move(options), ConstructionTag{});
  // start calls shared_from_this, which works only once a shared_ptr owns the object, so this
  // cannot be done in the constructor.
  manager->start(clean);
  return manager;
}

// Options left at zero count as unset: the scale then comes from NRUtils and the memory budget
// from the settings.
NRImagesManagerV2::NRImagesManagerV2(Options options, ConstructionTag)
    : cachesFolderOption_(std::move(options.cachesFolder)),
      documentsFolder_(options.documentsFolder ? *options.documentsFolder : pf::core::Paths::documents()),
      screenScale_(options.screenScale > 0 ? options.screenScale : NRUtils::getUIScreenScale()),
      imagesCache_(std::make_unique<nr_images::ImageMemoryCache>(
          options.memoryCacheBytes > 0 ? options.memoryCacheBytes : memoryCacheBudgetSetting())),
      imagesQueue_(NRHandlerQueue::newPrivateQueue()) {
  NRGetImageHandler::registerClass();
}

NRImagesManagerV2::~NRImagesManagerV2() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  // Without the queue's announcement: other managers keep their requests.
  imagesQueue_->pf::core::OperationQueue::cancelAllOperations();
}

void NRImagesManagerV2::start(bool cleanPreviousVersion) {
  // Captured weakly, so that the registration in the notification center does not keep the manager
  // alive.
  std::weak_ptr<NRImagesManagerV2> weak = std::static_pointer_cast<NRImagesManagerV2>(shared_from_this());
  pf::core::NotificationCenter::defaultCenter().addObserver(this, kAllRequestCancelled,
                                                            [weak](const pf::core::Notification&) {
                                                              if (auto self = weak.lock()) self->forgetPendingRequests();
                                                            });
  const std::string caches = cachesFolder();
  std::vector<std::shared_ptr<pf::core::Operation>> work;
  work.push_back(runInBackground([caches] {
    for (const char* folder : nr_images::kFoldersMadeAtStart) {
      // An error is dropped for its folder alone, so one that cannot be made does not stop the
      // others.
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(caches) / folder, ec);
    }
  }));
  if (cleanPreviousVersion) {
    const std::string documents = documentsFolder_;
    work.push_back(runInBackground([documents, caches] {
      nr_images::cleanUpImageFolders(documents, nr_images::CleanUpMode::Old, caches);
    }));
  }
  // Locked only now because runInBackground takes the same mutex, which is not recursive.
  std::lock_guard<std::mutex> g(housekeepingMutex_);
  startUpWork_ = std::move(work);
}

// Gives the block a queue of its own, so the start-up blocks have no order among themselves. The
// caller must not hold housekeepingMutex_.
std::shared_ptr<pf::core::Operation> NRImagesManagerV2::runInBackground(std::function<void()> block) {
  auto queue = std::make_shared<pf::core::OperationQueue>();
  auto operation = queue->addOperation(std::move(block));
  std::lock_guard<std::mutex> g(housekeepingMutex_);
  // Finished queues are let go; the newest stays until the next one comes.
  housekeepingQueues_.erase(std::remove_if(housekeepingQueues_.begin(), housekeepingQueues_.end(),
                                           [](const auto& q) { return q->operationCount() == 0; }),
                            housekeepingQueues_.end());
  housekeepingQueues_.push_back(queue);
  return operation;
}

void NRImagesManagerV2::waitForStartUpWork() const {
  std::vector<std::shared_ptr<pf::core::Operation>> work;
  {
    std::lock_guard<std::mutex> g(housekeepingMutex_);
    // Copied so that the waiting below is done without the mutex; otherwise cachesFolder and
    // runInBackground would be held up until the work ends.
    work = startUpWork_;
  }
  for (auto& op : work) op->waitUntilFinished();
}

std::shared_ptr<pf::core::Operation> NRImagesManagerV2::cleanAllCache() {
  const std::string caches = cachesFolder();
  return runInBackground([caches] { nr_images::cleanUpImageFolders(caches, nr_images::CleanUpMode::New, caches); });
}

// ---- asking -----------------------------------------------------------------

std::string NRImagesManagerV2::cachesFolder() const {
  // A fixed folder cannot change, so the memory cache needs no emptying on this path.
  if (cachesFolderOption_) return *cachesFolderOption_;
  // The home's caches folder, looked up again only when the home was re-pointed.
  const std::uint64_t generation = pf::core::Paths::homeGeneration();
  std::lock_guard<std::mutex> g(housekeepingMutex_);
  if (memoryCacheFolder_.empty() || generation != homeGeneration_) {
    std::string folder = NSPathEx::DocPath();
    // Pictures kept in memory belong to the folder they were read from or written to.
    if (folder != memoryCacheFolder_) {
      imagesCache_->removeAllObjects();
      memoryCacheFolder_ = std::move(folder);
    }
    // This number was read before the folder was looked up. If the home moves in between, the next
    // call sees a difference and looks again.
    homeGeneration_ = generation;
  }
  return memoryCacheFolder_;
}

std::optional<std::string> NRImagesManagerV2::cacheFilePath(std::string_view url, int imageType) const {
  return nr_images::cacheFilePath(cachesFolder(), url, imageType);
}

// Looks in the caches only and starts no download. A null or empty URL, an unknown type and a type
// marked Never all give null, which getImage takes as a reason to queue a request.
std::shared_ptr<pf::gfx::Image> NRImagesManagerV2::getCachedImageFromURL(const std::optional<std::string>& url,
                                                                         int size, int imageType) {
  if (!url || url->empty()) return nullptr;
  const nr_images::ImageTypeInfo* info = nr_images::imageTypeInfo(imageType);
  if (!info) return nullptr;
  const std::string folder = cachesFolder();
  switch (info->atOnce) {
    case AtOnce::Never:
      return nullptr;
    case AtOnce::File:
      // A GIF found as a path without an image counts as a miss here; getImage then queues a
      // request, and the handler answers with the path.
      return nr_images::loadCachedImage(folder, *url, size, imageType).image;
    case AtOnce::MemoryThenFile: {
      // The memory key holds no size, so just the one size from the table may go in or out.
      // Letting another size through would hand its picture to callers who asked for the first.
      if (size != info->memorySize) return nullptr;
      const std::string key = nr_images::memoryKey(*url, imageType);
      if (auto image = imagesCache_->objectForKey(key)) return image;
      auto image = nr_images::loadCachedImage(folder, *url, size, imageType).image;
      if (image) imagesCache_->setObject(key, image);
      return image;
    }
  }
  return nullptr;
}

// Tries the largest face first and takes the first hit without downloading, so a caller may get
// the 50 picture while the 180 and 100 ones are not cached.
std::shared_ptr<pf::gfx::Image> NRImagesManagerV2::getCachedFaceOfAnySize(const std::optional<std::string>& url) {
  // (size, type) as the editor, the profile heads and the rows ask.
  static constexpr std::pair<int, int> kFaceSizes[] = {{180, 2}, {100, 1}, {50, 0}};
  for (const auto& [size, type] : kFaceSizes)
    if (auto image = getCachedImageFromURL(url, size, type)) return image;
  return nullptr;
}

std::shared_ptr<pf::gfx::Image> NRImagesManagerV2::decodeGifFile(const NRGetImageResponse& response) {
  const auto& path = response.gifPath();
  if (!path || path->empty()) return nullptr;
  // The request carries the type and size actually asked for (a face icon
  // promoted on a high-density screen included).
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response.request());
  // The handler gives its downloader a side from the same shownSide rule, so the file is decoded
  // at the side a fresh download would have. A response without an image request uses 0.
  const int side = request ? nr_images::shownSide(request->imageType(), request->size()) : 0;
  return nr_images::decodeFileForShownSide(*path, side);
}

std::optional<std::string> NRImagesManagerV2::getImage(std::shared_ptr<pf::gfx::Image>* image,
                                                       const std::optional<std::string>& url, int size, bool isResume,
                                                       int imageType, pf::core::ObserverOwner target, Callback finish,
                                                       Callback progress, pf::core::ObjectRef context) {
  // Cleared first, so an early return does not leave the caller with an old picture that looks
  // like a hit.
  if (image) image->reset();
  if (!url || url->empty()) return std::nullopt;

  // High-density screens show face icons from the next larger picture.
  if (screenScale_ > 1.0) {
    // At scale 2 a small icon of 50 becomes a medium one of 100, and the else keeps it from being
    // raised again to 180. The cache look-up, the names and the request all use the raised values,
    // so a caller must cancel with the returned name, not one built from its own size.
    if (imageType == nr_images::kFaceIconSmall && size == 50) {
      imageType = nr_images::kFaceIconMedium;
      size = 100;
    } else if (imageType == nr_images::kFaceIconMedium && size == 100) {
      imageType = nr_images::kFaceIconLarge;
      size = 180;
    }
  }

  // Done before lock_ is taken, so reading a file does not hold up other requesters.
  auto cached = getCachedImageFromURL(url, size, imageType);
  if (image) *image = cached;
  // nullopt means there is nothing to wait for: either the picture is in *image or there was no
  // URL. A returned name means the answer comes by notification, and it is what
  // cancelRequestTarget expects.
  if (cached) return std::nullopt;

  const std::string finishName = finishNotificationNameForUrl(*url, imageType, size);
  const std::string progressName = progressNotificationNameForUrl(*url, imageType, size);
  auto& center = pf::core::NotificationCenter::defaultCenter();

  std::lock_guard<pf::core::RecursiveLock> guard(lock_);
  auto count = sameImageRequestsCount_.find(finishName);
  if (count != sameImageRequestsCount_.end()) {
    // Three requesters for one name give a count of 3 and a single download. The observers are
    // added under the lock that is also held while results are posted, so a result cannot slip
    // past between the look-up and the registration.
    ++count->second;
    if (progress) center.addObserver(target, progressName, std::move(progress));
    if (finish) center.addObserver(target, finishName, std::move(finish));
    return finishName;
  }

  auto request = std::make_shared<nr_images::ManagedImageRequest>();
  // Held weakly by the request, so a queued or waiting one does not keep the manager alive.
  request->manager = std::static_pointer_cast<NRImagesManagerV2>(shared_from_this());
  // Takes housekeepingMutex_ while lock_ is held. Keep that order: code that takes lock_ while
  // holding housekeepingMutex_ could deadlock with this.
  request->cachesFolder = cachesFolder();
  request->setUrlString(*url);
  request->setSize(size);
  request->setIsResume(isResume);
  request->setImageType(imageType);
  request->setContext(std::move(context));
  if (progress) {
    request->setProgressNotificationName(progressName);
    center.addObserver(target, progressName, std::move(progress));
  }
  request->setFinishNotificationName(finishName);
  if (finish) center.addObserver(target, finishName, std::move(finish));
  // Recorded before enqueue, which erases the entry again when the queue gives no handler.
  sameImageRequestsCount_[finishName] = 1;

  if (running_.size() < static_cast<std::size_t>(kMaxConcurrentDownloads)) {
    enqueue(request);
  } else {
    if (requestStack_.empty()) requestStack_.reserve(10);
    // Put at the front, where startWaitingRequests takes from: if A, B and C come to wait in that
    // order, C starts first.
    requestStack_.insert(requestStack_.begin(), request);
  }
  return finishName;
}

// The caller holds lock_ and has made sure that a place is free.
void NRImagesManagerV2::enqueue(const std::shared_ptr<NRGetImageRequest>& request) {
  const auto& name = request->finishNotificationName();
  auto handler = imagesQueue_->addRequest(request);
  if (!handler) {
    // Nothing will answer it: a later request for the picture starts afresh.
    if (name) sameImageRequestsCount_.erase(*name);
    return;
  }
  // The place and the record are separate: a handler can lose its record when its result is posted
  // and still hold its place until freePlace.
  running_.push_back(handler);
  if (name) sameImageRequestsHandler_[*name] = handler;
}

// Gives up a handler's place under lock_ held by the caller. It returns false when the handler has
// none, so a second call for the same handler, say a withdrawal followed by the late end of the
// download, changes nothing.
bool NRImagesManagerV2::freePlace(const NRHandlerBase* handler) {
  auto it = std::find_if(running_.begin(), running_.end(), [&](const auto& h) { return h.get() == handler; });
  if (it == running_.end()) return false;
  // This may drop an owner of the handler, so from here on the pointer is compared but not read.
  running_.erase(it);
  // A download that ended without answering leaves no requesters waiting for it.
  for (auto record = sameImageRequestsHandler_.begin(); record != sameImageRequestsHandler_.end();) {
    if (record->second.get() == handler) {
      sameImageRequestsCount_.erase(record->first);
      record = sameImageRequestsHandler_.erase(record);
    } else {
      ++record;
    }
  }
  startWaitingRequests();
  return true;
}

void NRImagesManagerV2::startWaitingRequests() {
  // A request the queue refuses takes no place, so the loop goes on to the next one until the
  // places are full or the stack is empty.
  while (!requestStack_.empty() && running_.size() < static_cast<std::size_t>(kMaxConcurrentDownloads)) {
    auto next = requestStack_.front();
    requestStack_.erase(requestStack_.begin());
    enqueue(next);
  }
}

// ---- withdrawing ------------------------------------------------------------

void NRImagesManagerV2::cancelRequestTarget(pf::core::ObserverOwner target,
                                            const std::optional<std::string>& finishName) {
  if (!finishName || finishName->empty()) return;
  std::string progressName = *finishName;
  // Turns F_<digest>_100 into P_<digest>_100, so the name passed in must be one that getImage
  // returned.
  progressName[0] = 'P';

  std::lock_guard<pf::core::RecursiveLock> guard(lock_);
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.removeObserver(target, *finishName);
  center.removeObserver(target, progressName);

  auto count = sameImageRequestsCount_.find(*finishName);
  if (count == sameImageRequestsCount_.end()) return;
  // With a count of 3 a withdrawal leaves 2 and the download goes on. At 1 this is the last
  // requester, and the code below stops the download or drops the waiting request.
  if (count->second >= 2) {
    --count->second;
    return;
  }
  sameImageRequestsCount_.erase(count);
  auto handler = sameImageRequestsHandler_.find(*finishName);
  if (handler != sameImageRequestsHandler_.end()) {
    // The copy keeps the handler alive for cancel and freePlace after its record and its place are
    // gone.
    auto running = handler->second;
    sameImageRequestsHandler_.erase(handler);
    running->cancel();
    // Its place goes to the newest waiting request at once.
    freePlace(running.get());
    return;
  }
  // Without a handler the request is still waiting and holds no place, so taking it off the stack
  // is enough.
  auto stacked = std::find_if(requestStack_.begin(), requestStack_.end(), [&](const auto& request) {
    return request->finishNotificationName() == *finishName;
  });
  if (stacked != requestStack_.end()) requestStack_.erase(stacked);
}

void NRImagesManagerV2::cancelAllRequest() {
  // The queue's announcement makes the manager forget its requesters and its
  // waiting requests first; the cancelled downloads then give up their
  // places and records, so that the next requests start at once. The
  // announcement is made without the lock: every images manager hears it and
  // takes its own lock, so holding ours meanwhile would take two managers'
  // locks in either order.
  imagesQueue_->cancelAllOperations();
  std::lock_guard<pf::core::RecursiveLock> guard(lock_);
  // Collected first because freePlace erases from running_ and may add to it through
  // startWaitingRequests, which would break a loop over it. Handlers that are not cancelled, such
  // as one started after the announcement, keep their places.
  std::vector<std::shared_ptr<NRHandlerBase>> cancelled;
  for (const auto& handler : running_)
    if (handler->isCancelled()) cancelled.push_back(handler);
  for (const auto& handler : cancelled) freePlace(handler.get());
}

void NRImagesManagerV2::forgetPendingRequests() {
  std::lock_guard<pf::core::RecursiveLock> guard(lock_);
  requestStack_.clear();
  // A download that keeps running (another queue was cancelled) keeps its
  // requesters, so that the last one's withdrawal still stops it; this
  // manager's own cancel-all lets them go as it cancels the downloads.
  for (auto count = sameImageRequestsCount_.begin(); count != sameImageRequestsCount_.end();) {
    // A name without a handler belonged to a waiting request cleared above, so its count goes. A
    // cancelled handler loses its count here too, while its record stays until freePlace removes
    // it.
    auto record = sameImageRequestsHandler_.find(count->first);
    if (record != sameImageRequestsHandler_.end() && !record->second->isCancelled())
      ++count;
    else
      count = sameImageRequestsCount_.erase(count);
  }
}

// ---- results ----------------------------------------------------------------

void NRImagesManagerV2::requestFinished(const std::shared_ptr<NRGetImageResponse>& response) {
  if (!response) return;
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  if (!request || !request->finishNotificationName()) return;
  std::lock_guard<pf::core::RecursiveLock> guard(lock_);
  // Looked up before post, which erases the record when it is given no handler; the copy is needed
  // to free the place afterwards.
  auto record = sameImageRequestsHandler_.find(*request->finishNotificationName());
  auto handler = record == sameImageRequestsHandler_.end() ? nullptr : record->second;
  post(response, nullptr);
  // freePlace starts waiting requests itself, so the direct call covers just a response whose
  // handler is unknown or holds no place.
  if (!handler || !freePlace(handler.get())) startWaitingRequests();
}

void NRImagesManagerV2::downloadEnded(const NRHandlerBase& handler, const std::shared_ptr<NRGetImageResponse>& response) {
  std::lock_guard<pf::core::RecursiveLock> guard(lock_);
  const bool holdsPlace =
      std::any_of(running_.begin(), running_.end(), [&](const auto& h) { return h.get() == &handler; });
  // A withdrawn handler has already lost its place. Its late result stops here and does not reach
  // the requesters of a newer download with the same name.
  if (!holdsPlace) return;
  // A null response ends the download silently. freePlace still runs, clearing the handler's
  // record and count so that the next request for the picture starts a new download.
  if (response && !handler.isCancelled()) post(response, &handler);
  freePlace(&handler);
}

// Both callers hold lock_, which is recursive so that an observer running on this thread during
// the post can call getImage or cancelRequestTarget.
void NRImagesManagerV2::post(const std::shared_ptr<NRGetImageResponse>& response, const NRHandlerBase* by) {
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  if (!request || !request->finishNotificationName()) return;
  const std::string finishName = *request->finishNotificationName();

  pf::core::NotificationCenter::defaultCenter().post(finishName, pf::core::Value(response));
  // The records of the name are this download's, unless they were forgotten
  // and the picture asked for again: the new download keeps its own.
  auto record = sameImageRequestsHandler_.find(finishName);
  // A null by comes from requestFinished and clears the name whichever handler is recorded for it.
  if (!by || (record != sameImageRequestsHandler_.end() && record->second.get() == by)) {
    sameImageRequestsCount_.erase(finishName);
    if (record != sameImageRequestsHandler_.end()) sameImageRequestsHandler_.erase(record);
  }

  const int type = request->imageType();
  // A failure carries iRet -1 and a newly saved GIF has a path but no image, so neither is kept.
  // The key is the one getCachedImageFromURL looks up.
  if (response->iRet() == 0 && response->image() && request->urlString() &&
      nr_images::isKeptInMemory(type, request->size())) {
    imagesCache_->setObject(nr_images::memoryKey(*request->urlString(), type), response->image());
  }
}

void NRImagesManagerV2::progressAction(const pf::core::Dictionary& info) {
  auto found = info.find(kKeyForRequest);
  if (found == info.end()) return;
  auto request = found->second.objectAs<NRGetImageRequest>();
  // getImage sets a progress name just when a progress callback came with the new request; without
  // one there is nothing to post to.
  if (!request || !request->progressNotificationName()) return;

  // Observers receive the two lengths without the request itself.
  pf::core::Dictionary lengths;
  for (const char* key : {kKeyForReturnTotalLength, kKeyForReturnCurrentLength}) {
    auto it = info.find(key);
    if (it != info.end()) lengths.emplace(key, it->second);
  }
  std::lock_guard<pf::core::RecursiveLock> guard(lock_);
  pf::core::NotificationCenter::defaultCenter().post(*request->progressNotificationName(),
                                                     pf::core::Value(std::move(lengths)));
}

// ---- state ------------------------------------------------------------------

unsigned NRImagesManagerV2::requesterCount(std::string_view finishName) const {
  std::lock_guard<pf::core::RecursiveLock> g(lock_);
  auto it = sameImageRequestsCount_.find(finishName);
  return it == sameImageRequestsCount_.end() ? 0 : it->second;
}

// False for a request that is still waiting, although requesterCount already counts its
// requesters.
bool NRImagesManagerV2::isDownloading(std::string_view finishName) const {
  std::lock_guard<pf::core::RecursiveLock> g(lock_);
  return sameImageRequestsHandler_.find(finishName) != sameImageRequestsHandler_.end();
}

std::vector<std::string> NRImagesManagerV2::waitingRequests() const {
  std::lock_guard<pf::core::RecursiveLock> g(lock_);
  std::vector<std::string> names;
  // Listed in the order they will be started, newest first.
  for (const auto& request : requestStack_) names.push_back(request->finishNotificationName().value_or(""));
  return names;
}

std::size_t NRImagesManagerV2::runningDownloadCount() const {
  std::lock_guard<pf::core::RecursiveLock> g(lock_);
  return running_.size();
}

std::size_t NRImagesManagerV2::memoryCacheCount() const { return imagesCache_->count(); }

std::size_t NRImagesManagerV2::memoryCacheBytes() const { return imagesCache_->totalBytes(); }

std::size_t NRImagesManagerV2::memoryCacheByteLimit() const { return imagesCache_->byteLimit(); }
