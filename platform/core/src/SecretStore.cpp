/*
 * Keeps secrets by service and account in a two-level dictionary that is saved as one property
 * list file. The file is read on the first access, not on construction, and each change rewrites
 * it whole. A change whose write fails is undone in memory and its error returned. The public
 * methods take the store's mutex; the methods ending in Locked rely on the caller holding it.
 */
#include "pf/core/SecretStore.h"

#include <sys/stat.h>

#include <cerrno>

#include "pf/core/Paths.h"
#include "pf/core/PropertyList.h"

namespace pf::core {

namespace {

std::mutex gSharedMutex;
std::shared_ptr<SecretStore> gShared;

constexpr unsigned kFileMode = 0600;

// Names become dictionary keys in the file, so they must be something a property list can hold.
bool validName(std::string_view s) {
  return !s.empty() && isPropertyListValue(Value(std::string(s)));
}

// "a/b.plist" gives "a"; a bare "b.plist" gives ".".
std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::shared_ptr<SecretStore> SecretStore::shared() {
  std::lock_guard lock(gSharedMutex);
  if (!gShared) {
    const std::string folder = Paths::library() + "/Secrets";
    ::mkdir(folder.c_str(), 0700);
    gShared = std::make_shared<SecretStore>(folder + "/secrets.plist");
  }
  return gShared;
}

// Drops only the global reference: holders keep their store, and the next shared() makes a new one
// that reads the file again.
void SecretStore::resetShared() {
  std::lock_guard lock(gSharedMutex);
  gShared.reset();
}

SecretStore::SecretStore(std::string path) : path_(std::move(path)), items_(Dictionary{}) {}

void SecretStore::loadLocked() const {
  if (loaded_) return;
  // Set before reading, so a missing file is looked for only once and the store simply starts
  // empty.
  loaded_ = true;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return;
  // A file that others could read is narrowed before anything is read from it.
  if ((st.st_mode & 077) != 0) ::chmod(path_.c_str(), kFileMode);
  if (auto v = readPropertyListFile(path_); v && v->dictionary()) items_ = std::move(*v);
}

int SecretStore::saveLocked(int* writeError) {
  ::mkdir(folderOf(path_).c_str(), 0700);
  int error = 0;
  const bool written = writePropertyListFile(path_, items_, true, kFileMode, &error) == PlistError::None;
  // EIO stands in when the writer failed without giving an error number, so a failure never
  // reports 0.
  if (writeError) *writeError = written ? 0 : (error != 0 ? error : EIO);
  return written ? kOk : kIoError;
}

std::optional<Bytes> SecretStore::dataFor(std::string_view service, std::string_view account) const {
  std::lock_guard lock(mutex_);
  loadLocked();
  if (auto d = items_[service][account].data()) return *d;
  return std::nullopt;
}

// Takes no lock itself, because dataFor does.
std::optional<std::string> SecretStore::stringFor(std::string_view service, std::string_view account) const {
  auto bytes = dataFor(service, account);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

int SecretStore::set(std::string_view service, std::string_view account, const Bytes& secret, int* writeError) {
  if (writeError) *writeError = 0;
  if (!validName(service) || !validName(account)) return kBadParameter;
  std::lock_guard lock(mutex_);
  loadLocked();
  // Kept to restore the old contents if the save fails.
  const Value before = items_;
  auto& services = items_.mutableDictionary();
  auto it = services.find(service);
  if (it == services.end()) it = services.emplace(std::string(service), Value(Dictionary{})).first;
  it->second.mutableDictionary().insert_or_assign(std::string(account), Value(secret));
  const int rc = saveLocked(writeError);
  if (rc != kOk) items_ = before;  // memory and file stay in step
  return rc;
}

int SecretStore::setString(std::string_view service, std::string_view account, std::string_view secret,
                           int* writeError) {
  return set(service, account, Bytes(secret.begin(), secret.end()), writeError);
}

int SecretStore::remove(std::string_view service, std::string_view account, int* writeError) {
  if (writeError) *writeError = 0;
  std::lock_guard lock(mutex_);
  loadLocked();
  // Returns without touching the file. Past this point both lookups below are sure to find their
  // entries.
  if (items_[service][account].isNull()) return kNotFound;
  const Value before = items_;
  auto& services = items_.mutableDictionary();
  auto it = services.find(service);
  auto& accounts = it->second.mutableDictionary();
  accounts.erase(accounts.find(account));
  // A service goes with its last account, so no empty dictionaries are left in the file.
  if (accounts.empty()) services.erase(it);
  const int rc = saveLocked(writeError);
  if (rc != kOk) items_ = before;
  return rc;
}

}  // namespace pf::core
