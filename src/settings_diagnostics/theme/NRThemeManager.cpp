/*
 * Finds the current theme in a property list of themes and answers colour and image requests from
 * that theme's own config. A theme's entry names its folder and tells whether the files lie in the
 * documents directory or in the bundle. The constructor loads the list, chooses the theme and
 * reads its config in that order, as the later steps use the results of the earlier ones; an
 * account switch repeats the last two. Lookups by key then read configDictionary_ and keep some
 * results in caches keyed by theme name.
 */
#include "settings_diagnostics/NRThemeManager.h"

#include <cstdio>
#include <filesystem>

#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/Device.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyList.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"

using pf::core::Dictionary;
using pf::core::Value;

namespace fs = std::filesystem;

namespace {

constexpr const char* kThemeFolder = "Theme";
constexpr const char* kDefaultTheme = "default";
constexpr const char* kOldPadModel = "iPad1,1";

std::shared_ptr<NRThemeManager>& sharedThemeManagerSlot() {
  static std::shared_ptr<NRThemeManager> slot;
  return slot;
}

// A relative path that stays inside the folder it is taken from.
bool staysInside(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Checks the path piece by piece, so "a/../b" is refused for its middle piece while "a..b"
  // passes. The bound lets a trailing slash yield one empty piece and stops before substr could
  // throw.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

const std::string* textOf(const Dictionary& dict, std::string_view key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : it->second.string();
}

// Makes the alpha part of the colour cache key: 0.5 gives "0.5" and 1.0 gives "1". Values equal to
// nine significant digits share one entry.
std::string alphaText(double alpha) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", alpha);
  return buf;
}

}  // namespace

std::shared_ptr<NRThemeManager> NRThemeManager::sharedInstance() {
  auto& slot = sharedThemeManagerSlot();
  if (!slot) slot = std::make_shared<NRThemeManager>();
  return slot;
}

// Gives back the former instance. A null argument empties the slot, so the next sharedInstance
// call builds a new one.
std::shared_ptr<NRThemeManager> NRThemeManager::setSharedInstance(std::shared_ptr<NRThemeManager> instance) {
  std::swap(sharedThemeManagerSlot(), instance);
  return instance;
}

NRThemeManager::NRThemeManager(Options options)
    : documentsDirectory_(options.documentsDirectory.value_or(pf::core::Paths::documents())),
      bundle_(options.bundle ? options.bundle : pf::core::Bundle::mainBundle()),
      deviceModel_(options.deviceModel.value_or(pf::core::Device::model())) {
  if (options.bundle) ownImageCache_ = std::make_unique<pf::gfx::NamedImageCache>(options.bundle->resourcePath());
  // The folder has to exist before copyThemeConfig writes themes.plist into it.
  createDirectory(kThemeFolder, documentsDirectory_);
  copyThemeConfig();
  loadThemeSetting();
  refreshTheme();
}

NRThemeManager::~NRThemeManager() = default;

bool NRThemeManager::createDirectory(std::string_view name, const std::string& rootDir) {
  std::error_code ec;
  const fs::path path = fs::path(rootDir) / name;
  // An existing path counts as success only if it is a directory.
  if (fs::exists(path, ec)) return fs::is_directory(path, ec);
  fs::create_directories(path, ec);
  return !ec && fs::is_directory(path, ec);
}

bool NRThemeManager::getDeviceAndOSInfo() const { return deviceModel_ == kOldPadModel; }

void NRThemeManager::copyThemeConfig() {
  const std::string workingCopy = documentsDirectory_ + "/" + kThemeFolder + "/themes.plist";
  std::error_code ec;
  // An existing working copy is left as it is; the bundled list is copied only when none is there
  // and it reads as a dictionary.
  if (!fs::exists(workingCopy, ec)) {
    if (auto bundled = bundle_->pathForResource(std::string(kThemeFolder) + "/themes", "plist")) {
      if (auto list = pf::core::readPropertyListFile(*bundled); list && list->dictionary()) {
        pf::core::writePropertyListFile(workingCopy, *list, true);
      }
    }
  }
  auto list = pf::core::readPropertyListFile(workingCopy);
  themesDictionary_ = list && list->dictionary() ? *list->dictionary() : Dictionary();
}

void NRThemeManager::loadThemeSetting() {
  const std::int64_t index = NRConfig::themeIndexOfCurrentUser();
  themeVersion_ = kThemeVersion;
  // The dictionary's own order: themes sorted by name.
  std::int32_t position = 0;
  std::optional<std::int32_t> defaultPosition;
  currentTheme_.clear();
  for (const auto& [name, entry] : themesDictionary_) {
    // The stored index is a position in the list: with "blue", "default" and "red", index 2 gives
    // "red", while 7 or -1 gives "default" at position 1.
    if (position == index) {
      currentTheme_ = name;
      currentThemeIndex_ = position;
      return;
    }
    if (name == kDefaultTheme) defaultPosition = position;
    ++position;
  }
  // An index that names no theme: the default theme, else the first.
  if (themesDictionary_.empty()) {
    currentThemeIndex_ = 0;
    return;
  }
  currentThemeIndex_ = defaultPosition.value_or(0);
  currentTheme_ = defaultPosition ? std::string(kDefaultTheme) : themesDictionary_.begin()->first;
}

