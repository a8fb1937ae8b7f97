#include "foundation/NRConfig.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "config/ConfigKeys.h"
#include "pf/core/Bundle.h"
#include "pf/core/Lock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/SecretStore.h"
#include "pf/core/Timer.h"
#include "pf/core/UserDefaults.h"

namespace nr_config {

std::string accountKey(std::string_view accountId, std::string_view keyWord) {
  std::string key;
  key.reserve(accountId.size() + 1 + keyWord.size());
  key.append(accountId).append("_").append(keyWord);
  return key;
}

std::string currentKey(const std::optional<std::string>& accountId, std::string_view keyWord) {
  return accountKey(accountId ? std::string_view(*accountId) : std::string_view(), keyWord);
}

}  // namespace nr_config

namespace {

// Read on every class operation under its own short lock (the standard
// library's atomic shared pointer releases its internal lock after a read
// with relaxed ordering, which leaves the read unordered with a later
// replacement); made and replaced under the lock token
// "NRConfig_sharedInstance" as well.
std::mutex gSharedMutex;
std::shared_ptr<NRConfig> gShared;

std::shared_ptr<NRConfig> loadShared() {
  std::lock_guard<std::mutex> lock(gSharedMutex);
  return gShared;
}

}  // namespace

std::shared_ptr<NRConfig> NRConfig::sharedInstance() {
  if (auto s = loadShared()) return s;
  pf::core::Synchronized guard("NRConfig_sharedInstance");
  if (auto s = loadShared()) return s;
  auto created = create();
  std::lock_guard<std::mutex> lock(gSharedMutex);
  gShared = created;
  return created;
}

std::shared_ptr<NRConfig> NRConfig::setSharedInstance(std::shared_ptr<NRConfig> instance) {
  pf::core::Synchronized guard("NRConfig_sharedInstance");
  std::lock_guard<std::mutex> lock(gSharedMutex);
  return std::exchange(gShared, std::move(instance));
}

std::shared_ptr<NRConfig> NRConfig::create(Options options) {
  return std::make_shared<NRConfig>(std::move(options));
}

NRConfig::NRConfig(Options options)
    : defaults_(options.defaults ? std::move(options.defaults) : pf::core::UserDefaults::standardUserDefaults()),
      secrets_(options.secrets ? std::move(options.secrets) : pf::core::SecretStore::shared()),
      bundle_(options.bundle ? std::move(options.bundle) : pf::core::Bundle::mainBundle()),
      deviceModel_(std::move(options.deviceModel)),
      systemVersion_(std::move(options.systemVersion)),
      routing_(std::make_unique<Routing>()) {
  nr_config::BuiltIns builtIns = nr_config::loadBuiltIns(*defaults_);
  serverDomainHost_ = builtIns.commandHost;
  serverUploadHost_ = builtIns.uploadHost;
  urlDomainPart_ = builtIns.commandPath;
  urlUploadPart_ = builtIns.uploadPath;
  serverDomainURL_ = "http://" + serverDomainHost_ + "/" + urlDomainPart_;
  serverUploadURL_ = "http://" + serverUploadHost_ + "/" + urlUploadPart_;
  fallbackAddresses_ = std::move(builtIns.fallbackAddresses);
  quaFormat_ = std::move(builtIns.quaFormat);

  static constexpr const char* kPairTokens[Routing::kPairs] = {
      "DRUNIP/PORT",        "ImageDownloadIP/PORT", "ImageUploadIP/PORT",   "ImageDownloadIP/PORT",
      "VideoUploadIP/PORT", "VidesoUpload2IP/PORT", "HeadDownloadIP/PORT",  "AudioDownloadIP/PORT"};
  for (int i = 0; i < Routing::kPairs; ++i) routing_->pairLocks[i] = pf::core::namedLock(kPairTokens[i]);
}

NRConfig::~NRConfig() = default;

std::optional<std::string> NRConfig::currentUn() const {
  auto un = defaults_->stringForKey(nr_config::kCurrLoginUser);
  if (un && un->empty()) return std::nullopt;
  return un;
}

namespace {
// The errno of this thread's last write of a settings file (0 when it was
// written): a write on another thread between a setter and the read of its
// error does not change it.
thread_local int tLastSaveError = 0;

// Posts the keys told as not kept once nothing waits for a write any more.
void postKeptIfNothingWaits(const pf::core::UserDefaults& defaults, NRConfig::Routing& routing) {
  std::vector<std::string> kept;
  {
    std::lock_guard<std::mutex> lock(routing.toldMutex);
    if (routing.toldNotKept.empty() || defaults.hasUnsavedChanges()) return;
    kept.swap(routing.toldNotKept);
  }
  pf::core::Array keys;
  for (auto& key : kept) keys.emplace_back(std::move(key));
  pf::core::NotificationCenter::defaultCenter().post(kNRConfigSettingsKeptNotification,
                                                      pf::core::Value(std::move(keys)));
}

// The next write of what was told not kept (main thread only).
std::shared_ptr<pf::core::Timer>& toldNotKeptRetry() {
  static std::shared_ptr<pf::core::Timer> timer;
  return timer;
}

}  // namespace

bool NRConfig::waitsAfterToldNotKept() const {
  {
    std::lock_guard<std::mutex> lock(routing_->toldMutex);
    if (!routing_->toldNotKept.empty()) return true;
  }
  std::lock_guard lock(routing_->ticketMutex);
  return routing_->loginToldNotKept;
}

void NRConfig::scheduleKeepingWhatWasToldNotKept() {
  pf::core::performOnMainThread([] {
    // A write refused again meanwhile: the next try is counted from it.
    auto& retry = toldNotKeptRetry();
    if (auto earlier = std::exchange(retry, nullptr)) earlier->invalidate();
    retry = pf::core::Timer::scheduled(kKeepAgainSeconds, false, [](pf::core::Timer&) {
      toldNotKeptRetry().reset();
      auto c = sharedInstance();
      // Writes the settings file and the held tickets; tells what is kept.
      c->sync();
      if (c->waitsAfterToldNotKept()) scheduleKeepingWhatWasToldNotKept();
    });
  });
}

bool NRConfig::sync() {
  int error = 0;
  const bool written = defaults_->synchronize(&error);
  tLastSaveError = error;
  if (written) {
    postKeptIfNothingWaits(*defaults_, *routing_);
    nr_config::keepHeldLogin(*secrets_, *routing_, *defaults_);
  }
  return written;
}

void NRConfig::noteToldNotKept(std::string_view key) {
  auto c = sharedInstance();
  {
    std::lock_guard<std::mutex> lock(c->routing_->toldMutex);
    auto& told = c->routing_->toldNotKept;
    if (std::find(told.begin(), told.end(), key) == told.end()) told.emplace_back(key);
  }
  // A write on another thread may have kept the change meanwhile.
  postKeptIfNothingWaits(*c->defaults_, *c->routing_);
  if (c->waitsAfterToldNotKept()) scheduleKeepingWhatWasToldNotKept();
}

int NRConfig::lastSaveError() { return tLastSaveError; }

std::string NRConfig::currentKey(std::string_view keyWord) const {
  return nr_config::currentKey(currentUn(), keyWord);
}
