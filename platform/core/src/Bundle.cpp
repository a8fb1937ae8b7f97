/*
 * Finds resource files under a folder and serves its Info.plist and .strings contents. A
 * process-wide main bundle, guarded by a mutex, is built on first request unless a caller has set
 * one. Path lookups go to the disk on each call, while the info dictionary and the strings tables
 * are loaded on first use and kept, so later changes to those files go unseen by the same bundle.
 */
#include "pf/core/Bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "pf/core/AtomicFile.h"
#include "pf/core/PropertyList.h"

#ifndef NR_SOURCE_RESOURCES_DIR
#define NR_SOURCE_RESOURCES_DIR ""
#endif

namespace pf::core {

namespace {

std::mutex gMainMutex;
std::shared_ptr<Bundle> gMain;

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string executableFolder() {
  char buf[4096];
  // readlink does not terminate the buffer, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<std::size_t>(n));
  auto slash = exe.rfind('/');
  // An executable directly under the root, such as "/app", gives an empty string, which the caller
  // treats the same as a failed readlink.
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string defaultMainBundlePath() {
  // A non-empty environment value wins without a check that the folder exists; the resources
  // folder beside the executable comes next, then the path fixed at build time.
  if (const char* env = std::getenv("NR_BUNDLE_DIR"); env && *env) return env;
  if (auto dir = executableFolder(); !dir.empty() && isFolder(dir + "/resources")) return dir + "/resources";
  return NR_SOURCE_RESOURCES_DIR;
}

// A relative path of plain components: no absolute path, no "..".
bool isContained(std::string_view rel) {
  if (!rel.empty() && rel.front() == '/') return false;
  std::size_t start = 0;
  while (start <= rel.size()) {
    auto slash = rel.find('/', start);
    auto part = rel.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Whole components are compared, so "a/../b" is refused while "a..b" passes.
    if (part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Puts exactly one slash after a when a ends in none or one, and adds none when either side is
// empty, so an empty base leaves the other path relative.
std::string joined(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

}  // namespace

std::shared_ptr<Bundle> Bundle::mainBundle() {
  std::lock_guard lock(gMainMutex);
  if (!gMain) gMain = std::make_shared<Bundle>(defaultMainBundlePath());
  return gMain;
}

void Bundle::setMainBundle(std::shared_ptr<Bundle> bundle) {
  std::lock_guard lock(gMainMutex);
  // Passing null makes the next mainBundle() call build the default bundle again; holders of the
  // old one keep it alive.
  gMain = std::move(bundle);
}

Bundle::Bundle(std::string resourcePath, std::string localization)
    : path_(std::move(resourcePath)), localization_(std::move(localization)) {
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type) const {
  return pathForResource(name, type, {});
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view subdirectory) const {
  if (name.empty()) return std::nullopt;
  // Accepts "png" and ".png" alike: name "icon", type ".png" and subdirectory "img" give
  // "img/icon.png".
  if (!type.empty() && type.front() == '.') type.remove_prefix(1);
  std::string file(name);
  if (!type.empty()) file.append(".").append(type);
  const std::string rel = joined(subdirectory, file);
  // The check runs on the joined path, so a ".." in either the name or the subdirectory is caught
  // before the disk is touched.
  if (!isContained(rel) || type.find('/') != std::string_view::npos) return std::nullopt;

  // A file directly under the bundle hides one of the same name in the .lproj folder.
  if (std::string p = joined(path_, rel); exists(p)) return p;
  if (!localization_.empty()) {
    if (std::string p = joined(joined(path_, localization_ + ".lproj"), rel); exists(p)) return p;
  }
  return std::nullopt;
}

const Dictionary& Bundle::infoDictionary() const {
  // The file is read at most once even with concurrent callers; if it is absent or its root is not
  // a dictionary, info_ stays as it was constructed.
  std::call_once(infoOnce_, [this] {
    if (auto v = readPropertyListFile(joined(path_, "Info.plist")); v && v->dictionary()) info_ = *v->dictionary();
  });
  return info_;
}

const Value& Bundle::objectForInfoDictionaryKey(std::string_view key) const {
  const auto& info = infoDictionary();
  auto it = info.find(key);
  return it == info.end() ? nullValue() : it->second;
}

std::string Bundle::bundleIdentifier() const {
  auto s = objectForInfoDictionaryKey("CFBundleIdentifier").string();
  // A missing key and a value that is not a string both end up as an empty string.
  return s ? *s : std::string();
}

std::string Bundle::shortVersionString() const {
  auto s = objectForInfoDictionaryKey("CFBundleShortVersionString").string();
  return s ? *s : std::string();
}

const StringsTable& Bundle::stringsTable(std::string_view table) const {
  // The lock is held during loading, so two threads asking for the same table do not parse it
  // twice.
  std::lock_guard lock(tablesMutex_);
  auto it = tables_.find(table);
  if (it != tables_.end()) return *it->second;
  auto loaded = std::make_shared<StringsTable>();
  if (auto path = pathForResource(table, "strings")) {
    if (auto text = readWholeFile(*path)) {
      if (auto parsed = parseStringsFile(*text)) *loaded = std::move(*parsed);
    }
  }
  // An empty table is stored even when loading failed, which spares later lookups the disk. The
  // table sits behind a pointer, so adding others does not move the one returned here.
  return *tables_.emplace(std::string(table), std::move(loaded)).first->second;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value,
                                          std::string_view table) const {
  const auto& strings = stringsTable(table.empty() ? std::string_view("Localizable") : table);
  if (auto it = strings.find(key); it != strings.end()) return it->second;
  // Without a translation the caller's default is used, and without a default the key itself is
  // shown.
  return std::string(value.empty() ? key : value);
}

std::string localized(std::string_view key) {
  auto bundle = Bundle::mainBundle();
  return bundle ? bundle->localizedStringForKey(key) : std::string(key);
}

}  // namespace pf::core