const Dictionary* NRThemeManager::currentEntry() const {
  auto it = themesDictionary_.find(currentTheme_);
  return it == themesDictionary_.end() ? nullptr : it->second.dictionary();
}

void NRThemeManager::refreshTheme() {
  if (const Dictionary* entry = currentEntry()) {
    const Value& flag = (*entry).count("DownLoadFlag") ? entry->at("DownLoadFlag") : pf::core::nullValue();
    const bool downloaded = flag.toBool();
    const std::string* version = textOf(*entry, "Version");
    if (version && *version == themeVersion_) {
      // Cleared before reading, so an unusable folder or config file leaves the theme without
      // entries instead of with those of the former theme.
      configDictionary_.clear();
      const std::string* folder = textOf(*entry, "Path");
      if (folder && staysInside(*folder)) {
        std::optional<std::string> file;
        if (downloaded) {
          file = documentsDirectory_ + "/" + *folder + "/config.plist";
        } else {
          file = bundle_->pathForResource(*folder + "/config", "plist");
        }
        if (file) {
          if (auto config = pf::core::readPropertyListFile(*file); config && config->dictionary()) {
            configDictionary_ = *config->dictionary();
          }
        }
      }
    }
  }
  themeImagesCache_.clear();
}

void NRThemeManager::accountSwitchNotify() {
  // The choice comes first, since refreshTheme reads the config of currentTheme_.
  loadThemeSetting();
  refreshTheme();
}

pf::gfx::Color NRThemeManager::themeManagerGetColor(std::string_view key, double alpha) {
  std::string cacheKey = currentTheme_ + std::string(key) + "@" + alphaText(alpha);
  if (auto it = themeColorsCache_.find(cacheKey); it != themeColorsCache_.end()) return it->second;
  const Value& table = configDictionary_.count("Color") ? configDictionary_.at("Color") : pf::core::nullValue();
  const Value& entry = table[key];
  const std::string* text = entry.string();
  // White stands in for a missing or unreadable colour and is not cached, so the next call looks
  // the key up again.
  if (!text) return pf::gfx::Color::white();
  auto color = parseColor(*text, alpha);
  if (!color) return pf::gfx::Color::white();
  themeColorsCache_.emplace(std::move(cacheKey), *color);
  return *color;
}

std::shared_ptr<pf::gfx::Image> NRThemeManager::bundleImage(const std::string& folder, const std::string& file) {
  const std::string name = folder + "/" + file;
  return ownImageCache_ ? ownImageCache_->imageNamed(name) : pf::gfx::imageNamed(name);
}

std::shared_ptr<pf::gfx::Image> NRThemeManager::themeManagerGetImage(std::string_view key) {
  std::string cacheKey = currentTheme_ + std::string(key);
  if (auto it = themeImagesCache_.find(cacheKey); it != themeImagesCache_.end()) return it->second;

  const Value& table = configDictionary_.count("Image") ? configDictionary_.at("Image") : pf::core::nullValue();
  const std::string* file = nullptr;
  // On the model in kOldPadModel the key "bar" is tried as "bar@2x" first, and as "bar" only if
  // that gives no text.
  if (getDeviceAndOSInfo()) file = table[std::string(key) + "@2x"].string();
  if (!file) file = table[key].string();
  if (!file || !staysInside(*file)) return nullptr;

  const Dictionary* entry = currentEntry();
  if (!entry) return nullptr;
  const std::string* folder = textOf(*entry, "Path");
  if (!folder || !staysInside(*folder)) return nullptr;
  const Value& flag = entry->count("DownLoadFlag") ? entry->at("DownLoadFlag") : pf::core::nullValue();

  // A downloaded theme does not fall back to the default one: a failed decode returns null, which
  // is not cached, so the next call tries again.
  if (flag.toBool()) {
    auto image = pf::gfx::decodeImageFile(documentsDirectory_ + "/" + *folder + "/" + *file);
    if (image) themeImagesCache_.emplace(std::move(cacheKey), image);
    return image;
  }
  // Bundled images are not put in themeImagesCache_ but come through bundleImage each time. If the
  // theme's folder yields none, the same file name is tried in the default theme's folder.
  if (auto image = bundleImage(*folder, *file)) return image;
  auto def = themesDictionary_.find(kDefaultTheme);
  if (def == themesDictionary_.end() || !def->second.dictionary()) return nullptr;
  const std::string* defaultFolder = textOf(*def->second.dictionary(), "Path");
  if (!defaultFolder || !staysInside(*defaultFolder)) return nullptr;
  return bundleImage(*defaultFolder, *file);
}

// Looks in the main bundle even when the options gave another one, and the current theme plays no
// part; the same holds for the loading tone.
std::optional<std::string> NRThemeManager::toneForSkinOfRefreshPulling() {
  return pf::core::Bundle::mainBundle()->pathForResource("refresh_pulling", "wav");
}

std::optional<std::string> NRThemeManager::toneForSkinOfRefreshLoading() {
  return pf::core::Bundle::mainBundle()->pathForResource("refresh_loading", "wav");
}
